// The Windows directory: GetSystemWindowsDirectoryW when kernel32 exports it
// (the shared one on a terminal server), else GetWindowsDirectoryW.
#include <windows.h>

#include "platform/os.h"

namespace qx::platform::os {

namespace {

using SystemDirFn = UINT(WINAPI*)(LPWSTR, UINT);

constexpr const char* kExportName = "GetSystemWindowsDirectoryW";
bool g_module_fetched = false;
HMODULE g_kernel32 = nullptr;
SystemDirFn g_system_fn = nullptr;

uint32_t CallSystem(char16_t* buffer, uint32_t capacity) {
    return g_system_fn(reinterpret_cast<wchar_t*>(buffer), capacity);
}

}  // namespace

WindowsDirectoryFn WindowsDirectory() {
    if (!g_module_fetched) {
        g_kernel32 = GetModuleHandleA("kernel32.dll");
        g_module_fetched = true;
    }
    const char* name = WindowsDirectoryExportForTesting();
    g_system_fn = nullptr;
    if (g_kernel32)
        g_system_fn = reinterpret_cast<SystemDirFn>(
            reinterpret_cast<void*>(GetProcAddress(g_kernel32, name ? name : kExportName)));
    if (!g_system_fn) g_system_fn = &GetWindowsDirectoryW;
    return &CallSystem;
}

}  // namespace qx::platform::os
