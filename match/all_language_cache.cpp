#include "match/all_language_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace qx {

namespace {
constexpr size_t kLargestChunk = 4 * 1024 * 1024;
}  // namespace

void AllLanguageCache::Read::Set(int32_t language, WView value) {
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

void AllLanguageCache::Prefetch(uint32_t hash) const {
    const Index* index = index_.load(std::memory_order_acquire);
    if (index) qx::Prefetch(&index->slots[hash & (index->capacity - 1)]);
}

// Every key placed again by its stored hash; the new index is complete
// before readers can see it.
void AllLanguageCache::Rehash(size_t capacity) {
    auto fresh = std::make_unique<Index>();
    fresh->capacity = capacity;
    fresh->slots.reset(new IndexSlot[capacity]);
    for (size_t i = 0; i < capacity; ++i) {
        fresh->slots[i].values.store(nullptr, std::memory_order_relaxed);
        fresh->slots[i].hash = 0;
    }
    Index* old = index_.load(std::memory_order_relaxed);
    const size_t mask = capacity - 1;
    for (size_t n = 0; old && n < old->capacity; ++n) {
        const Values* v = old->slots[n].values.load(std::memory_order_relaxed);
        if (!v) continue;
        size_t i = old->slots[n].hash & mask;
        while (fresh->slots[i].values.load(std::memory_order_relaxed)) i = (i + 1) & mask;
        fresh->slots[i].hash = old->slots[n].hash;
        fresh->slots[i].values.store(v, std::memory_order_relaxed);
    }
    fresh->replaced.reset(old);
    index_.store(fresh.release(), std::memory_order_release);
}

void AllLanguageCache::Publish(WView key, const Read& read) {
    const uint32_t hash = StringTable::Hash(key);
    IndexSlot* slot = Probe(index_.load(std::memory_order_relaxed), key, hash, [] {});
    const Values* before = slot ? slot->values.load(std::memory_order_relaxed) : nullptr;
    // Nothing new: nothing to publish (so a key never has more than nine blocks).
    const uint16_t had = before ? before->present() : 0;
    if ((read.present() & ~had) == 0) return;

    // The block: the key, the values' unit sets, then each language's value,
    // from before or read.
    const size_t values_at = Values::SetsAt(key.size()) + 4 * kLanguages;
    size_t units = values_at;
    for (int32_t lang = kFirstLanguage; lang <= kLastLanguage; ++lang) {
        if (before && before->Has(lang))
            units += before->Get(lang).size() + 1;
        else if (read.Has(lang))
            units += read.Get(lang).size() + 1;
    }
    // Chunks grow with the cache, to a size the system backs with large pages.
    blocks_.ReserveNext(std::min(blocks_.bytes_held(), kLargestChunk));
    constexpr size_t kAlign = 8;  // the unit sets are read as 64-bit words
    static_assert(sizeof(Values) % kAlign == 0 && alignof(Values) <= kAlign, "block layout");
    char16_t* room = blocks_.Units(sizeof(Values) / sizeof(char16_t) + units + kAlign / 2);
    const uintptr_t at_byte = reinterpret_cast<uintptr_t>(room);
    const uintptr_t aligned = (at_byte + kAlign - 1) & ~uintptr_t{kAlign - 1};
    Values* block = new (reinterpret_cast<void*>(aligned)) Values();
    auto* out = const_cast<char16_t*>(block->units());
    std::memset(out, 0, values_at * sizeof(char16_t));
    size_t at = 0;
    auto put = [&](WView text) {
        std::memcpy(out + at, text.data(), text.size() * sizeof(char16_t));
        out[at + text.size()] = 0;
        at += text.size() + 1;
    };
    block->key_len_ = static_cast<uint32_t>(key.size());
    put(key);
    at = values_at;
    for (int32_t lang = kFirstLanguage; lang <= kLastLanguage; ++lang) {
        const bool old = before && before->Has(lang);
        if (!old && !read.Has(lang)) continue;
        const WView v = old ? before->Get(lang) : read.Get(lang);
        block->slots_[lang - 1] = {static_cast<uint32_t>(at), static_cast<uint32_t>(v.size())};
        const uint64_t set = UnitSet(v);
        std::memcpy(out + Values::SetsAt(key.size()) + 4 * (lang - 1), &set, sizeof set);
        put(v);
        block->present_ |= static_cast<uint16_t>(1u << (lang - 1));
    }

    if (!before) {
        // A new key: at most 70 % of the slots in use, as in the StringTable.
        const Index* index = index_.load(std::memory_order_relaxed);
        const size_t capacity = index ? index->capacity : 0;
        const size_t keys = keys_.load(std::memory_order_relaxed);
        if ((keys + 1) * 10 > capacity * 7) Rehash(capacity ? capacity * 2 : 16);
        slot = Probe(index_.load(std::memory_order_relaxed), key, hash, [] {});
        slot->hash = hash;
        keys_.store(keys + 1, std::memory_order_relaxed);
    }
    slot->values.store(block, std::memory_order_release);
}

}  // namespace qx
