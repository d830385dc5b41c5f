// The registry value, read from the 32-bit view whatever the host's bitness.
#include <windows.h>

#include <cstring>

#include "platform/os.h"

namespace qx::platform::os {

namespace {
constexpr REGSAM kRead32 = 0x20219;  // KEY_READ | KEY_WOW64_32KEY
}

int ReadRegistryValue(const char16_t* key_path, const char16_t* value_name, void* data,
                      uint32_t size_bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t*>(key_path), 0, kRead32,
                      &key) != ERROR_SUCCESS) {
        if (key) RegCloseKey(key);
        return 0;
    }
    DWORD size = size_bytes;
    const LONG r = RegQueryValueExW(key, reinterpret_cast<const wchar_t*>(value_name), nullptr,
                                    nullptr, static_cast<BYTE*>(data), &size);
    // A value too large for the buffer counts as absent: what the system left
    // in the buffer is no path.
    if (r == ERROR_MORE_DATA) std::memset(data, 0, size_bytes);
    RegCloseKey(key);
    return 1;
}

}  // namespace qx::platform::os
