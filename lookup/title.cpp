#include "lookup/title.h"

#include <cstring>

namespace qx {

bool IsTitleKey(const char16_t* key) {
    return StrStr(key, kTitleMark) != nullptr;
}

bool TitleComposer(const StringTable& table, WView key_value, TitleText& title) {
    std::memset(title, 0, sizeof title);
    const WView product = *table.Find(kProductName);
    if (product.size() + key_value.size() > kTitleUnits - 1) return false;
    std::memcpy(title, product.data(), product.size() * sizeof(char16_t));
    std::memcpy(title + product.size(), key_value.data(), key_value.size() * sizeof(char16_t));
    return true;
}

}  // namespace qx
