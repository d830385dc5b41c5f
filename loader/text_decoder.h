// Decoding a resource file's bytes into the text the loader reads.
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

}  // namespace qx
