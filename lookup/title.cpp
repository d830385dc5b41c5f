#include "lookup/title.h"

#include <cstring>

#include "util/scan.h"

namespace qx {

bool IsTitleKey(const char16_t* key) {
    // The mark's first unit is looked for eight units at a time; the rest
    // only where it stands.
    const WView mark = kTitleMark;
    WView rest(key, WLen(key));
    while (rest.size() >= mark.size()) {
        const char16_t* t = FindUnit(rest.data(), rest.size() - mark.size() + 1, mark[0]);
        if (!t) return false;
        if (EqualUnits(t + 1, mark.data() + 1, mark.size() - 1)) return true;
        rest.remove_prefix(static_cast<size_t>(t + 1 - rest.data()));
    }
    return false;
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
