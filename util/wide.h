// The library's one wide character: a UTF-16 code unit. Inside the library
// every string is char16_t; the exports cast from the public qxres_wchar,
// which has the same size and representation on both platforms.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

using WView = std::u16string_view;

// Number of 16-bit units before the first NUL. Eight units at a time where
// the machine has SSE2: the loads are aligned to 16 bytes, so they never
// reach into a page the string does not touch.
size_t WLen(const char16_t* s);

// Number of 16-bit units before the first NUL among the first `limit` units
// of `s`; `limit` when none of them is a NUL. As WLen, by aligned 16-byte
// blocks: nothing past the block that holds the last unit looked at is read,
// so no page the units do not reach.
size_t WLenWithin(const char16_t* s, size_t limit);

}  // namespace qx
