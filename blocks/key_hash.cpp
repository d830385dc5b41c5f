#include "blocks/key_hash.h"

#include <cstring>

namespace qx {

namespace {

uint64_t Load(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// A..Z to a..z in each byte of a word: a byte gains 0x20 exactly when it is
// at least 'A', below '[' and below 0x80.
uint64_t FoldWord(uint64_t w) {
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const uint64_t from_a = (w & kLow) + 0x3F3F3F3F3F3F3F3FULL;  // high bit: at least 'A'
    const uint64_t past_z = (w & kLow) + 0x2525252525252525ULL;  // high bit: at least '['
    return w | ((from_a & ~past_z & ~w & kHigh) >> 2);
}

// Sixteen bytes a round in two independent lanes (a multiply and a fold
// each, so a key of 60 bytes waits on four multiplies, not eight), then
// eight, then the rest; the last mix spreads every input bit over the low
// bits an index uses.
template <bool kFold>
uint32_t HashBytes(const unsigned char* p, size_t n) {
    auto word = [](const unsigned char* at) { return kFold ? FoldWord(Load(at)) : Load(at); };
    const size_t total = n;
    uint64_t a = 0x9E3779B97F4A7C15ULL ^ n;
    uint64_t b = 0xD6E8FEB86659FD93ULL;
    for (; n >= 16; p += 16, n -= 16) {
        a = (a ^ word(p)) * 0xFF51AFD7ED558CCDULL;
        b = (b ^ word(p + 8)) * 0xC2B2AE3D27D4EB4FULL;
        a ^= a >> 32;
        b ^= b >> 29;
    }
    if (n >= 8) {
        a = (a ^ word(p)) * 0xFF51AFD7ED558CCDULL;
        a ^= a >> 32;
        p += 8;
        n -= 8;
    }
    // The last one to seven bytes: as the key's last eight (overlapping
    // hashed ones) when it has eight, so that no load waits on bytes stored
    // one by one.
    uint64_t w = 0;
    if (n && total >= 8) {
        w = word(p + n - 8);
    } else {
        for (size_t i = 0; i < n; ++i) w |= uint64_t{p[i]} << (8 * i);
        if (kFold) w = FoldWord(w);
    }
    uint64_t h = (a ^ w ^ ((b << 31) | (b >> 33))) * 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBULL;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

}  // namespace

uint32_t KeyHash(WView key) {
    return HashBytes<false>(reinterpret_cast<const unsigned char*>(key.data()),
                            key.size() * sizeof(char16_t));
}

uint32_t FoldedKeyHash(const char* p, size_t n) {
    return HashBytes<true>(reinterpret_cast<const unsigned char*>(p), n);
}

}  // namespace qx
