#include "util/wide.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx {

// The aligned loads read up to fifteen bytes before the string and after its
// NUL, inside the same 16 bytes: no fault, but not the string's own bytes,
// which the sanitizers would report.
#if defined(__SSE2__)
__attribute__((no_sanitize_address, no_sanitize_thread))
#endif
size_t
WLen(const char16_t* s) {
#if defined(__SSE2__)
    // A string on an odd address has its units across the lanes: one at a time.
    if ((reinterpret_cast<uintptr_t>(s) & 1) == 0) {
        const auto start = reinterpret_cast<uintptr_t>(s);
        uintptr_t at = start & ~uintptr_t{15};
        const __m128i zero = _mm_setzero_si128();
        // The bytes before the string in its first block are not its units.
        unsigned skip = ~0u << (start - at);
        unsigned hit;
        for (;; at += 16, skip = ~0u) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
            hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero))) & skip;
            if (hit) break;
        }
        return (at + static_cast<uintptr_t>(__builtin_ctz(hit)) - start) / sizeof(char16_t);
    }
#endif
    const char16_t* p = s;
    while (*p) ++p;
    return static_cast<size_t>(p - s);
}

const char16_t* StrStr(const char16_t* s, const char16_t* find) {
    if (!*find) return s;
    const char16_t first = *find;
    for (; *s; ++s) {
        if (*s != first) continue;
        const char16_t* a = s + 1;
        const char16_t* b = find + 1;
        while (*b && *a == *b) ++a, ++b;
        if (!*b) return s;
    }
    return nullptr;
}

}  // namespace qx
