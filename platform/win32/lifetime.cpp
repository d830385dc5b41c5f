// The DLL's entry point: the state goes when FreeLibrary unloads the DLL. At
// the end of the process (reserved not null) it stays, so a DLL detached
// after this one may still call in and get answers.
#include <windows.h>

#include "platform/lifetime.h"

// The C++ runtime linked into the DLL allocates a reserve for exceptions
// thrown without memory when the DLL loads; this gives it back.
namespace __gnu_cxx {
void __freeres();
}

namespace qx::platform {

namespace {
void (*g_release)() = nullptr;
}

void ReleaseAtUnload(void (*release)()) {
    g_release = release;
}

}  // namespace qx::platform

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && !reserved) {
        if (qx::platform::g_release) qx::platform::g_release();
        __gnu_cxx::__freeres();
    }
    return TRUE;
}
