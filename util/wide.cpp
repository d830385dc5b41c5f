#include "util/wide.h"

#include <cstdint>

#include "util/scan.h"

namespace qx {

// The aligned blocks reach up to fifteen bytes before the string and after
// its NUL (or its limit), inside the same 16 bytes: no fault, but not the
// string's own bytes, which the sanitizers would report.
#if defined(__GNUC__)
__attribute__((no_sanitize_address, no_sanitize_thread))
#endif
size_t
WLenWithin(const char16_t* s, size_t limit) {
    // A string on an odd address has its units across the lanes: one at a time.
    if ((reinterpret_cast<uintptr_t>(s) & 1) == 0) {
        const auto start = reinterpret_cast<uintptr_t>(s);
        uintptr_t at = start & ~uintptr_t{15};
        // The bytes before the string in its first block are not its units.
        uint32_t skip = ~0u << (start - at);
        for (;; at += 16, skip = ~0u) {
            // Units looked at before this block: past the limit, stop.
            if (at > start && (at - start) / sizeof(char16_t) >= limit) return limit;
            const uint32_t hit = ZeroUnitsInBlock(reinterpret_cast<const void*>(at)) & skip;
            if (hit) {
                const size_t n = (at + LowestBit(hit) - start) / sizeof(char16_t);
                return n < limit ? n : limit;
            }
        }
    }
    size_t n = 0;
    while (n < limit && s[n]) ++n;
    return n;
}

size_t WLen(const char16_t* s) {
    return WLenWithin(s, SIZE_MAX);
}

}  // namespace qx
