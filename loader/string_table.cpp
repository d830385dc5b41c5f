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

void Arena::NewChunkFor(size_t n) {
    size_t bytes = next_bytes_ > kChunkBytes ? next_bytes_ : kChunkBytes;
    if (bytes < n * sizeof(char16_t)) bytes = n * sizeof(char16_t);
    NewChunk(bytes);
    next_bytes_ = 0;
}

// Eight units a round in two independent lanes (a multiply and a fold each,
// so a key of 30 units waits on four multiplies, not eight), then four, then
// the rest; the last mix spreads every input bit over the low bits the index
// uses.
uint32_t StringTable::Hash(WView key) {
    const char16_t* p = key.data();
    size_t n = key.size();
    uint64_t a = 0x9E3779B97F4A7C15ULL ^ n;
    uint64_t b = 0xD6E8FEB86659FD93ULL;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w0, w1;
        std::memcpy(&w0, p, sizeof w0);
        std::memcpy(&w1, p + 4, sizeof w1);
        a = (a ^ w0) * 0xFF51AFD7ED558CCDULL;
        b = (b ^ w1) * 0xC2B2AE3D27D4EB4FULL;
        a ^= a >> 32;
        b ^= b >> 29;
    }
    if (n >= 4) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        a = (a ^ w) * 0xFF51AFD7ED558CCDULL;
        a ^= a >> 32;
        p += 4;
        n -= 4;
    }
    // The last one to three units: as the key's last four (overlapping
    // hashed ones) when it has four, so that no load waits on bytes
    // stored one by one.
    uint64_t w = 0;
    if (n && key.size() >= 4)
        std::memcpy(&w, p + n - 4, sizeof w);
    else
        for (size_t i = 0; i < n; ++i) w |= uint64_t{p[i]} << (16 * i);
    uint64_t h = (a ^ w ^ ((b << 31) | (b >> 33))) * 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBULL;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

const StringTable::Slot* StringTable::Probe(const Index* index, WView key, uint32_t hash,
                                            const char16_t*& stored) {
    stored = nullptr;
    if (!index) return nullptr;
    const size_t mask = index->capacity - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = index->slots[i];
        // The key first: the other fields are only read once it is seen.
        const char16_t* k = s.key.load(std::memory_order_acquire);
        if (!k) return &s;
        if (s.hash == hash && s.key_len == key.size() &&
            std::memcmp(k, key.data(), key.size() * sizeof(char16_t)) == 0) {
            stored = k;
            return &s;
        }
    }
}

StringTable::~StringTable() {
    for (Index* ix = index_.load(std::memory_order_relaxed); ix;) {
        Index* older = ix->replaced;
        platform::FreeLarge(ix->slots, ix->capacity * sizeof(Slot));
        delete ix;
        ix = older;
    }
}

size_t StringTable::capacity() const {
    const Index* ix = index_.load(std::memory_order_relaxed);
    return ix ? ix->capacity : 0;
}

// The stored hashes place every entry again without touching its text; the
// new index is complete before readers can see it.
void StringTable::Rehash(size_t capacity) {
    auto* slots = static_cast<Slot*>(platform::AllocateLarge(capacity * sizeof(Slot)));
    for (size_t i = 0; i < capacity; ++i) new (&slots[i]) Slot{{nullptr}, 0, 0, 0};
    Index* fresh;
    try {
        fresh = new Index{capacity, slots, nullptr};
    } catch (...) {
        platform::FreeLarge(slots, capacity * sizeof(Slot));
        throw;
    }
    Index* old = index_.load(std::memory_order_relaxed);
    const size_t mask = capacity - 1;
    for (size_t i = 0; old && i < old->capacity; ++i) {
        const Slot& s = old->slots[i];
        const char16_t* k = s.key.load(std::memory_order_relaxed);
        if (!k) continue;
        size_t j = s.hash & mask;
        while (slots[j].key.load(std::memory_order_relaxed)) j = (j + 1) & mask;
        slots[j].hash = s.hash;
        slots[j].key_len = s.key_len;
        slots[j].value_len = s.value_len;
        slots[j].key.store(k, std::memory_order_relaxed);
    }
    fresh->replaced = old;
    index_.store(fresh, std::memory_order_release);
    index_bytes_ += capacity * sizeof(Slot);
}

bool StringTable::Add(WView key, WView value) {
    if (key.empty() || key.size() > kMaxUnits || value.size() > kMaxUnits) return false;
    char16_t* k = EntryRoom(key.size() + value.size() + 2);
    std::memcpy(k, key.data(), key.size() * sizeof(char16_t));
    // A line without a second "=" has a value with no storage: memcpy takes no null.
    if (!value.empty())
        std::memcpy(k + key.size() + 1, value.data(), value.size() * sizeof(char16_t));
    return AddWritten(k, key.size(), value.size());
}

bool StringTable::AddWritten(char16_t* k, size_t key_len, size_t value_len) {
    if (key_len == 0 || key_len > kMaxUnits || value_len > kMaxUnits) return false;
    const WView key(k, key_len);
    const uint32_t hash = Hash(key);
    const char16_t* stored;
    const Slot* free = Probe(index_.load(std::memory_order_relaxed), key, hash, stored);
    if (stored) return false;
    // At most 70 % of the slots in use, so that a probe for an absent key
    // stays short.
    const size_t cap = capacity();
    if ((size() + 1) * 10 > cap * 7) {
        Rehash(cap ? cap * 2 : 16);
        // The index was replaced: the key's free slot is another one.
        free = Probe(index_.load(std::memory_order_relaxed), key, hash, stored);
    }
    k[key_len] = 0;
    k[key_len + 1 + value_len] = 0;
    // The room is the arena's end until taken: up to the value's NUL.
    arena_.Take(static_cast<size_t>(k - arena_.Room(0)) + key_len + value_len + 2);
    // Its fields first, the key last: a reader that sees the key sees them.
    auto& s = const_cast<Slot&>(*free);
    s.hash = hash;
    s.key_len = static_cast<uint16_t>(key_len);
    s.value_len = static_cast<uint16_t>(value_len);
    s.key.store(k, std::memory_order_release);
    size_.store(size() + 1, std::memory_order_relaxed);
    return true;
}

void StringTable::AddAll(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) Add(e.key, e.value);
}

void StringTable::ReserveFor(size_t done, size_t total) {
    if (done == 0 || total <= done || size() == 0) return;
    const double scale = static_cast<double>(total) / static_cast<double>(done);
    const size_t entries = static_cast<size_t>(static_cast<double>(size()) * scale) + 16;
    size_t cap = capacity();
    while (entries * 10 > cap * 7) cap *= 2;
    if (cap != capacity()) Rehash(cap);
    // A little over the foretold units, so that a file a bit denser at its
    // end does not need a second chunk.
    const double rest = static_cast<double>(arena_.units_used()) * (scale - 1.0) * 1.02;
    arena_.ReserveNext((static_cast<size_t>(rest) + 1024) * sizeof(char16_t));
}

}  // namespace qx
