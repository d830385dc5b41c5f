// The scans every pass over text is made of, and the hint that asks the
// memory for a line early. Sixteen bytes (eight UTF-16 units) are compared at
// once where the machine has SSE2 (every x86-64), one at a time elsewhere;
// this is the one file that holds the machine's vector instructions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QXRES_SSE2 1
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QXRES_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QXRES_SANITIZED 1
#endif
#endif

namespace qx {

// Asks the memory for the cache line that holds `address`; no result depends
// on it, and it never faults. An instruction of its own on x86: g++ takes
// __builtin_prefetch for free of effects and drops it, with the loop around
// it, from a probe that only prefetches.
inline void Prefetch(const void* address) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __asm__ volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#elif defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Masks: bit i stands for byte i of a block. Bit positions of a mask that is
// not 0, and the bits before its lowest one (`all` when it is 0).
inline unsigned LowestBit(uint32_t mask) {
    return static_cast<unsigned>(__builtin_ctz(mask));
}
inline uint32_t BitsBeforeLowest(uint32_t mask, uint32_t all) {
    return mask ? (mask & (0u - mask)) - 1 : all;
}

// Sixteen bytes loaded at once, unaligned (all sixteen must be readable).
class Bytes16 {
public:
    static constexpr size_t kSize = 16;
    static constexpr uint32_t kAll = 0xFFFF;

    explicit Bytes16(const void* p) {
#if defined(QXRES_SSE2)
        v_ = _mm_loadu_si128(static_cast<const __m128i*>(p));
#else
        for (size_t i = 0; i < kSize; ++i) b_[i] = static_cast<const unsigned char*>(p)[i];
#endif
    }
    // The bytes equal to `c`.
    uint32_t Equal(char c) const {
#if defined(QXRES_SSE2)
        return Mask(_mm_cmpeq_epi8(v_, _mm_set1_epi8(c)));
#else
        return Where([c](unsigned char b) { return b == static_cast<unsigned char>(c); });
#endif
    }
    // The bytes of 0x80 or more: those that are not ASCII.
    uint32_t High() const {
#if defined(QXRES_SSE2)
        return Mask(v_);
#else
        return Where([](unsigned char b) { return b >= 0x80; });
#endif
    }
    // The bytes below `c` (at most 0x80) and those of 0x80 or more.
    uint32_t HighOrBelow(unsigned char c) const {
#if defined(QXRES_SSE2)
        // A signed comparison: the bytes of 0x80 or more are the negative ones.
        return Mask(_mm_cmplt_epi8(v_, _mm_set1_epi8(static_cast<char>(c))));
#else
        return Where([c](unsigned char b) { return b < c || b >= 0x80; });
#endif
    }
    // The sixteen bytes as sixteen UTF-16 units, each byte zero-extended.
    void Widen(char16_t* out) const {
#if defined(QXRES_SSE2)
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v_, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v_, zero));
#else
        for (size_t i = 0; i < kSize; ++i) out[i] = b_[i];
#endif
    }

private:
#if defined(QXRES_SSE2)
    static uint32_t Mask(__m128i v) {
        return static_cast<uint32_t>(_mm_movemask_epi8(v));
    }
    __m128i v_;
#else
    template <class Test>
    uint32_t Where(Test test) const {
        uint32_t m = 0;
        for (size_t i = 0; i < kSize; ++i)
            if (test(b_[i])) m |= 1u << i;
        return m;
    }
    unsigned char b_[kSize];
#endif
};

// Eight UTF-16 units loaded at once, unaligned. A mask has two bits per unit
// (bits 2i and 2i + 1 for unit i); UnitAt gives the first unit's index.
class Units8 {
public:
    static constexpr size_t kSize = 8;

    explicit Units8(const char16_t* p) {
#if defined(QXRES_SSE2)
        v_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
#else
        for (size_t i = 0; i < kSize; ++i) u_[i] = p[i];
#endif
    }
    uint32_t Equal(char16_t c) const {
#if defined(QXRES_SSE2)
        return Mask(_mm_cmpeq_epi16(v_, _mm_set1_epi16(static_cast<short>(c))));
#else
        return Where([c](char16_t u) { return u == c; });
#endif
    }
    // The units of at most `c`.
    uint32_t AtMost(char16_t c) const {
#if defined(QXRES_SSE2)
        // u - c, saturating at 0, is 0 exactly for the units 0 to c.
        const __m128i over = _mm_subs_epu16(v_, _mm_set1_epi16(static_cast<short>(c)));
        return Mask(_mm_cmpeq_epi16(over, _mm_setzero_si128()));
#else
        return Where([c](char16_t u) { return u <= c; });
#endif
    }
    static size_t UnitAt(uint32_t mask) {
        return LowestBit(mask) / 2;
    }
    // The eight units stored at `out`, unaligned.
    void Store(char16_t* out) const {
#if defined(QXRES_SSE2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v_);
#else
        for (size_t i = 0; i < kSize; ++i) out[i] = u_[i];
#endif
    }
    // Whether all eight units equal those of `other`.
    bool Same(const Units8& other) const {
#if defined(QXRES_SSE2)
        return Mask(_mm_cmpeq_epi8(v_, other.v_)) == 0xFFFF;
#else
        for (size_t i = 0; i < kSize; ++i)
            if (u_[i] != other.u_[i]) return false;
        return true;
#endif
    }

private:
#if defined(QXRES_SSE2)
    static uint32_t Mask(__m128i v) {
        return static_cast<uint32_t>(_mm_movemask_epi8(v));
    }
    __m128i v_;
#else
    template <class Test>
    uint32_t Where(Test test) const {
        uint32_t m = 0;
        for (size_t i = 0; i < kSize; ++i)
            if (test(u_[i])) m |= 3u << (2 * i);
        return m;
    }
    char16_t u_[kSize];
#endif
};

