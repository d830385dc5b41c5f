#include "match/all_language_cache.h"

#include "loader/string_table.h"

namespace qx {

void AllLanguageCache::Values::Set(int32_t language, WView value) {
    if (Has(language)) return;
    // One allocation for all nine, as long as they are of a length.
    if (all_.empty()) all_.reserve(kLanguages * (value.size() + 1) + 16);
    slots_[language - 1] = {static_cast<uint32_t>(all_.size()),
                            static_cast<uint32_t>(value.size())};
    all_.append(value).push_back(u'\0');
    present_ |= static_cast<uint16_t>(1u << (language - 1));
}

AllLanguageCache::~AllLanguageCache() {
    delete index_.load(std::memory_order_relaxed);
}

AllLanguageCache::Entry* AllLanguageCache::Lookup(WView key, uint32_t hash) const {
    const Index* index = index_.load(std::memory_order_acquire);
    if (!index) return nullptr;
    const size_t mask = index->capacity - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Entry* e = index->slots[i].load(std::memory_order_acquire);
        if (!e) return nullptr;
        if (e->hash == hash && WView(e->key) == key) return e;
    }
}

const AllLanguageCache::Values* AllLanguageCache::Find(WView key) const {
    const Entry* e = Lookup(key, StringTable::Hash(key));
    return e ? e->values.load(std::memory_order_acquire) : nullptr;
}

// Every entry placed again by its stored hash; the new index is complete
// before readers can see it.
void AllLanguageCache::Rehash(size_t capacity) {
    auto fresh = std::make_unique<Index>();
    fresh->capacity = capacity;
    fresh->slots.reset(new std::atomic<Entry*>[capacity]);
    for (size_t i = 0; i < capacity; ++i) fresh->slots[i].store(nullptr, std::memory_order_relaxed);
    const size_t mask = capacity - 1;
    for (const auto& e : entries_) {
        size_t i = e->hash & mask;
        while (fresh->slots[i].load(std::memory_order_relaxed)) i = (i + 1) & mask;
        fresh->slots[i].store(e.get(), std::memory_order_relaxed);
    }
    fresh->replaced.reset(index_.load(std::memory_order_relaxed));
    index_.store(fresh.release(), std::memory_order_release);
}

void AllLanguageCache::Publish(WView key, const Values& read) {
    const uint32_t hash = StringTable::Hash(key);
    Entry* e = Lookup(key, hash);
    const Values* before = e ? e->values.load(std::memory_order_relaxed) : nullptr;
    // Nothing new: nothing to publish (so a key never has more than nine sets).
    if ((read.present() & ~(before ? before->present() : 0)) == 0) return;
    auto merged = std::make_unique<Values>();
    for (int32_t lang = kFirstLanguage; lang <= kLastLanguage; ++lang) {
        if (before && before->Has(lang))
            merged->Set(lang, before->Get(lang));
        else if (read.Has(lang))
            merged->Set(lang, read.Get(lang));
    }
    if (!e) {
        auto fresh = std::make_unique<Entry>();
        fresh->key.assign(key);
        fresh->hash = hash;
        entries_.reserve(entries_.size() + 1);
        const Index* index = index_.load(std::memory_order_relaxed);
        const size_t capacity = index ? index->capacity : 0;
        // At most 70 % of the slots in use, as in the StringTable.
        if ((entries_.size() + 1) * 10 > capacity * 7) Rehash(capacity ? capacity * 2 : 16);
        e = fresh.get();
        e->sets.reserve(kLanguages);
        entries_.push_back(std::move(fresh));
        const Index* now = index_.load(std::memory_order_relaxed);
        const size_t mask = now->capacity - 1;
        size_t i = hash & mask;
        while (now->slots[i].load(std::memory_order_relaxed)) i = (i + 1) & mask;
        e->values.store(merged.get(), std::memory_order_relaxed);
        e->sets.push_back(std::move(merged));
        now->slots[i].store(e, std::memory_order_release);
    } else {
        e->sets.reserve(e->sets.size() + 1);
        const Values* published = merged.get();
        e->sets.push_back(std::move(merged));
        e->values.store(published, std::memory_order_release);
    }
    keys_.store(entries_.size(), std::memory_order_relaxed);
}

}  // namespace qx
