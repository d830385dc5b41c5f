#include "match/all_language_cache.h"

namespace qx {

AllLanguageCache::Values& AllLanguageCache::Slot(WView key) {
    auto it = map_.find(key);
    if (it == map_.end()) it = map_.emplace(std::u16string(key), Values{}).first;
    return it->second;
}

}  // namespace qx
