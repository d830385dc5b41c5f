// Conversions between UTF-16 and narrow text. "ANSI" is the calling thread's
// ANSI code page on Windows and UTF-8 on POSIX; values are always UTF-8.
// Texts up to kInlineBytes bytes / kInlineUnits units need no heap memory.
#pragma once
#include <cstddef>
#include <memory>

namespace qx::platform {

// A NUL-terminated wide string converted to the ANSI code page.
class AnsiText {
public:
    static constexpr size_t kInlineBytes = 128;
    // Converts `source` with its terminator; false when the system's
    // conversion failed. Throws std::bad_alloc when memory cannot be had: a
    // failure the caller must not take for a result it may keep.
    bool Convert(const char16_t* source);
    const char* c_str() const { return data_; }

private:
    char inline_[kInlineBytes];
    std::unique_ptr<char[]> heap_;
    char* data_ = inline_;
};

// UTF-8 bytes decoded to a NUL-terminated wide string by the library's own
// decoder on every build, so a value reads alike through the loader and the
// direct reads. Each ill-formed sequence becomes one U+FFFD; it is no failure.
class Utf8Decoded {
public:
    static constexpr size_t kInlineUnits = 128;
    // Decodes `bytes` bytes of `source` (no NUL among them) and terminates;
    // false only when the conversion fault seam fires; std::bad_alloc as for
    // AnsiText::Convert.
    bool Decode(const char* source, size_t bytes);
    const char16_t* c_str() const { return data_; }
    size_t size() const { return size_; }  // units, without the terminator

private:
    char16_t inline_[kInlineUnits];
    std::unique_ptr<char16_t[]> heap_;
    char16_t* data_ = inline_;
    size_t size_ = 0;
};

// Portable UTF-8 to UTF-16 decoding used where no system service is asked:
// writes at most `capacity` units to `out` (no terminator) and gives the
// number of units the whole input needs. Ill-formed bytes become U+FFFD.
size_t Utf8ToUtf16(const char* in, size_t bytes, char16_t* out, size_t capacity);

// The same for a text file's bytes: CR LF becomes LF and the first U+001A
// ends the text. `out` must have room for `bytes` units; gives the units
// written.
size_t Utf8TextToUtf16(const char* in, size_t bytes, char16_t* out);

// UTF-16 to UTF-8; lone surrogates become U+FFFD. Gives the bytes needed.
size_t Utf16ToUtf8(const char16_t* in, size_t units, char* out, size_t capacity);

}  // namespace qx::platform
