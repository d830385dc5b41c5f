// The AllLanguageCache: for each resource key ever asked for, the value of
// each language read so far, so that one search finds all nine values of a
// key.
//
// Readers never lock. A key's values are one immutable block (the key, then
// each value, NUL-terminated) published whole: a pass that reads more
// languages publishes a new block that holds the old one's values and its
// own (release), and the old block stays readable until the cache dies (a
// key is read at most nine times, so at most nine blocks). The index is
// published as the StringTable's is; its slots hold the key's hash, so a
// probe touches a block only on a hash match. Writers must take turns (the
// caller's lock).
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "util/wide.h"

namespace qx {

// The nine languages a key has a value in, numbered as the exports number them.
constexpr int32_t kFirstLanguage = 1;
constexpr int32_t kLastLanguage = 9;
constexpr size_t kLanguages = kLastLanguage - kFirstLanguage + 1;

class AllLanguageCache {
    struct Slot {
        uint32_t at, len;
    };

public:
    // Values one pass read, before they are published.
    class Read {
    public:
        bool Has(int32_t language) const { return present_ & (1u << (language - 1)); }
        uint16_t present() const { return present_; }
        WView Get(int32_t language) const {
            const Slot& s = slots_[language - 1];
            return WView(all_.data() + s.at, s.len);
        }
        // Keeps a value once; a language already read keeps its value.
        void Set(int32_t language, WView value);

    private:
        std::u16string all_;
        std::array<Slot, kLanguages> slots_{};
        uint16_t present_ = 0;
    };

    // A key's published values: never changed once readers can see them.
    class Values {
    public:
        bool Has(int32_t language) const { return present_ & (1u << (language - 1)); }
        uint16_t present() const { return present_; }  // bit language - 1: read
        // The value read for `language` (NUL-terminated); only when Has().
        WView Get(int32_t language) const {
            const Slot& s = slots_[language - 1];
            return WView(units() + s.at, s.len);
        }
        WView key() const { return WView(units(), key_len_); }

    private:
        friend class AllLanguageCache;
        const char16_t* units() const { return reinterpret_cast<const char16_t*>(this + 1); }
        uint32_t key_len_ = 0;
        uint16_t present_ = 0;
        std::array<Slot, kLanguages> slots_{};
        // the key and the values follow
    };

    AllLanguageCache() = default;
    ~AllLanguageCache();
    AllLanguageCache(const AllLanguageCache&) = delete;
    AllLanguageCache& operator=(const AllLanguageCache&) = delete;

    // The cached values of `key`, or null when none was ever read; valid for
    // the cache's life.
    const Values* Find(WView key) const;
    // Publishes for `key` the values of `read` beside those published before;
    // a language published before keeps its value. Throws std::bad_alloc,
    // publishing nothing.
    void Publish(WView key, const Read& read);
    bool empty() const { return keys_.load(std::memory_order_relaxed) == 0; }

private:
    struct IndexSlot {
        std::atomic<const Values*> values;  // null: free; stored last
        uint32_t hash;                      // written before the first store
    };
    struct Index {
        size_t capacity;  // a power of two
        std::unique_ptr<IndexSlot[]> slots;
        std::unique_ptr<Index> replaced;  // kept readable until the cache dies
    };
    struct FreeBlock {
        void operator()(Values* v) const noexcept;
    };
    // The slot of `key` in `index`, or the free slot where the probe ended.
    static IndexSlot* Probe(const Index* index, WView key, uint32_t hash);
    void Rehash(size_t capacity);

    std::atomic<Index*> index_{nullptr};
    std::vector<std::unique_ptr<Values, FreeBlock>> blocks_;  // every block published
    std::atomic<size_t> keys_{0};
};

}  // namespace qx
