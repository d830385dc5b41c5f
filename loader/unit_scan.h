// Scans over UTF-16 text, eight units at a time where the machine has SSE2
// (every x86-64), one at a time elsewhere: the loader's passes over each
// line are its bulk of work.
#pragma once
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx {

// The first unit equal to `c` among p[0..n), or null.
inline const char16_t* FindUnit(const char16_t* p, size_t n, char16_t c) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hit = _mm_movemask_epi8(_mm_cmpeq_epi16(v, want));
        if (hit) return p + i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hit))) / 2;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == c) return p + i;
    return nullptr;
}

// The index of the first unit that is U+0000 to LF among p[0..n), or n:
// where a line may end or be cut.
inline size_t FindLowUnit(const char16_t* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i ten = _mm_set1_epi16(10);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // v - 10, saturating at 0, is 0 exactly for the units 0 to 10.
        const int hit = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, ten), zero));
        if (hit) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hit))) / 2;
    }
#endif
    for (; i < n; ++i)
        if (p[i] <= u'\n') return i;
    return n;
}

}  // namespace qx
