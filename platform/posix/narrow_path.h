// Paths handed to POSIX calls: the name's bytes, bounded by the library's
// 260-unit paths.
#pragma once
#include <cstddef>

#include "util/utf.h"
#include "util/wide.h"

namespace qx::platform {

constexpr size_t kNarrowPathBytes = 260 * 3 + 1;

// UTF-8, except that a lone U+DC80 .. U+DCFF stands for the one byte of a
// name that is not UTF-8 (util/utf.h), so that every file a folder lists can
// be named. False when the path does not fit (it cannot: 259 units need at
// most 777 bytes, and surrogate pairs fewer).
inline bool NarrowPath(const char16_t* path, char (&out)[kNarrowPathBytes]) {
    const size_t need = Utf16ToSystemBytes(path, WLen(path), out, sizeof out - 1);
    if (need >= sizeof out) return false;
    out[need] = 0;
    return true;
}

}  // namespace qx::platform
