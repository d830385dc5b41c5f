// Paths handed to POSIX calls: UTF-8, bounded by the library's 260-unit paths.
#pragma once
#include <cstddef>

namespace qx::platform {

constexpr size_t kNarrowPathBytes = 260 * 3 + 1;

// False when the path does not fit (it cannot: 259 units need at most 777
// bytes, and surrogate pairs fewer).
bool NarrowPath(const char16_t* path, char (&out)[kNarrowPathBytes]);

}  // namespace qx::platform
