/* A host built the way Microsoft's toolchain builds one: compiled for the
 * MSVC ABI and linked by lld-link against qxres.lib and a kernel32.lib alone,
 * with no C runtime at all. It exits with 0 when every check passes, else with
 * the number of the first check that failed. */
#include <stddef.h> /* wchar_t, which qxres.h uses as qxres_wchar */

#include <qxres.h>

#include "msvc_host_folder.h" /* QXRES_HOST_FOLDER: the resource folder, L"..." */

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

static int same(const wchar_t* a, const wchar_t* b) {
    if (!a || !b) return 0;
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

static size_t length(const wchar_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

static unsigned int run_checks(void) {
    static const wchar_t folder[] = QXRES_HOST_FOLDER;
    static const wchar_t text[] = L"[Abbrechen]";
    wchar_t buffer[64];

    if (SetResourceFolderPath(folder, (uint32_t)(length(folder) + 1)) != QXRES_OK) return 1;
    if (SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH) != QXRES_OK) return 2;
    if (GetResource(L"BTN_CANCEL", buffer, 64) != QXRES_OK) return 3;
    if (!same(buffer, L"Cancel\n")) return 4;
    if (GetResource(L"NO_SUCH_KEY", buffer, 64) != QXRES_KEY_NOT_FOUND) return 5;
    if (GetResourceByKeyEX(L"NO_SUCH_KEY") != NULL) return 6;
    if (!same(GetResourceByKey(L"MAIN_TITLE"), L"QX Suite\n - Main\n")) return 7;
    if (GetResourceEX(QXRES_TYPE_LANGUAGE, QXRES_LANG_GERMAN, L"BTN_CANCEL", buffer, 64) !=
        QXRES_OK)
        return 8;
    if (!same(buffer, L"Abbrechen")) return 9;
    if (WcscmpAllLang(L"Abbrechen", L"BTN_CANCEL") != QXRES_MATCHED) return 10;
    if (StrStrAllLang(text, L"BTN_CANCEL") != text + 1) return 11;
    return 0;
}

/* The entry point named to lld-link with /ENTRY. */
void __stdcall host_entry(void) {
    ExitProcess(run_checks());
}
