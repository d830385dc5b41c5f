// Conversions between UTF-16 and narrow text. "ANSI" is the calling thread's
// ANSI code page on Windows and UTF-8 on POSIX; values are always UTF-8.
// Texts up to kInlineBytes bytes / kInlineUnits units need no heap memory.
#pragma once
#include <cstddef>
#include <memory>

#include "util/utf.h"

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
    bool ConvertBySystem(const char16_t* source);  // posix/ and win32/codepage.cpp

    char inline_[kInlineBytes];
    std::unique_ptr<char[]> heap_;
    char* data_ = inline_;
};

// Decodes `bytes` bytes of UTF-8 at `source` (no NUL among them) into `out`,
// which has room for `bytes` units (UTF-8 never takes more), with the decoder
// Utf8Decoded uses; `units` is the number written, without a terminator.
// False only when the conversion fault seam fires.
bool DecodeUtf8(const char* source, size_t bytes, char16_t* out, size_t& units);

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

}  // namespace qx::platform
