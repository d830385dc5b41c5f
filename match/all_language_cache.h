// The AllLanguageCache: for each resource key ever asked for, the value of
// each language read so far, in one entry per key with a slot per language,
// so that one search finds all nine values of a key.
//
// Readers never lock. A key's values are published whole and never changed:
// a pass that reads more languages publishes a new set (release) that holds
// the old one's values and its own, and the old set stays readable until the
// cache dies (a key is read at most nine times, so at most nine sets). The
// index is published as the StringTable's is. Writers must take turns (the
// caller's lock).
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/wide.h"

namespace qx {

// The nine languages a key has a value in, numbered as the exports number them.
constexpr int32_t kFirstLanguage = 1;
constexpr int32_t kLastLanguage = 9;
constexpr size_t kLanguages = kLastLanguage - kFirstLanguage + 1;

class AllLanguageCache {
public:
    // A key's values in one buffer, each NUL-terminated: one allocation
    // holds what nine strings would.
    class Values {
    public:
        bool Has(int32_t language) const { return present_ & (1u << (language - 1)); }
        uint16_t present() const { return present_; }  // bit language - 1: read
        // The value read for `language` (NUL-terminated); only when Has().
        WView Get(int32_t language) const {
            const Slot& s = slots_[language - 1];
            return WView(all_.data() + s.at, s.len);
        }
        // Stores a value once; a slot already read keeps its value. (Only on
        // a set not yet published.)
        void Set(int32_t language, WView value);

    private:
        struct Slot {
            uint32_t at, len;
        };
        std::u16string all_;
        std::array<Slot, kLanguages> slots_{};
        uint16_t present_ = 0;  // bit language - 1: the slot was read
    };

    AllLanguageCache() = default;
    ~AllLanguageCache();
    AllLanguageCache(const AllLanguageCache&) = delete;
    AllLanguageCache& operator=(const AllLanguageCache&) = delete;

    // The cached values of `key`, or null when none was ever read; valid for
    // the cache's life.
    const Values* Find(WView key) const;
    // Publishes for `key` the values of `read` (languages read by one pass)
    // beside those published before; a language published before keeps its
    // value. Throws std::bad_alloc, publishing nothing.
    void Publish(WView key, const Values& read);
    bool empty() const { return keys_.load(std::memory_order_relaxed) == 0; }

private:
    struct Entry {
        std::u16string key;
        uint32_t hash;
        std::atomic<const Values*> values{nullptr};
        std::vector<std::unique_ptr<Values>> sets;  // every set published, the last one current
    };
    struct Index {
        size_t capacity;  // a power of two
        std::unique_ptr<std::atomic<Entry*>[]> slots;
        std::unique_ptr<Index> replaced;  // kept readable until the cache dies
    };
    Entry* Lookup(WView key, uint32_t hash) const;
    void Rehash(size_t capacity);

    std::atomic<Index*> index_{nullptr};
    std::vector<std::unique_ptr<Entry>> entries_;
    std::atomic<size_t> keys_{0};
};

}  // namespace qx
