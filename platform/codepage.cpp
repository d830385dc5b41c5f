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
bool DecodeUtf8(const char* source, size_t bytes, char16_t* out, size_t& units) {
    if (FaultHit(Fault::kConversion)) return false;
    // Room for `bytes` units lets the decoder run once, on its unchecked path.
    units = Utf8ToUtf16(source, bytes, out, bytes);
    return true;
}

bool Utf8Decoded::Decode(const char* source, size_t bytes) {
    data_ = inline_;
    if (bytes + 1 > kInlineUnits) {
        heap_.reset(new char16_t[bytes + 1]);
        data_ = heap_.get();
    }
    size_ = 0;
    const bool decoded = DecodeUtf8(source, bytes, data_, size_);
    data_[size_] = 0;
    return decoded;
}

}  // namespace qx::platform
