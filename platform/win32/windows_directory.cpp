// The Windows directory: GetSystemWindowsDirectoryW when kernel32 exports it
// (the shared one on a terminal server), else GetWindowsDirectoryW.
#include <windows.h>

#include "platform/fault.h"
#include "platform/test_roots.h"
#include "platform/windows_directory.h"

namespace qx::platform {

namespace {

using SystemDirFn = UINT(WINAPI*)(LPWSTR, UINT);

bool g_module_fetched = false;
HMODULE g_kernel32 = nullptr;
WindowsDirectoryFn g_operation = nullptr;
const char* g_export_name = "GetSystemWindowsDirectoryW";

SystemDirFn g_system_fn = nullptr;

uint32_t CallSystem(char16_t* buffer, uint32_t capacity) {
    return g_system_fn(reinterpret_cast<wchar_t*>(buffer), capacity);
}

uint32_t Failing(char16_t*, uint32_t) {
    return 0;
}

}  // namespace

void SetPosixRootsForTesting(const char*, const char*) {}

void SetWindowsDirectoryExportForTesting(const char* name) {
    g_export_name = name ? name : "GetSystemWindowsDirectoryW";
}

WindowsDirectoryFn WindowsDirectoryProvider() {
    if (FaultHit(Fault::kWindowsDirectory)) return &Failing;
    if (!g_module_fetched) {
        g_kernel32 = GetModuleHandleA("kernel32.dll");
        g_module_fetched = true;
    }
    g_system_fn = nullptr;
    if (g_kernel32)
        g_system_fn = reinterpret_cast<SystemDirFn>(
            reinterpret_cast<void*>(GetProcAddress(g_kernel32, g_export_name)));
    if (!g_system_fn) g_system_fn = &GetWindowsDirectoryW;
    g_operation = &CallSystem;
    return g_operation;
}

}  // namespace qx::platform