// The zero units among the sixteen bytes at `block` (16-byte aligned), with
// Units8's two bits per unit. The block may begin before a string and end
// after it: it lies in one page with the units asked for, so the load cannot
// fault, but the sanitizers would take its other bytes for the string's, so
// they are not told of it. Only for a string on an even address.
#if defined(__GNUC__)
__attribute__((no_sanitize_address, no_sanitize_thread))
#endif
inline uint32_t
ZeroUnitsInBlock(const void* block) {
#if defined(QXRES_SSE2)
    const __m128i v = _mm_load_si128(static_cast<const __m128i*>(block));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())));
#else
    uint32_t m = 0;
    for (size_t i = 0; i < 8; ++i)
        if (static_cast<const char16_t*>(block)[i] == 0) m |= 3u << (2 * i);
    return m;
#endif
}

// Copies the n units at `src` to `out` (the two do not overlap), eight at a
// time; the last eight again from the end rather than one by one. Not the C
// runtime's memcpy: some (Wine's) move a short string's head and tail a byte
// or a word per instruction.
inline void CopyUnits(char16_t* out, const char16_t* src, size_t n) {
    if (n < Units8::kSize) {
        for (size_t i = 0; i < n; ++i) out[i] = src[i];
        return;
    }
    size_t i = 0;
    for (; i + Units8::kSize <= n; i += Units8::kSize) Units8(src + i).Store(out + i);
    if (i < n) Units8(src + n - Units8::kSize).Store(out + n - Units8::kSize);
}

// Whether the n units at `a` and at `b` are the same, eight at a time (the
// last eight again from the end).
inline bool EqualUnits(const char16_t* a, const char16_t* b, size_t n) {
    if (n < Units8::kSize) {
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    size_t i = 0;
    for (; i + Units8::kSize <= n; i += Units8::kSize)
        if (!Units8(a + i).Same(Units8(b + i))) return false;
    return i == n || Units8(a + n - Units8::kSize).Same(Units8(b + n - Units8::kSize));
}

// Zeroes the n bytes at `p`. On x86-64 one string store, which these
// processors run in whole lines; a loop of 16-byte stores (Wine's memset)
// takes longer over a 4 KB buffer. The sanitizers see only memset's writes.
inline void ClearBytes(void* p, size_t n) {
#if defined(__GNUC__) && defined(__x86_64__) && !defined(QXRES_SANITIZED)
    __asm__ volatile("rep stosb" : "+D"(p), "+c"(n) : "a"(0) : "memory");
#else
    std::memset(p, 0, n);
#endif
}

// The first unit equal to `c` among p[0..n), or null.
inline const char16_t* FindUnit(const char16_t* p, size_t n, char16_t c) {
    size_t i = 0;
    for (; i + Units8::kSize <= n; i += Units8::kSize)
        if (const uint32_t hit = Units8(p + i).Equal(c)) return p + i + Units8::UnitAt(hit);
    for (; i < n; ++i)
        if (p[i] == c) return p + i;
    return nullptr;
}

// The index of the first unit of at most `c` among p[0..n), or n.
inline size_t FindUnitAtMost(const char16_t* p, size_t n, char16_t c) {
    size_t i = 0;
    for (; i + Units8::kSize <= n; i += Units8::kSize)
        if (const uint32_t hit = Units8(p + i).AtMost(c)) return i + Units8::UnitAt(hit);
    for (; i < n; ++i)
        if (p[i] <= c) return i;
    return n;
}

// The first byte equal to `a` or `b` in [p, end), or end.
inline const char* FindEitherByte(const char* p, const char* end, char a, char b) {
    for (; end - p >= static_cast<ptrdiff_t>(Bytes16::kSize); p += Bytes16::kSize) {
        const Bytes16 v(p);
        if (const uint32_t hit = v.Equal(a) | v.Equal(b)) return p + LowestBit(hit);
    }
    while (p < end && *p != a && *p != b) ++p;
    return p;
}

// strnlen: the bytes of [p, p + n) before the first NUL. Sixteen at a time:
// some C runtimes' strnlen takes one byte per step.
inline size_t BytesBeforeNul(const char* p, size_t n) {
    size_t i = 0;
    for (; n - i >= Bytes16::kSize; i += Bytes16::kSize)
        if (const uint32_t hit = Bytes16(p + i).Equal(0)) return i + LowestBit(hit);
    while (i < n && p[i]) ++i;
    return i;
}

}  // namespace qx
