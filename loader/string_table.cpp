#include "loader/string_table.h"

#include <cstring>
#include <new>

#include "platform/large_block.h"

namespace qx {

Arena::~Arena() {
    for (const Chunk& c : chunks_) platform::FreeLarge(c.block, c.bytes);
}

void Arena::NewChunk(size_t bytes) {
    chunks_.reserve(chunks_.size() + 1);
    void* c = platform::AllocateLarge(bytes);
    chunks_.push_back({c, bytes});
    cur_ = static_cast<char16_t*>(c);
    left_ = bytes / sizeof(char16_t);
    held_ += bytes;
}

char16_t* Arena::Units(size_t n) {
    if (n > left_) {
        size_t bytes = next_bytes_ > kChunkBytes ? next_bytes_ : kChunkBytes;
        if (bytes < n * sizeof(char16_t)) bytes = n * sizeof(char16_t);
        NewChunk(bytes);
        next_bytes_ = 0;
    }
    char16_t* p = cur_;
    cur_ += n;
    left_ -= n;
    used_ += n;
    return p;
}

const StringTable::Slot StringTable::kNoSlot = {nullptr, 0, 0, 0};

// Four units at a time through a multiply and a fold; the last mix spreads
// every input bit over the low bits the index uses.
uint32_t StringTable::Hash(WView key) {
    const char16_t* p = key.data();
    size_t n = key.size();
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    for (; n >= 4; p += 4, n -= 4) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    if (n) std::memcpy(&w, p, n * sizeof(char16_t));
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBULL;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

const StringTable::Slot* StringTable::Probe(WView key, uint32_t hash) const {
    if (capacity_ == 0) return &kNoSlot;
    const size_t mask = capacity_ - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.key) return &s;
        if (s.hash == hash && s.key_len == key.size() &&
            std::memcmp(s.key, key.data(), key.size() * sizeof(char16_t)) == 0)
            return &s;
    }
}

// The stored hashes place every entry again without touching its text.
void StringTable::FreeSlots::operator()(Slot* s) const noexcept {
    platform::FreeLarge(s, capacity * sizeof(Slot));
}

void StringTable::Rehash(size_t capacity) {
    // Zeroed: a null key marks a free slot.
    auto* fresh = static_cast<Slot*>(platform::AllocateLarge(capacity * sizeof(Slot)));
    std::memset(static_cast<void*>(fresh), 0, capacity * sizeof(Slot));
    std::unique_ptr<Slot[], FreeSlots> slots(fresh, FreeSlots{capacity});
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < capacity_; ++i) {
        const Slot& s = slots_[i];
        if (!s.key) continue;
        size_t j = s.hash & mask;
        while (slots[j].key) j = (j + 1) & mask;
        slots[j] = s;
    }
    slots_ = std::move(slots);
    capacity_ = capacity;
}

bool StringTable::Add(WView key, WView value) {
    if (key.empty() || key.size() > kMaxUnits || value.size() > kMaxUnits) return false;
    const uint32_t hash = Hash(key);
    if (Probe(key, hash)->key) return false;
    // At most 70 % of the slots in use, so that a probe for an absent key
    // stays short.
    if ((size_ + 1) * 10 > capacity_ * 7) Rehash(capacity_ ? capacity_ * 2 : 16);
    char16_t* k = arena_.Units(key.size() + value.size() + 2);
    std::memcpy(k, key.data(), key.size() * sizeof(char16_t));
    k[key.size()] = 0;
    char16_t* v = k + key.size() + 1;
    // A line without a second "=" has a value with no storage: memcpy takes no null.
    if (!value.empty()) std::memcpy(v, value.data(), value.size() * sizeof(char16_t));
    v[value.size()] = 0;
    // The slot is found again: Grow may have moved the index.
    Slot& s = const_cast<Slot&>(*Probe(key, hash));
    s = Slot{k, hash, static_cast<uint16_t>(key.size()), static_cast<uint16_t>(value.size())};
    ++size_;
    return true;
}

void StringTable::AddAll(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) Add(e.key, e.value);
}

void StringTable::ReserveFor(size_t done, size_t total) {
    if (done == 0 || total <= done || size_ == 0) return;
    const double scale = static_cast<double>(total) / static_cast<double>(done);
    const size_t entries = static_cast<size_t>(static_cast<double>(size_) * scale) + 16;
    size_t capacity = capacity_;
    while (entries * 10 > capacity * 7) capacity *= 2;
    if (capacity != capacity_) Rehash(capacity);
    // A little over the foretold units, so that a file a bit denser at its
    // end does not need a second chunk.
    const double rest = static_cast<double>(arena_.units_used()) * (scale - 1.0) * 1.02;
    arena_.ReserveNext((static_cast<size_t>(rest) + 1024) * sizeof(char16_t));
}

}  // namespace qx
