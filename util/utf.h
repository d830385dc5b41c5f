// UTF-8 <-> UTF-16 by the library's own code, without any system service.
// Sizes count bytes for UTF-8 and 16-bit units for UTF-16, never a terminator.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

// Writes at most `capacity` units to `out` (no terminator) and gives the
// number of units the whole input needs. Each ill-formed sequence becomes one
// U+FFFD.
size_t Utf8ToUtf16(const char* in, size_t bytes, char16_t* out, size_t capacity);

// The same for a text file's bytes: CR LF becomes LF and the first U+001A
// ends the text. `out` must have room for `bytes` units; gives the units
// written.
size_t Utf8TextToUtf16(const char* in, size_t bytes, char16_t* out);

// UTF-16 to UTF-8; lone surrogates become U+FFFD. Gives the bytes needed.
size_t Utf16ToUtf8(const char16_t* in, size_t units, char* out, size_t capacity);

// Names the system hands over as bytes (POSIX file names and arguments)
// need not be UTF-8. Each byte of an ill-formed sequence becomes the lone
// surrogate U+DC80 + (byte - 0x80), so that the name comes back exactly when
// converted the other way; elsewhere the two act as the ones above. Gives the
// units (bytes) needed.
size_t SystemBytesToUtf16(const char* in, size_t bytes, char16_t* out, size_t capacity);
size_t Utf16ToSystemBytes(const char16_t* in, size_t units, char* out, size_t capacity);

// The bytes of the well-formed UTF-8 sequence at `s` (1 to 4; ASCII is 1),
// or 0 for a byte that starts none (`end` bounds the sequence).
size_t Utf8SequenceLength(const unsigned char* s, const unsigned char* end);

// The conversions into strings of their own, for callers that may allocate.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
std::u16string FromSystemBytes(std::string_view bytes);
std::string ToSystemBytes(std::u16string_view utf16);

// True for the three bytes EF BB BF that mark a text as UTF-8.
inline bool StartsWithUtf8Mark(const char* bytes, size_t size) {
    return size >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
           static_cast<unsigned char>(bytes[1]) == 0xBB &&
           static_cast<unsigned char>(bytes[2]) == 0xBF;
}
constexpr size_t kUtf8MarkBytes = 3;

}  // namespace qx
