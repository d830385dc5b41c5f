// UTF-8 <-> UTF-16 without any system service.
#include "util/utf.h"

#include <cstdint>
#include <cstring>

#include "util/scan.h"

namespace qx {

namespace {

// Text in a script of three-byte forms (Hangul, kana, CJK), its words apart
// by one ASCII byte, from just after a form: each well-formed form, and each
// single ASCII byte followed by one, taken in one loop, without a return to
// the ASCII paths after every word. Stops before anything else (an
// ill-formed or other form, a run of ASCII, in text mode a byte below 0x1B),
// which the caller decodes as before. The output has room as the caller's.
template <bool kTextMode>
const unsigned char* ThreeByteRun(const unsigned char* s, const unsigned char* end, char16_t* out,
                                  size_t& n) {
    for (;;) {
        const unsigned char* p = s;
        if (end - p >= 4 && p[0] < 0x80 && (!kTextMode || p[0] >= 0x1B) && (p[1] & 0xF0) == 0xE0)
            ++p;  // one ASCII byte, taken only with the form after it
        if (end - p < 3 || (p[0] & 0xF0) != 0xE0 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
            return s;
        const unsigned cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return s;
        if (p != s) out[n++] = *s;
        out[n++] = static_cast<char16_t>(cp);
        s = p + 3;
    }
}

// One decoder for both uses; unchecked when the whole input is known to fit
// (UTF-8 never needs more units than bytes), so the common path has no room
// test per unit.
// kTextMode adds the rules of a text file: CR LF becomes LF and U+001A ends
// the text.
template <bool kChecked, bool kTextMode>
size_t Decode(const unsigned char* s, const unsigned char* end, char16_t* out, size_t capacity) {
    size_t n = 0;
    auto put = [&](char16_t u) {
        if (!kChecked || n < capacity) out[n] = u;
        ++n;
    };
    while (s < end) {
        // The fast paths start only on a byte they take, so each makes progress.
        if (!kChecked && *s < 0x80 && (!kTextMode || *s >= 0x1B)) {
            // Sixteen ASCII bytes at a time, the bulk of most files: widened
            // to units whole, of which only those before the first stop
            // count. A stop is a byte of 0x80 or more, and in text mode one
            // below 0x1B (maybe CR or U+001A). The output has room: it takes
            // no more units than the input has bytes.
            while (end - s >= 16) {
                const Bytes16 v(s);
                const uint32_t stop = kTextMode ? v.HighOrBelow(0x1B) : v.High();
                v.Widen(out + n);
                const size_t good = stop ? LowestBit(stop) : 16;
                n += good;
                s += good;
                if (stop) break;
            }
            // Eight ASCII bytes at a time.
            while (end - s >= 8) {
                uint64_t w;
                std::memcpy(&w, s, 8);
                if (w & 0x8080808080808080ull) break;
                if (kTextMode && ((w - 0x1B1B1B1B1B1B1B1Bull) & ~w & 0x8080808080808080ull))
                    break;  // a byte below 0x1B: maybe CR or U+001A
                for (size_t i = 0; i < 8; ++i) out[n + i] = s[i];
                n += 8;
                s += 8;
            }
            if (s >= end) break;
        }
        unsigned c = *s;
        if (c < 0x80) {
            if (kTextMode && c == 0x1A) break;
            if (kTextMode && c == '\r' && s + 1 < end && s[1] == '\n') {
                ++s;
                continue;
            }
            put(static_cast<char16_t>(c));
            ++s;
            continue;
        }
        // Well-formed two- and three-byte forms (Cyrillic, Hangul, kana, CJK)
        // straight away; everything else takes the full test below.
        if (end - s >= 3 && (c & 0xF0) == 0xE0 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
            const unsigned cp3 = ((c & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
            if (cp3 >= 0x800 && (cp3 < 0xD800 || cp3 > 0xDFFF)) {
                put(static_cast<char16_t>(cp3));
                s += 3;
                if (!kChecked) s = ThreeByteRun<kTextMode>(s, end, out, n);
                continue;
            }
        }
        if (end - s >= 2 && c >= 0xC2 && c <= 0xDF && (s[1] & 0xC0) == 0x80) {
            put(static_cast<char16_t>(((c & 0x1F) << 6) | (s[1] & 0x3F)));
            s += 2;
            continue;
        }
        int len = 0;
        unsigned cp = 0, min = 0;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4, cp = c & 0x07, min = 0x10000;
        int i = 1;
        for (; len && i < len; ++i) {
            if (s + i >= end || (s[i] & 0xC0) != 0x80) break;
            cp = (cp << 6) | (s[i] & 0x3F);
        }
        // Ill-formed: a bad lead byte, a cut sequence, an overlong form, a
        // surrogate or a value past U+10FFFF. One U+FFFD per maximal bad part.
        if (!len || i < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            put(0xFFFD);
            s += (len && i > 1) ? i : 1;
            continue;
        }
        s += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    return n;
}

}  // namespace

size_t Utf8ToUtf16(const char* in, size_t bytes, char16_t* out, size_t capacity) {
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    if (out && capacity >= bytes) return Decode<false, false>(s, s + bytes, out, capacity);
    return Decode<true, false>(s, s + bytes, out, capacity);
}

size_t Utf8TextToUtf16(const char* in, size_t bytes, char16_t* out) {
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    return Decode<false, true>(s, s + bytes, out, bytes);
}

namespace {

template <bool kEscapes>
size_t Encode(const char16_t* in, size_t units, char* out, size_t capacity) {
    size_t n = 0;
    auto put = [&](unsigned b) {
        if (n < capacity) out[n] = static_cast<char>(b);
        ++n;
    };
    for (size_t i = 0; i < units; ++i) {
        // Runs of ASCII, the bulk of paths and keys, four units at a time.
        while (i + 4 <= units && n + 4 <= capacity) {
            uint64_t w;
            std::memcpy(&w, in + i, sizeof w);
            if (w & 0xFF80FF80FF80FF80ULL) break;
            out[n] = static_cast<char>(in[i]);
            out[n + 1] = static_cast<char>(in[i + 1]);
            out[n + 2] = static_cast<char>(in[i + 2]);
            out[n + 3] = static_cast<char>(in[i + 3]);
            n += 4;
            i += 4;
        }
        if (i >= units) break;
        unsigned c = in[i];
        // A low surrogate reached here is a lone one (a pair is taken whole at
        // its first unit); U+DC80 .. U+DCFF stands for a byte of a name.
        if (kEscapes && c >= 0xDC80 && c <= 0xDCFF) {
            put(c - 0xDC00);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return n;
}

}  // namespace

size_t Utf8SequenceLength(const unsigned char* s, const unsigned char* end) {
    const unsigned c = *s;
    if (c < 0x80) return 1;
    size_t len;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<size_t>(end - s) < len) return 0;
    for (size_t k = 1; k < len; ++k)
        if (s[k] < (k == 1 ? lo : 0x80) || s[k] > (k == 1 ? hi : 0xBF)) return 0;
    return len;
}

size_t Utf16ToUtf8(const char16_t* in, size_t units, char* out, size_t capacity) {
    return Encode<false>(in, units, out, capacity);
}

size_t Utf16ToSystemBytes(const char16_t* in, size_t units, char* out, size_t capacity) {
    return Encode<true>(in, units, out, capacity);
}

size_t SystemBytesToUtf16(const char* in, size_t bytes, char16_t* out, size_t capacity) {
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    const auto* end = s + bytes;
    size_t n = 0;
    while (s < end) {
        const size_t len = Utf8SequenceLength(s, end);
        if (len == 0) {
            if (n < capacity) out[n] = static_cast<char16_t>(0xDC00 + *s);
            ++n;
            ++s;
            continue;
        }
        // A well-formed sequence decodes as it does everywhere else.
        char16_t units[2];
        const size_t got = Utf8ToUtf16(reinterpret_cast<const char*>(s), len, units, 2);
        for (size_t k = 0; k < got; ++k) {
            if (n < capacity) out[n] = units[k];
            ++n;
        }
        s += len;
    }
    return n;
}

std::u16string FromSystemBytes(std::string_view bytes) {
    std::u16string out(SystemBytesToUtf16(bytes.data(), bytes.size(), nullptr, 0), u'\0');
    SystemBytesToUtf16(bytes.data(), bytes.size(), out.data(), out.size());
    return out;
}

std::string ToSystemBytes(std::u16string_view utf16) {
    std::string out(Utf16ToSystemBytes(utf16.data(), utf16.size(), nullptr, 0), '\0');
    Utf16ToSystemBytes(utf16.data(), utf16.size(), out.data(), out.size());
    return out;
}

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out(Utf8ToUtf16(utf8.data(), utf8.size(), nullptr, 0), u'\0');
    Utf8ToUtf16(utf8.data(), utf8.size(), out.data(), out.size());
    return out;
}

std::string ToUtf8(std::u16string_view utf16) {
    std::string out(Utf16ToUtf8(utf16.data(), utf16.size(), nullptr, 0), '\0');
    Utf16ToUtf8(utf16.data(), utf16.size(), out.data(), out.size());
    return out;
}

}  // namespace qx
