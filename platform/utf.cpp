// UTF-8 <-> UTF-16 without any system service.
#include "platform/codepage.h"

namespace qx::platform {

// Gives the units the whole input needs, even past `capacity`, so a call with a null `out` and
// capacity 0 measures. No terminator is written.
size_t Utf8ToUtf16(const char* in, size_t bytes, char16_t* out, size_t capacity) {
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    const unsigned char* end = s + bytes;
    size_t n = 0;
    auto put = [&](char16_t u) {
        if (n < capacity) out[n] = u;
        ++n;
    };
    while (s < end) {
        unsigned c = *s;
        if (c < 0x80) {
            put(static_cast<char16_t>(c));
            ++s;
            continue;
        }
        int len = 0;
        // `min` is the smallest value that needs this length: E0 80 80 decodes to 0, below 0x800,
        // and is refused as overlong.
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
            // `i` counts the lead and the continuation bytes accepted; the byte that broke the
            // sequence is read afresh, so E2 82 41 gives U+FFFD, then "A".
            s += (len && i > 1) ? i : 1;
            continue;
        }
        s += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    return n;
}

// Counts like Utf8ToUtf16, but a short buffer can end in the middle of a character, since bytes
// are stored one by one.
size_t Utf16ToUtf8(const char16_t* in, size_t units, char* out, size_t capacity) {
    size_t n = 0;
    auto put = [&](unsigned b) {
        if (n < capacity) out[n] = static_cast<char>(b);
        ++n;
    };
    for (size_t i = 0; i < units; ++i) {
        unsigned c = in[i];
        // The bound is tested before the next unit is read; a high surrogate at the end counts as
        // unpaired and becomes U+FFFD.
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
            // U+1F600 comes out as F0 9F 98 80.
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return n;
}

}  // namespace qx::platform
