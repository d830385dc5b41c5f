/* A host that calls in late. Before its first call into the library it
 * registers an exit handler, and it calls every export from that handler; on
 * Linux it also calls from its own finaliser, and from an exit handler that
 * the finaliser registers with on_exit, which glibc runs once every
 * finaliser, the library's included, has run: the library's state is gone. Each stage prints
 * "<stage>: ok" when every answer is the documented one, else one line per wrong answer; the
 * program ends with status 1 as soon as a stage had a wrong answer. Usage: qxres_late_calls_host
 * <folder holding QXResEng.ini> (ASCII). */
#if !defined(_WIN32)
#define _DEFAULT_SOURCE /* on_exit */
#endif
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <qxres.h>

#if defined(_WIN32)
#include "late_detach.h"
#endif

#if defined(_WIN32)
#define QX(s) L##s
#else
#define QX(s) u##s
#endif

static qxres_wchar g_folder[260];
static const qxres_wchar* g_value; /* BTN_OK's stored value, asked for in main */
static int g_wrong;

static int same(const qxres_wchar* a, const qxres_wchar* b) {
    if (!a || !b) return a == b;
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

static void expect(int ok, const char* stage, const char* what) {
    if (ok) return;
    printf("%s: %s\n", stage, what);
    ++g_wrong;
}

static void stage_done(const char* stage) {
    if (g_wrong) {
        fflush(stdout);
        _Exit(1); /* exit() may not be called again from an exit handler */
    }
    printf("%s: ok\n", stage);
}

/* The state is still there: every export answers as it would in main. */
static void live_calls(const char* stage) {
    static const qxres_wchar text[] = QX("Press OK");
    qxres_wchar buffer[16];
    expect(GetResourceByKeyEX(QX("BTN_OK")) == g_value, stage, "BTN_OK moved");
    expect(same(g_value, QX("OK\n")), stage, "BTN_OK's stored value changed");
    expect(same(GetResourceByKey(QX("MAIN_TITLE")), QX("Suite\nMain\n")), stage, "title");
    expect(same(GetResourceByKey(QX("NO_SUCH_KEY")), QX("NO_SUCH_KEY")), stage, "absent key");
    expect(GetResource(QX("BTN_OK"), buffer, 16) == QXRES_OK && same(buffer, QX("OK\n")), stage,
           "GetResource");
    expect(GetResourceEX(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, QX("BTN_OK"), buffer, 16) ==
                   QXRES_OK &&
               same(buffer, QX("OK")),
           stage, "GetResourceEX");
    expect(WcscmpAllLang(QX("OK"), QX("BTN_OK")) == QXRES_MATCHED, stage, "WcscmpAllLang");
    expect(WcscmpAllLangEX(QX("OK"), QX("BTN_OK"), QXRES_TYPE_LANGUAGE) == QXRES_MATCHED, stage,
           "WcscmpAllLangEX");
    expect(StrStrAllLang(text, QX("BTN_OK")) == text + 6, stage, "StrStrAllLang");
    expect(StrStrAllLangEX(text, QX("BTN_OK"), QXRES_TYPE_LANGUAGE) == text + 6, stage,
           "StrStrAllLangEX");
    expect(SetResourceFolderPath(g_folder, 260) == QXRES_OK, stage, "SetResourceFolderPath");
    expect(SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH) == QXRES_OK, stage,
           "SetResourceInfo");
}

static void at_exit(void) {
    live_calls("at exit");
    stage_done("at exit");
}

#if defined(_WIN32)
/* The library is detached: a process that ends keeps its state, so every
 * export still answers. Output is flushed here: the runtime has already
 * flushed its streams for the last time. */
static void at_late_detach(void) {
    live_calls("late detach");
    if (!g_wrong) printf("late detach: ok\n");
    fflush(stdout);
}
#else
/* The library's state is gone: every export gives its documented failure and
 * writes nothing. */
static void after_teardown(int status, void* unused) {
    static const char* const stage = "after teardown";
    static const qxres_wchar text[] = QX("Press OK");
    qxres_wchar buffer[4] = {'#', '#', '#', '#'};
    (void)status;
    (void)unused;
    expect(SetResourceFolderPath(g_folder, 260) == QXRES_NULL_ARGUMENT, stage,
           "SetResourceFolderPath");
    expect(SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH) == QXRES_NOT_LOADED, stage,
           "SetResourceInfo");
    expect(GetResource(QX("BTN_OK"), buffer, 4) == QXRES_NULL_ARGUMENT, stage, "GetResource");
    expect(GetResourceByKey(QX("BTN_OK")) == NULL, stage, "GetResourceByKey");
    expect(GetResourceByKeyEX(QX("BTN_OK")) == NULL, stage, "GetResourceByKeyEX");
    expect(GetResourceEX(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, QX("BTN_OK"), buffer, 4) ==
               QXRES_NOT_LOADED,
           stage, "GetResourceEX");
    expect(StrStrAllLang(text, QX("BTN_OK")) == NULL, stage, "StrStrAllLang");
    expect(StrStrAllLangEX(text, QX("BTN_OK"), QXRES_TYPE_LANGUAGE) == NULL, stage,
           "StrStrAllLangEX");
    expect(WcscmpAllLang(QX("OK"), QX("BTN_OK")) == QXRES_OK, stage, "WcscmpAllLang");
    expect(WcscmpAllLangEX(QX("OK"), QX("BTN_OK"), QXRES_TYPE_LANGUAGE) == QXRES_OK, stage,
           "WcscmpAllLangEX");
    expect(buffer[0] == '#' && buffer[3] == '#', stage, "a buffer was written");
    stage_done(stage);
}

/* The program's own finaliser runs before those of the libraries it links,
 * so the state is still there. A handler registered now with atexit would run
 * with the program's finalisers; one registered with on_exit belongs to no
 * module and runs after all of them. */
__attribute__((destructor)) static void host_finaliser(void) {
    live_calls("host finaliser");
    stage_done("host finaliser");
    if (on_exit(after_teardown, NULL) != 0) printf("host finaliser: on_exit refused\n");
}
#endif

int main(int argc, char** argv) {
    size_t i, n;
    if (argc != 2 || (n = strlen(argv[1])) >= 260) return 64;
    for (i = 0; i <= n; ++i) g_folder[i] = (qxres_wchar)(unsigned char)argv[1][i];
    /* Registered before the first call, so it runs after anything the library
     * registers with the runtime on that call. */
    if (atexit(at_exit) != 0) return 70;
#if defined(_WIN32)
    CallAtLateDetach(at_late_detach);
#endif

    if (SetResourceFolderPath(g_folder, 260) != QXRES_OK) return 71;
    if (SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH) != QXRES_OK) return 72;
    g_value = GetResourceByKeyEX(QX("BTN_OK"));
    if (!same(g_value, QX("OK\n"))) return 73;
    if (WcscmpAllLang(QX("OK"), QX("BTN_OK")) != QXRES_MATCHED) return 74;
    printf("main: ok\n");
    return 0;
}
