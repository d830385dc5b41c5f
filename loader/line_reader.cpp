#include "loader/line_reader.h"

#include <cstring>

#include "platform/codepage.h"

namespace qx {

Encoding DetectEncoding(const char* bytes, size_t size, size_t& skip) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    skip = 0;
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return skip = 3, Encoding::kUtf8;
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) return Encoding::kRefused;
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) skip = 2;
    return Encoding::kUtf16Le;
}

bool DecodeText(const char* bytes, size_t size, std::vector<char16_t>& text) {
    size_t skip;
    const Encoding enc = DetectEncoding(bytes, size, skip);
    if (enc == Encoding::kRefused) return false;
    bytes += skip;
    size -= skip;
    size_t n;
    if (enc == Encoding::kUtf8) {
        text.resize(size);  // UTF-8 never needs more units than bytes
        n = platform::Utf8ToUtf16(bytes, size, text.data(), text.size());
    } else {
        n = size / 2;
        text.resize(n);
        // An empty file has no storage on either side: memcpy takes no null.
        if (n) std::memcpy(text.data(), bytes, n * 2);  // both platforms are little-endian
    }
    // Text-mode rules in one pass: CR LF to LF, U+001A ends the text.
    char16_t* t = text.data();
    size_t w = 0;
    for (size_t r = 0; r < n; ++r) {
        const char16_t c = t[r];
        if (c == 0x1A) break;
        if (c == u'\r' && r + 1 < n && t[r + 1] == u'\n') continue;
        t[w++] = c;
    }
    text.resize(w);
    return true;
}

bool LineReader::Next(char16_t*& line, size_t& len) {
    if (p_ >= end_) return false;
    const size_t avail = static_cast<size_t>(end_ - p_);
    const size_t max = avail < kMaxReadUnits ? avail : kMaxReadUnits;
    size_t n = 0, cut = max;
    for (; n < max; ++n) {
        const char16_t c = p_[n];
        if (c == 0 && cut == max) cut = n;
        if (c == u'\n') {
            ++n;
            break;
        }
    }
    line = p_;
    len = cut < n ? cut : n;
    p_ += n;
    return true;
}

}  // namespace qx
