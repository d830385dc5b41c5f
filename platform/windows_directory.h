// The system's Windows directory (POSIX: a build-time stand-in, /opt).
#pragma once
#include <cstdint>

namespace qx::platform {

// Writes the directory and its NUL into `buffer` (capacity in units) and gives
// its length without the NUL; 0 on failure; `capacity` or more, writing
// nothing, when the buffer is too small.
using WindowsDirectoryFn = uint32_t (*)(char16_t* buffer, uint32_t capacity);

// Gives the operation that yields the Windows directory.
WindowsDirectoryFn WindowsDirectoryProvider();

}  // namespace qx::platform
