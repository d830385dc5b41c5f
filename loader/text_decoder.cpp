#include "loader/text_decoder.h"

#include "util/utf.h"

namespace qx {

Encoding DetectEncoding(const char* bytes, size_t size, size_t& skip) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    skip = 0;
    if (StartsWithUtf8Mark(bytes, size)) return skip = kUtf8MarkBytes, Encoding::kUtf8;
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) return Encoding::kRefused;
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) skip = 2;
    return Encoding::kUtf16Le;
}

bool DecodeText(const char* bytes, size_t size, DecodedText& text) {
    size_t skip;
    const Encoding enc = DetectEncoding(bytes, size, skip);
    if (enc == Encoding::kRefused) return false;
    bytes += skip;
    size -= skip;
    // UTF-8 never needs more units than bytes; UTF-16 needs half.
    const size_t room = enc == Encoding::kUtf8 ? size : size / 2;
    text.units.reset(new char16_t[room ? room : 1]);
    char16_t* t = text.units.get();
    size_t w = 0;
    if (enc == Encoding::kUtf8) {
        w = Utf8TextToUtf16(bytes, size, t);
    } else {
        // Text-mode rules in the copy: CR LF to LF, U+001A ends the text.
        const auto* b = reinterpret_cast<const unsigned char*>(bytes);
        for (size_t r = 0; r < room; ++r) {
            const char16_t c = static_cast<char16_t>(b[2 * r] | (b[2 * r + 1] << 8));
            if (c > 0x1A) {  // neither CR nor U+001A
                t[w++] = c;
                continue;
            }
            if (c == 0x1A) break;
            if (c == u'\r' && r + 1 < room && b[2 * r + 2] == '\n' && b[2 * r + 3] == 0) continue;
            t[w++] = c;
        }
    }
    text.size = w;
    return true;
}

bool DecodeText(const char* bytes, size_t size, std::vector<char16_t>& text) {
    DecodedText d;
    if (!DecodeText(bytes, size, d)) return false;
    text.assign(d.units.get(), d.units.get() + d.size);
    return true;
}

}  // namespace qx
