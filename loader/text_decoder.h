// Decoding a resource file's bytes into the text the loader reads: whole, or
// block by block into one reused buffer.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace qx {

enum class Encoding { kUtf8, kUtf16Le, kRefused };

// By the first bytes: EF BB BF is UTF-8, FE FF refused, anything else
// (FF FE included, and an empty file) UTF-16LE. `skip` is the BOM's length.
Encoding DetectEncoding(const char* bytes, size_t size, size_t& skip);

// Decodes the whole file once: CR LF becomes LF, the first U+001A ends the
// text. False for a refused encoding. Ill-formed UTF-8 becomes U+FFFD; an odd
// last byte of UTF-16 is dropped.
bool DecodeText(const char* bytes, size_t size, std::vector<char16_t>& text);

// The same into storage that is never zero-filled first: only the pages the
// text really uses are touched, which matters for a file of megabytes.
struct DecodedText {
    std::unique_ptr<char16_t[]> units;
    size_t size = 0;
};
bool DecodeText(const char* bytes, size_t size, DecodedText& text);

// Decodes a file's bytes block by block into one reused buffer, with the
// rules of DecodeText. Each block ends just after a line break (or at the
// end of the text), so no line spans two blocks and the lines come out as
// from the whole text; but the whole text is never held decoded at once,
// and the buffer stays in the cache.
class BlockDecoder {
public:
    // False for a refused encoding.
    bool Start(const char* bytes, size_t size);
    // The next block's text, changeable in place; false when none is left.
    bool Next(char16_t*& text, size_t& units);
    // Bytes of text (after the mark, before any U+001A) and how many of them
    // the blocks so far took.
    size_t text_bytes() const { return static_cast<size_t>(end_ - begin_); }
    size_t consumed_bytes() const { return static_cast<size_t>(p_ - begin_); }
    // After Start: the encoding, and the text's bytes (after the mark,
    // before any U+001A).
    Encoding encoding() const { return enc_; }
    const char* text_begin() const { return begin_; }
    const char* text_end() const { return end_; }

private:
    static constexpr size_t kBlockBytes = 32 * 1024;
    const char* begin_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    Encoding enc_ = Encoding::kUtf8;
    std::unique_ptr<char16_t[]> buf_;
    size_t cap_ = 0;  // units
};

}  // namespace qx
