#pragma once
#include <cstdint>

namespace qx {

// Writes the default resource folder into `buffer` (capacity units, cleared
// by the caller): the registry value QXPLVPath of the key
// SOFTWARE\TALVERN\QXDirectory (HKLM, 32-bit view) as stored, else the
// Windows directory followed by \Talvern\PLV (POSIX: /Talvern/PLV). Gives the capacity for a
// registry folder, the composed length + 1 for the fallback, 0 when no folder was formed.
uint32_t DefaultFolderResolver(char16_t* buffer, uint32_t capacity);

}  // namespace qx
