// Conversions through the system: the thread's ANSI code page for path and
// key, UTF-8 for values, each retried once with the exact size on error 122.
#include <windows.h>

#include <new>

#include "platform/codepage.h"
#include "platform/fault.h"
#include "platform/wide.h"

namespace qx::platform {

namespace {
constexpr UINT kThreadAnsi = 3;  // CP_THREAD_ACP
}

bool AnsiText::Convert(const char16_t* source) {
    if (FaultHit(Fault::kConversion)) return false;
    // ASCII reads the same in every ANSI code page: copied without a call
    // into the system, the common key costs no conversion at all.
    data_ = inline_;
    for (size_t i = 0; i < kInlineBytes && source[i] < 0x80; ++i)
        if (!(inline_[i] = static_cast<char>(source[i]))) return true;
    const wchar_t* src = reinterpret_cast<const wchar_t*>(source);
    const int n = lstrlenW(src) + 1;
    // The inline buffer first: most texts fit, and only a failure for want of
    // room costs the size query and a heap block.
    if (WideCharToMultiByte(kThreadAnsi, 0, src, n, data_, static_cast<int>(kInlineBytes), nullptr,
                            nullptr))
        return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    const int need = WideCharToMultiByte(kThreadAnsi, 0, src, n, nullptr, 0, nullptr, nullptr);
    if (need <= 0) return false;
    heap_.reset(new char[need]);
    data_ = heap_.get();
    return WideCharToMultiByte(kThreadAnsi, 0, src, n, data_, need, nullptr, nullptr) != 0;
}

bool Utf8Decoded::Decode(const char* source, size_t bytes) {
    if (FaultHit(Fault::kConversion)) return false;
    const int n = static_cast<int>(bytes) + 1;  // the source's NUL comes along
    data_ = inline_;
    wchar_t* out;
    size_t room = static_cast<size_t>(n);
    if (room > kInlineUnits) {
        heap_.reset(new char16_t[room]);
        data_ = heap_.get();
    }
    // ASCII, the usual value, decodes unit for unit without a system call.
    size_t ascii = 0;
    while (ascii < room && static_cast<unsigned char>(source[ascii]) < 0x80) {
        data_[ascii] = static_cast<char16_t>(source[ascii]);
        ++ascii;
    }
    if (ascii == room) {
        size_ = bytes;
        return true;
    }
    out = reinterpret_cast<wchar_t*>(data_);
    int got = MultiByteToWideChar(CP_UTF8, 0, source, n, out, static_cast<int>(room));
    if (!got) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
        const int need = MultiByteToWideChar(CP_UTF8, 0, source, n, nullptr, 0);
        if (need <= 0) return false;
        heap_.reset(new char16_t[need]);
        data_ = heap_.get();
        got = MultiByteToWideChar(CP_UTF8, 0, source, n, reinterpret_cast<wchar_t*>(data_), need);
        if (!got) return false;
    }
    size_ = static_cast<size_t>(got) - 1;
    return true;
}

}  // namespace qx::platform
