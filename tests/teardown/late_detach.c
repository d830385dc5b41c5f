/*
 * Holds one callback, the last one set, for DllMain to run.
 */
#include "late_detach.h"

#include <windows.h>

static void (*g_call)(void);

void CallAtLateDetach(void (*call)(void)) {
    g_call = call;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    /* `reserved` is null on a FreeLibrary detach, which therefore makes no call. */
    if (reason == DLL_PROCESS_DETACH && reserved && g_call) g_call();
    return TRUE;
}
