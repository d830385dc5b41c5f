// The conversions' front: the fault seam, then the system's conversion of a
// key, or the library's own decoding of a value.
#include "platform/codepage.h"

#include "platform/fault.h"

namespace qx::platform {

bool AnsiText::Convert(const char16_t* source) {
    if (FaultHit(Fault::kConversion)) return false;
    return ConvertBySystem(source);
}

// One decoder for a value on both builds, the loader's: the system's UTF-8
// converter counts ill-formed bytes differently and merges a cut sequence
// with the terminator.
bool Utf8Decoded::Decode(const char* source, size_t bytes) {
    if (FaultHit(Fault::kConversion)) return false;
    // UTF-8 never takes more units than bytes: room for `bytes` and the
    // terminator lets the decoder run once, on its unchecked path.
    data_ = inline_;
    if (bytes + 1 > kInlineUnits) {
        heap_.reset(new char16_t[bytes + 1]);
        data_ = heap_.get();
    }
    size_ = Utf8ToUtf16(source, bytes, data_, bytes);
    data_[size_] = 0;
    return true;
}

}  // namespace qx::platform
