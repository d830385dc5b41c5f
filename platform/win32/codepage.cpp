// The key's conversion to the thread's ANSI code page, through the system,
// retried once with the exact size on error 122. Values are decoded from
// UTF-8 by the library's own decoder (util/utf.cpp), as the loader decodes them.
#include <windows.h>

#include <new>

#include "platform/codepage.h"
#include "util/wide.h"

namespace qx::platform {

namespace {
constexpr UINT kThreadAnsi = 3;  // CP_THREAD_ACP
}

bool AnsiText::ConvertBySystem(const char16_t* source) {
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
    const size_t bytes = static_cast<size_t>(need);
    heap_.reset(new char[bytes]);
    data_ = heap_.get();
    return WideCharToMultiByte(kThreadAnsi, 0, src, n, data_, need, nullptr, nullptr) != 0;
}

}  // namespace qx::platform
