/* Loads the library, uses every part of its state, and unloads it, 100 times:
 * each unload must take the library out of the process and give back all it
 * allocated. The heap in use after round 25 is the baseline (the system's
 * loader grows bookkeeping of its own over the first few rounds); it may not
 * grow over the 75 rounds after it. Under LeakSanitizer a block the library
 * kept past its unload is also reported at exit.
 * Usage: qxres_unload_host <library> <folder holding QXResEng.ini> (ASCII);
 * on Windows the library is named as the loader finds it ("qxres.dll"). */
#include <stdio.h>
#include <string.h>

#include <qxres.h>

#if defined(_WIN32)
#include <windows.h>
#define QX(s) L##s
typedef HMODULE Library;
static Library open_library(const char* path) {
    return LoadLibraryA(path);
}
static int close_library(Library lib) {
    return FreeLibrary(lib) ? 0 : 1;
}
static void* symbol(Library lib, const char* name) {
    return (void*)(INT_PTR)GetProcAddress(lib, name);
}
static const char* library_error(void) {
    static char text[32];
    snprintf(text, sizeof text, "error %lu", (unsigned long)GetLastError());
    return text;
}
/* The library left the process when no module of its name is mapped. */
static int still_loaded(const char* path) {
    return GetModuleHandleA(path) != NULL;
}
/* Bytes in use in every heap of the process. */
static size_t heap_in_use(void) {
    HANDLE heaps[64];
    DWORD n = GetProcessHeaps(64, heaps), i;
    size_t used = 0;
    for (i = 0; i < n && i < 64; ++i) {
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
    }
    return used;
}
#else
#include <dlfcn.h>
#define QX(s) u##s
typedef void* Library;
static Library open_library(const char* path) {
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
static int close_library(Library lib) {
    return dlclose(lib);
}
static void* symbol(Library lib, const char* name) {
    return dlsym(lib, name);
}
static const char* library_error(void) {
    return dlerror();
}
static int still_loaded(const char* path) {
    Library lib = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (lib) dlclose(lib);
    return lib != NULL;
}
#if defined(__SANITIZE_ADDRESS__)
/* The sanitizer runtime's own count (GCC ships no header declaring it). */
size_t __sanitizer_get_current_allocated_bytes(void);
static size_t heap_in_use(void) {
    return __sanitizer_get_current_allocated_bytes();
}
#else
#include <malloc.h>
static size_t heap_in_use(void) {
    return mallinfo2().uordblks;
}
#endif
#endif

enum { kRounds = 100, kWarmUp = 25 };

typedef int32_t (*SetFolderFn)(const qxres_wchar*, uint32_t);
typedef int32_t (*SetInfoFn)(int32_t, int32_t);
typedef int32_t (*GetFn)(const qxres_wchar*, qxres_wchar*, uint32_t);
typedef const qxres_wchar* (*ByKeyFn)(const qxres_wchar*);
typedef int32_t (*GetExFn)(int32_t, int32_t, const qxres_wchar*, qxres_wchar*, int32_t);
typedef int32_t (*CmpFn)(const qxres_wchar*, const qxres_wchar*);

static int same(const qxres_wchar* a, const qxres_wchar* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

/* One round; 0 when every call answered as documented and the library left. */
static int round_trip(const char* library, const qxres_wchar* folder, int round) {
    qxres_wchar buffer[16];
    const qxres_wchar* title;
    Library lib = open_library(library);
    SetFolderFn set_folder;
    SetInfoFn set_info;
    GetFn get;
    ByKeyFn by_key;
    GetExFn get_ex;
    CmpFn cmp;
    int ok;
    if (!lib) {
        printf("round %d: load: %s\n", round, library_error());
        return 1;
    }
    /* Through a union: ISO C has no cast from an object pointer to a function pointer. */
#define QX_SYMBOL(var, type, name)    \
    do {                              \
        union {                       \
            void* object;             \
            type function;            \
        } u;                          \
        u.object = symbol(lib, name); \
        var = u.function;             \
    } while (0)
    QX_SYMBOL(set_folder, SetFolderFn, "SetResourceFolderPath");
    QX_SYMBOL(set_info, SetInfoFn, "SetResourceInfo");
    QX_SYMBOL(get, GetFn, "GetResource");
    QX_SYMBOL(by_key, ByKeyFn, "GetResourceByKey");
    QX_SYMBOL(get_ex, GetExFn, "GetResourceEX");
    QX_SYMBOL(cmp, CmpFn, "WcscmpAllLang");
#undef QX_SYMBOL
    ok = set_folder && set_info && get && by_key && get_ex && cmp;
    /* The table, the title buffer, the direct reads' kept section and the
     * cross-language cache all get something to hold. */
    ok = ok && set_folder(folder, 260) == QXRES_OK;
    ok = ok && set_info(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH) == QXRES_OK;
    ok = ok && get(QX("BTN_OK"), buffer, 16) == QXRES_OK && same(buffer, QX("OK\n"));
    ok = ok && (title = by_key(QX("MAIN_TITLE"))) != NULL && same(title, QX("Suite\nMain\n"));
    ok = ok &&
         get_ex(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, QX("BTN_OK"), buffer, 16) == QXRES_OK &&
         same(buffer, QX("OK"));
    ok = ok && cmp(QX("OK"), QX("BTN_OK")) == QXRES_MATCHED;
    if (!ok) printf("round %d: a call did not answer as documented\n", round);
    if (close_library(lib) != 0) {
        printf("round %d: unload: %s\n", round, library_error());
        return 1;
    }
    if (still_loaded(library)) {
        printf("round %d: the library stayed loaded after its unload\n", round);
        return 1;
    }
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    qxres_wchar folder[260];
    size_t i, n, baseline = 0, now;
    int round;
    if (argc != 3 || (n = strlen(argv[2])) >= 260) return 64;
    for (i = 0; i <= n; ++i) folder[i] = (qxres_wchar)(unsigned char)argv[2][i];
#if defined(_WIN32)
    /* The system DLL the library imports, which this program does not, stays
     * loaded: Wine's loader keeps a little of its own at each unload of it. */
    if (!LoadLibraryA("advapi32.dll")) return 65;
#endif
    for (round = 1; round <= kRounds; ++round) {
        if (round_trip(argv[1], folder, round) != 0) return 1;
        if (round == kWarmUp) baseline = heap_in_use();
    }
    now = heap_in_use();
    if (now > baseline) {
        printf("heap in use grew by %zu bytes over %d rounds\n", now - baseline, kRounds - kWarmUp);
        return 1;
    }
    printf("%d rounds: unloaded each time, heap in use did not grow\n", kRounds);
    return 0;
}
