#include "blocks/hash_index.h"

#include <new>

#include "platform/large_block.h"
#include "util/scan.h"

namespace qx {

namespace {
constexpr size_t kFirstCapacity = 16;
// At most 70 % of the slots in use, so that a probe for an absent key stays short.
bool Crowded(size_t keys, size_t capacity) {
    return keys * 10 > capacity * 7;
}
}  // namespace

HashIndex::~HashIndex() {
    for (Table* t = table_.load(std::memory_order_relaxed); t;) {
        Table* older = t->replaced;
        platform::FreeLarge(t->slots, t->capacity * sizeof(Slot));
        delete t;
        t = older;
    }
}

void HashIndex::Prefetch(uint32_t hash) const {
    const Table* t = table_.load(std::memory_order_acquire);
    if (t) qx::Prefetch(&t->slots[hash & (t->capacity - 1)]);
}

size_t HashIndex::capacity() const {
    const Table* t = table_.load(std::memory_order_relaxed);
    return t ? t->capacity : 0;
}

// The stored hashes place every key again without touching its text; the
// new table is complete before readers can see it.
void HashIndex::Rehash(size_t capacity) {
    auto* slots = static_cast<Slot*>(platform::AllocateLarge(capacity * sizeof(Slot)));
    for (size_t i = 0; i < capacity; ++i) new (&slots[i]) Slot{{nullptr}, 0, 0, 0};
    Table* fresh;
    try {
        fresh = new Table{capacity, slots, nullptr};
    } catch (...) {
        platform::FreeLarge(slots, capacity * sizeof(Slot));
        throw;
    }
    Table* old = table_.load(std::memory_order_relaxed);
    const size_t mask = capacity - 1;
    for (size_t i = 0; old && i < old->capacity; ++i) {
        const Slot& s = old->slots[i];
        const char16_t* k = s.key.load(std::memory_order_relaxed);
        if (!k) continue;
        size_t j = s.hash & mask;
        while (slots[j].key.load(std::memory_order_relaxed)) j = (j + 1) & mask;
        slots[j].hash = s.hash;
        slots[j].key_len = s.key_len;
        slots[j].extra = s.extra;
        slots[j].key.store(k, std::memory_order_relaxed);
    }
    fresh->replaced = old;
    table_.store(fresh, std::memory_order_release);
    bytes_ += capacity * sizeof(Slot);
}

HashIndex::Slot* HashIndex::Place(WView key, uint32_t hash) {
    for (;;) {
        const Table* t = table_.load(std::memory_order_relaxed);
        if (t) {
            const size_t mask = t->capacity - 1;
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                Slot& s = t->slots[i];
                const char16_t* k = s.key.load(std::memory_order_relaxed);
                if (!k) {
                    if (!Crowded(size() + 1, t->capacity)) return &s;
                    break;  // the key's free slot is another one once grown
                }
                if (s.hash == hash && s.key_len == key.size() &&
                    std::memcmp(k, key.data(), key.size() * sizeof(char16_t)) == 0)
                    return nullptr;
            }
        }
        const size_t cap = capacity();
        Rehash(cap ? cap * 2 : kFirstCapacity);
    }
}

void HashIndex::Publish(Slot* slot, uint32_t hash, size_t key_len, uint16_t extra,
                        const char16_t* stored) {
    // Its fields first, the key last: a reader that sees the key sees them.
    slot->hash = hash;
    slot->key_len = static_cast<uint16_t>(key_len);
    slot->extra = extra;
    slot->key.store(stored, std::memory_order_release);
    size_.store(size() + 1, std::memory_order_relaxed);
}

void HashIndex::Reserve(size_t keys) {
    size_t cap = capacity() ? capacity() : kFirstCapacity;
    while (Crowded(keys, cap)) cap *= 2;
    if (cap != capacity()) Rehash(cap);
}

}  // namespace qx
