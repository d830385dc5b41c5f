// Answers from the StringTable, and the composed titles.
#include <cstring>

#include "api/controller.h"

namespace qx {

bool ResourceController::TitleComposer(WView key_value) {
    std::memset(TitleBuffer, 0, sizeof TitleBuffer);
    const WView product = *Table.Find(kProductName);
    if (product.size() + key_value.size() > kTitleUnits - 1) return false;
    std::memcpy(TitleBuffer, product.data(), product.size() * sizeof(char16_t));
    std::memcpy(TitleBuffer + product.size(), key_value.data(),
                key_value.size() * sizeof(char16_t));
    return true;
}

int32_t ResourceController::GetResource(const char16_t* key, char16_t* buffer, uint32_t count) {
    if (!key) return kNullArgument;
    const std::optional<WView> value = Table.Find(WView(key));
    if (!value) return kKeyNotFound;
    // The first size test is made against the key's own value, also for titles.
    if (count < value->size()) return kBufferTooSmall;
    if (!buffer) return kNullArgument;
    std::memset(buffer, 0, size_t{count} * sizeof(char16_t));

    if (IsTitleKey(key)) {
        if (!Table.Contains(kProductName)) return kKeyNotFound;
        if (!TitleComposer(*value)) return kBufferTooSmall;
        const size_t title = WLen(TitleBuffer);
        if (title + 1 > count) return kBufferTooSmall;
        std::memcpy(buffer, TitleBuffer, (title + 1) * sizeof(char16_t));
        return kOk;
    }
    // A plain value goes into the first count - 1 units: the last one stays 0.
    if (count < 2 || value->size() > count - 2) return kBufferTooSmall;
    std::memcpy(buffer, value->data(), (value->size() + 1) * sizeof(char16_t));
    return kOk;
}

const char16_t* ResourceController::LookupByKey(const char16_t* key, bool key_when_absent) {
    if (!key) return nullptr;
    const std::optional<WView> value = Table.Find(WView(key));
    if (!value) return key_when_absent ? key : nullptr;
    if (IsTitleKey(key) && Table.Contains(kProductName)) {
        TitleComposer(*value);  // a title that does not fit leaves the buffer empty
        return TitleBuffer;
    }
    return value->data();
}

const char16_t* ResourceController::GetResourceByKey(const char16_t* key) {
    return LookupByKey(key, true);
}

const char16_t* ResourceController::GetResourceByKeyEX(const char16_t* key) {
    return LookupByKey(key, false);
}

}  // namespace qx
