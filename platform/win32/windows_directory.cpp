// The Windows directory: GetSystemWindowsDirectoryW when kernel32 exports it
// (the shared one on a terminal server), else GetWindowsDirectoryW.
#include <windows.h>

#include <atomic>

#include "platform/os.h"

namespace qx::platform::os {

namespace {

using SystemDirFn = UINT(WINAPI*)(LPWSTR, UINT);

constexpr const char* kExportName = "GetSystemWindowsDirectoryW";
// Atomic: threads may ask at once (each finds the same values).
std::atomic<HMODULE> g_kernel32{nullptr};
std::atomic<SystemDirFn> g_system_fn{nullptr};

uint32_t CallSystem(char16_t* buffer, uint32_t capacity) {
    return g_system_fn.load()(reinterpret_cast<wchar_t*>(buffer), capacity);
}

}  // namespace

WindowsDirectoryFn WindowsDirectory() {
    HMODULE kernel32 = g_kernel32.load();
    if (!kernel32) {
        kernel32 = GetModuleHandleA("kernel32.dll");
        g_kernel32.store(kernel32);
    }
    const char* name = WindowsDirectoryExportForTesting();
    SystemDirFn fn = nullptr;
    if (kernel32)
        fn = reinterpret_cast<SystemDirFn>(
            reinterpret_cast<void*>(GetProcAddress(kernel32, name ? name : kExportName)));
    g_system_fn.store(fn ? fn : &GetWindowsDirectoryW);
    return &CallSystem;
}

}  // namespace qx::platform::os
