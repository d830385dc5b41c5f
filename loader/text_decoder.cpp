#include "loader/text_decoder.h"

#include <cstring>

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

namespace {

// UTF-16LE text, with the text-mode rules in the copy: CR LF to LF, U+001A
// ends the text. `units` whole units are read; gives the units written.
size_t DecodeUtf16Text(const char* bytes, size_t units, char16_t* t) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    size_t w = 0;
    for (size_t r = 0; r < units; ++r) {
        const char16_t c = static_cast<char16_t>(b[2 * r] | (b[2 * r + 1] << 8));
        if (c > 0x1A) {  // neither CR nor U+001A
            t[w++] = c;
            continue;
        }
        if (c == 0x1A) break;
        if (c == u'\r' && r + 1 < units && b[2 * r + 2] == '\n' && b[2 * r + 3] == 0) continue;
        t[w++] = c;
    }
    return w;
}

// Where the text ends: at its first U+001A, else at its last whole unit.
const char* TextEnd(const char* p, const char* end, Encoding enc) {
    if (enc == Encoding::kUtf8) {
        const void* z = std::memchr(p, 0x1A, static_cast<size_t>(end - p));
        return z ? static_cast<const char*>(z) : end;
    }
    end -= (end - p) % 2;
    for (const char* q = p; q < end;) {
        const void* z = std::memchr(q, 0x1A, static_cast<size_t>(end - q));
        if (!z) break;
        const char* at = static_cast<const char*>(z);
        if ((at - p) % 2 == 0 && at[1] == 0) return at;
        q = at + 1;
    }
    return end;
}

// Just after the first line break at or after `from` (a UTF-16 one on an
// even offset from `p`), or `end`.
const char* AfterLineBreak(const char* p, const char* from, const char* end, Encoding enc) {
    for (const char* q = from; q < end;) {
        const void* lf = std::memchr(q, '\n', static_cast<size_t>(end - q));
        if (!lf) break;
        const char* at = static_cast<const char*>(lf);
        if (enc == Encoding::kUtf8) return at + 1;
        if ((at - p) % 2 == 0 && at + 1 < end && at[1] == 0) return at + 2;
        q = at + 1;
    }
    return end;
}

}  // namespace

bool BlockDecoder::Start(const char* bytes, size_t size) {
    size_t skip;
    enc_ = DetectEncoding(bytes, size, skip);
    if (enc_ == Encoding::kRefused) return false;
    begin_ = p_ = bytes + skip;
    end_ = TextEnd(p_, bytes + size, enc_);
    return true;
}

bool BlockDecoder::Next(char16_t*& text, size_t& units) {
    if (p_ >= end_) return false;
    const size_t left = static_cast<size_t>(end_ - p_);
    const char* stop =
        left <= kBlockBytes ? end_ : AfterLineBreak(begin_, p_ + kBlockBytes, end_, enc_);
    const size_t bytes = static_cast<size_t>(stop - p_);
    // UTF-8 never needs more units than bytes; UTF-16 needs half.
    const size_t room = enc_ == Encoding::kUtf8 ? bytes : bytes / 2;
    if (room > cap_ || !buf_) {
        // Blocks run a line past kBlockBytes: room for a few long lines, so
        // that the buffer is taken once, not again for each longer block
        // (each fresh buffer is fresh pages, each a fault).
        cap_ = room + kBlockBytes / 4;
        buf_.reset(new char16_t[cap_]);
    }
    units = enc_ == Encoding::kUtf8 ? Utf8TextToUtf16(p_, bytes, buf_.get())
                                    : DecodeUtf16Text(p_, room, buf_.get());
    text = buf_.get();
    p_ = stop;
    return true;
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
    text.size = enc == Encoding::kUtf8 ? Utf8TextToUtf16(bytes, size, text.units.get())
                                       : DecodeUtf16Text(bytes, room, text.units.get());
    return true;
}

bool DecodeText(const char* bytes, size_t size, std::vector<char16_t>& text) {
    DecodedText d;
    if (!DecodeText(bytes, size, d)) return false;
    text.assign(d.units.get(), d.units.get() + d.size);
    return true;
}

}  // namespace qx
