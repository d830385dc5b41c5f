#include "loader/string_table.h"

#include <cstring>

namespace qx {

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
    const uint32_t hash = KeyHash(key);
    HashIndex::Slot* free = index_.Place(key, hash);
    if (!free) return false;
    k[key_len] = 0;
    k[key_len + 1 + value_len] = 0;
    // The room is the arena's end until taken: up to the value's NUL.
    arena_.Take(static_cast<size_t>(k - arena_.Room(0)) + key_len + value_len + 2);
    index_.Publish(free, hash, key_len, static_cast<uint16_t>(value_len), k);
    return true;
}

StringTable::Staged StringTable::Stage(char16_t* k, size_t key_len, size_t value_len) {
    if (key_len == 0 || key_len > kMaxUnits || value_len > kMaxUnits) return {};
    const uint32_t hash = KeyHash(WView(k, key_len));
    index_.Prefetch(hash);
    k[key_len] = 0;
    k[key_len + 1 + value_len] = 0;
    char16_t* room = arena_.Room(0);
    const size_t taken = static_cast<size_t>(k - room) + key_len + value_len + 2;
    arena_.Take(taken);
    return {k, key_len, value_len, hash, room, taken};
}

bool StringTable::Commit(const Staged& e, Staged& next) {
    if (!e.key) return false;
    HashIndex::Slot* free = index_.Place(WView(e.key, e.key_len), e.hash);
    if (free) {
        index_.Publish(free, e.hash, e.key_len, static_cast<uint16_t>(e.value_len), e.key);
        return true;
    }
    if (!next.key) {
        arena_.GiveBack(e.room, e.taken);
        return false;
    }
    // The next entry's text follows in the same chunk: it moves down, unpublished.
    if (e.room + e.taken == next.room && arena_.GiveBack(e.room, e.taken + next.taken)) {
        std::memmove(e.room, next.room, next.taken * sizeof(char16_t));
        arena_.Take(next.taken);
        next.key = e.room + (next.key - next.room);
        next.room = e.room;
    }
    return false;
}

void StringTable::AddAll(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) Add(e.key, e.value);
}

void StringTable::ReserveFor(size_t done, size_t total) {
    if (done == 0 || total <= done || size() == 0) return;
    const double scale = static_cast<double>(total) / static_cast<double>(done);
    index_.Reserve(static_cast<size_t>(static_cast<double>(size()) * scale) + 16);
    // A little over the foretold units, so that a file a bit denser at its
    // end does not need a second chunk.
    const double rest = static_cast<double>(arena_.units_used()) * (scale - 1.0) * 1.02;
    arena_.ReserveNext((static_cast<size_t>(rest) + 1024) * sizeof(char16_t));
}

}  // namespace qx
