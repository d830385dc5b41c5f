// The StringTable: from key to value, unique keys, matched code unit for code
// unit. Entries are only ever added, and a value once stored is never
// replaced, so pointers to values stay valid for the table's life.
//
// Nothing asks for the keys in order, so the index is a hash table: open
// addressing with linear probing over 16-byte slots that hold the key's
// place, its hash and its value's length. A probe touches text only when the
// stored hash matches. Keys and values live in an arena, each key followed by
// its value, both NUL-terminated, so one allocation serves a whole file.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "util/wide.h"

namespace qx {

// Bump allocator over chunks taken from the default heap. Nothing is given
// back before the arena dies, so nothing it handed out ever moves.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();
    // Chunks stay below the size the C runtime maps fresh from the system,
    // so a table built again reuses heap pages instead of faulting in new ones.
    static constexpr size_t kChunkBytes = 64 * 1024 - 64;

    // Room for `n` units of char16_t; throws std::bad_alloc.
    char16_t* Units(size_t n) {
        char16_t* p = Room(n);
        Take(n);
        return p;
    }
    // Room for `n` units at the arena's end, not yet taken: a later Room or
    // Units hands out the same place again. Throws std::bad_alloc.
    char16_t* Room(size_t n) {
        if (n > left_) NewChunkFor(n);
        return cur_;
    }
    // Takes the first `n` units of the last Room (n <= its size).
    void Take(size_t n) {
        cur_ += n;
        left_ -= n;
        used_ += n;
    }
    size_t units_used() const { return used_; }
    // The next chunk holds at least `bytes`: one chunk for a whole file.
    void ReserveNext(size_t bytes) { next_bytes_ = bytes; }
    size_t bytes_held() const { return held_; }

private:
    void NewChunk(size_t bytes);
    void NewChunkFor(size_t n);

    struct Chunk {
        void* block;
        size_t bytes;
    };
    std::vector<Chunk> chunks_;
    char16_t* cur_ = nullptr;
    size_t left_ = 0;  // units
    size_t held_ = 0;
    size_t used_ = 0;  // units handed out
    size_t next_bytes_ = 0;
};

// Readers never lock: entries are only added, each slot is published with
// its key pointer last (release), and a grown index is published whole
// (release) while the one it replaced stays readable until the table dies.
// So any number of threads may look up while one thread adds; adders must
// take turns (the caller's lock).
class StringTable {
public:
    // One entry to add: views into a caller's buffer.
    struct Entry {
        WView key;
        WView value;
    };

    static constexpr size_t kMaxUnits = 0xFFFF;

    StringTable() = default;
    ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // The stored value of `key` (NUL-terminated), or nothing.
    std::optional<WView> Find(WView key) const {
        const char16_t* stored;
        const Slot* s = Probe(index_.load(std::memory_order_acquire), key, Hash(key), stored);
        if (!stored) return std::nullopt;
        return WView(stored + key.size() + 1, s->value_len);
    }
    bool Contains(WView key) const { return Find(key).has_value(); }

    // Adds the entry unless the table holds its key (the first value stays);
    // an empty key, and a key or value longer than kMaxUnits (a loaded line
    // holds at most 2047 units), are passed over. True when it was added.
    // Throws std::bad_alloc, leaving the table's entries as they were.
    bool Add(WView key, WView value);
    // Add for each entry in order: an earlier one wins over a later one.
    void AddAll(const std::vector<Entry>& entries);

    // Add without a copy: the caller writes the key, then the value one unit
    // after it, into EntryRoom(n) (its NULs must fit in the n units) and
    // calls AddWritten with where the key starts in the room and both
    // lengths; the NULs are written there and the entry is added as Add
    // would. Nothing is visible, or kept, before that. EntryRoom throws
    // std::bad_alloc, AddWritten as Add.
    char16_t* EntryRoom(size_t units) { return arena_.Room(units); }
    bool AddWritten(char16_t* key, size_t key_len, size_t value_len);

    // The entries added so far came from the first `done` of `total` bytes
    // of a file: room for the rest of it is taken at once, in the index and
    // in one arena chunk, as the same proportion foretells.
    void ReserveFor(size_t done, size_t total);

    size_t size() const { return size_.load(std::memory_order_relaxed); }
    // Heap the table holds: its arena and its indexes (the adding thread's view).
    size_t bytes_held() const { return arena_.bytes_held() + index_bytes_; }

    // The hash of a key: the one function the index and its callers share.
    static uint32_t Hash(WView key);

private:
    struct Slot {
        std::atomic<const char16_t*> key;  // null: free; the value follows the key's NUL
        uint32_t hash;                     // these three are written before the key
        uint16_t key_len;
        uint16_t value_len;
    };
    struct Index {
        size_t capacity;  // a power of two
        Slot* slots;
        Index* replaced;  // kept readable until the table dies
    };

    // The slot of `key`, or the free slot where the probe ended (`stored`
    // then null); `index` may be null.
    static const Slot* Probe(const Index* index, WView key, uint32_t hash, const char16_t*& stored);
    void Rehash(size_t capacity);
    size_t capacity() const;

    Arena arena_;
    std::atomic<Index*> index_{nullptr};
    std::atomic<size_t> size_{0};
    size_t index_bytes_ = 0;
};

}  // namespace qx
