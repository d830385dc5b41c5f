#include "match/all_language_cache.h"

#include <memory>

namespace qx {

const uint32_t* AllLanguageCache::Probe(WView key, uint32_t hash) const {
    if (capacity_ == 0) return nullptr;
    const size_t mask = capacity_ - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t at = slots_[i];
        if (!at) return &slots_[i];
        const Entry& e = entries_[at - 1];
        if (e.hash == hash && WView(e.key) == key) return &slots_[i];
    }
}

void AllLanguageCache::Rehash(size_t capacity) {
    std::unique_ptr<uint32_t[]> slots(new uint32_t[capacity]());
    const size_t mask = capacity - 1;
    for (size_t n = 0; n < entries_.size(); ++n) {
        size_t i = entries_[n].hash & mask;
        while (slots[i]) i = (i + 1) & mask;
        slots[i] = static_cast<uint32_t>(n + 1);
    }
    slots_ = std::move(slots);
    capacity_ = capacity;
}

AllLanguageCache::Values& AllLanguageCache::Slot(WView key) {
    const uint32_t hash = StringTable::Hash(key);
    if (const uint32_t* at = Probe(key, hash); at && *at) return entries_[*at - 1].values;
    // At most 70 % of the slots in use, as in the StringTable.
    if ((entries_.size() + 1) * 10 > capacity_ * 7) Rehash(capacity_ ? capacity_ * 2 : 16);
    entries_.push_back(Entry{std::u16string(key), hash, Values{}});
    // The probe ends on the free slot the key belongs in.
    *const_cast<uint32_t*>(Probe(key, hash)) = static_cast<uint32_t>(entries_.size());
    return entries_.back().values;
}

}  // namespace qx
