// On POSIX the "ANSI code page" is UTF-8: the key's conversion is our own.
#include <new>

#include "platform/codepage.h"
#include "util/utf.h"
#include "util/wide.h"

namespace qx::platform {

bool AnsiText::ConvertBySystem(const char16_t* source) {
    const size_t n = WLen(source);
    const size_t need = Utf16ToUtf8(source, n, inline_, kInlineBytes) + 1;
    data_ = inline_;
    if (need > kInlineBytes) {
        heap_.reset(new char[need]);
        data_ = heap_.get();
        Utf16ToUtf8(source, n, data_, need);
    }
    data_[need - 1] = 0;
    return true;
}

}  // namespace qx::platform
