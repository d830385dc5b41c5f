// The StringTable: an ordered map from key to value, unique keys, matched
// code unit for code unit. Entries are only ever added, and a value once
// stored is never replaced, so pointers to values stay valid for the table's
// life. Keys and values live in one arena, each NUL-terminated.
#pragma once
#include <cstddef>
#include <map>
#include <memory_resource>
#include <vector>

#include "util/wide.h"

namespace qx {

// Bump allocator over chunks taken from the default heap. Nothing is given
// back before the arena dies. Chunks stay below the size the C runtime maps
// fresh from the system, so a table built again reuses heap pages instead of
// faulting in new ones.
class Arena : public std::pmr::memory_resource {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() override;
    static constexpr size_t kChunkBytes = 64 * 1024 - 64;
    size_t bytes_held() const { return held_; }

private:
    void* do_allocate(size_t bytes, size_t align) override;
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const memory_resource& o) const noexcept override { return this == &o; }
    void NewChunk(size_t bytes);

    std::vector<void*> chunks_;
    char* cur_ = nullptr;
    size_t left_ = 0;
    size_t held_ = 0;
};

class StringTable {
public:
    // One entry to add: views into a caller's buffer.
    struct Entry {
        WView key;
        WView value;
    };

    StringTable();

    // The stored value (NUL-terminated) of `key`, or null.
    const std::u16string_view* Find(WView key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    bool Contains(WView key) const { return map_.find(key) != map_.end(); }

    // Adds every entry whose key the table lacks; an entry earlier in
    // `entries` wins over a later one with the same key. Entries with an
    // empty key are passed over.
    void AddAll(std::vector<Entry>& entries);

    size_t size() const { return map_.size(); }
    size_t bytes_held() const { return arena_.bytes_held(); }

private:
    Arena arena_;
    std::pmr::map<WView, WView> map_;
};

}  // namespace qx
