// Reading one machine-wide setting: a value of a key under HKEY_LOCAL_MACHINE
// in the 32-bit view (Windows), or the stand-in file that mirrors it (POSIX).
#pragma once
#include <cstdint>

namespace qx::platform {

// Reads value `value_name` of key `key_path` into `data`, writing at most
// `size_bytes` bytes. Gives 1 when the key opens (whether or not the value
// could be read) and 0 when it does not. A value that does not fit is not
// delivered: `data` is then left zeroed.
int RegistryValueReader(const char16_t* key_path, const char16_t* value_name, void* data,
                        uint32_t size_bytes);

}  // namespace qx::platform
