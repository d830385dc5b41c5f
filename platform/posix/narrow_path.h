// Paths handed to POSIX calls: UTF-8, bounded by the library's 260-unit paths.
#pragma once
#include <cstddef>

#include "util/utf.h"
#include "util/wide.h"

namespace qx::platform {

constexpr size_t kNarrowPathBytes = 260 * 3 + 1;

// False when the path does not fit (it cannot: 259 units need at most 777
// bytes, and surrogate pairs fewer).
inline bool NarrowPath(const char16_t* path, char (&out)[kNarrowPathBytes]) {
    const size_t need = Utf16ToUtf8(path, WLen(path), out, sizeof out - 1);
    if (need >= sizeof out) return false;
    out[need] = 0;
    return true;
}

}  // namespace qx::platform
