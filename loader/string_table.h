// The StringTable: from key to value, unique keys, matched code unit for code
// unit. Entries are only ever added, and a value once stored is never
// replaced, so pointers to values stay valid for the table's life.
//
// Nothing asks for the keys in order, so the index is the append-only hash
// index of blocks/ (its slot's spare 16 bits hold the value's length). Keys
// and values live in an arena, each key followed by its value, both
// NUL-terminated, so one allocation serves a whole file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "blocks/arena.h"
#include "blocks/hash_index.h"
#include "blocks/key_hash.h"
#include "platform/threads.h"
#include "util/wide.h"

namespace qx {

// Readers never lock (see HashIndex): any number of threads may look up
// while one thread adds. Adders take turns under the table's own lock, which
// a Writer holds.
class StringTable {
public:
    // One entry to add: views into a caller's buffer.
    struct Entry {
        WView key;
        WView value;
    };

    static constexpr size_t kMaxUnits = HashIndex::kMaxKeyUnits;

    StringTable() = default;
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // The turn of one adder: what every function that adds requires. The
    // platform's exclusive hold, named for the table so callers need not
    // reach its lock.
    class QXRES_SCOPED_CAPABILITY Writer : public platform::ExclusiveLock {
    public:
        explicit Writer(StringTable& table) QXRES_ACQUIRE(table.writers_)
            : ExclusiveLock(table.writers_) {}
        ~Writer() QXRES_RELEASE() = default;
    };
    platform::RwLock& writers() QXRES_RETURN_CAPABILITY(writers_) { return writers_; }

    // The stored value of `key` (NUL-terminated), or nothing.
    std::optional<WView> Find(WView key) const {
        const HashIndex::Found f = index_.Find(key, KeyHash(key));
        if (!f.slot) return std::nullopt;
        return WView(f.key + key.size() + 1, f.slot->extra);
    }
    bool Contains(WView key) const { return Find(key).has_value(); }

    // Adds the entry unless the table holds its key (the first value stays);
    // an empty key, and a key or value longer than kMaxUnits (a loaded line
    // holds at most 2047 units), are passed over. True when it was added.
    // Throws std::bad_alloc, leaving the table's entries as they were.
    bool Add(WView key, WView value) QXRES_REQUIRES(writers_);
    // Add for each entry in order: an earlier one wins over a later one.
    void AddAll(const std::vector<Entry>& entries) QXRES_REQUIRES(writers_);

    // Add without a copy: the caller writes the key, then the value one unit
    // after it, into EntryRoom(n) (its NULs must fit in the n units) and
    // calls AddWritten with where the key starts in the room and both
    // lengths; the NULs are written there and the entry is added as Add
    // would. Nothing is visible, or kept, before that. EntryRoom throws
    // std::bad_alloc, AddWritten as Add.
    char16_t* EntryRoom(size_t units) QXRES_REQUIRES(writers_) { return arena_.Room(units); }
    bool AddWritten(char16_t* key, size_t key_len, size_t value_len) QXRES_REQUIRES(writers_);

    // AddWritten in two halves, so that a loader can ask for an entry's slot
    // of the index while it decodes the next line: Stage takes the entry's
    // room (its NULs written) and asks the memory for the slot where its
    // probe starts; Commit adds it as AddWritten would. Entries are added in
    // the order of their Commit, which comes before any other add. `next`
    // is the entry staged after it, if any (else an empty Staged), with
    // nothing taken since: the room of an entry not added (a key the table
    // holds) is given back, `next` moved down into it, so that the arena
    // ends as AddWritten leaves it. Nothing is visible before Commit; Commit
    // throws as Add.
    struct Staged {
        char16_t* key = nullptr;  // null: nothing to add
        size_t key_len = 0;
        size_t value_len = 0;
        uint32_t hash = 0;
        char16_t* room = nullptr;  // where the units it took start
        size_t taken = 0;
    };
    Staged Stage(char16_t* key, size_t key_len, size_t value_len) QXRES_REQUIRES(writers_);
    bool Commit(const Staged& entry, Staged& next) QXRES_REQUIRES(writers_);

    // The entries added so far came from the first `done` of `total` bytes
    // of a file: room for the rest of it is taken at once, in the index and
    // in one arena chunk, as the same proportion foretells.
    void ReserveFor(size_t done, size_t total) QXRES_REQUIRES(writers_);

    size_t size() const { return index_.size(); }
    // Heap the table holds: its arena and its indexes (with no adder meanwhile).
    size_t bytes_held() const QXRES_NO_THREAD_SAFETY_ANALYSIS {
        return arena_.bytes_held() + index_.bytes_held();
    }

private:
    platform::RwLock writers_;
    Arena arena_ QXRES_GUARDED_BY(writers_);
    HashIndex index_;  // read without the lock, changed only under it
};

}  // namespace qx
