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
#include <cstring>
#include <memory>
#include <vector>

#include "loader/string_table.h"
#include "util/scan.h"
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
        // Which units the value of `language` holds, as UnitSet folds them.
        uint64_t Units(int32_t language) const {
            uint64_t set;
            std::memcpy(&set, units() + SetsAt(key_len_) + 4 * (language - 1), sizeof set);
            return set;
        }

    private:
        friend class AllLanguageCache;
        const char16_t* units() const { return reinterpret_cast<const char16_t*>(this + 1); }
        // The nine unit sets follow the key, 8-byte aligned (in units).
        static size_t SetsAt(size_t key_len) { return (key_len + 1 + 3) & ~size_t{3}; }
        uint32_t key_len_ = 0;
        uint16_t present_ = 0;
        std::array<Slot, kLanguages> slots_{};
        // the key, the nine unit sets and the values follow
    };

    // The units of `text`, folded to 64 bits (bit c mod 64 for unit c): a
    // value whose set has a bit the text's lacks cannot stand in the text.
    // Four units a round, in four independent lanes.
    static uint64_t UnitSet(WView text) {
        const char16_t* p = text.data();
        const size_t n = text.size();
        uint64_t a = 0, b = 0, c = 0, d = 0;
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            a |= uint64_t{1} << (p[i] & 63);
            b |= uint64_t{1} << (p[i + 1] & 63);
            c |= uint64_t{1} << (p[i + 2] & 63);
            d |= uint64_t{1} << (p[i + 3] & 63);
        }
        for (; i < n; ++i) a |= uint64_t{1} << (p[i] & 63);
        return a | b | c | d;
    }
    // UnitSet of a NUL-terminated text, in steps that can be taken while
    // the cache waits on memory.
    class TextScan {
    public:
        explicit TextScan(const char16_t* text) : text_(text) {}
        // Folds at most `units` more units into the set; the first step
        // measures the text.
        void Step(size_t units) {
            if (len_ == kUnmeasured) len_ = WLen(text_);
            const size_t n = len_ - done_ < units ? len_ - done_ : units;
            set_ |= UnitSet(WView(text_ + done_, n));
            done_ += n;
        }
        void Finish() { Step(SIZE_MAX); }
        size_t size() const { return len_; }     // once finished
        uint64_t units() const { return set_; }  // once finished

    private:
        static constexpr size_t kUnmeasured = SIZE_MAX;
        const char16_t* text_;
        size_t len_ = kUnmeasured;
        size_t done_ = 0;
        uint64_t set_ = 0;
    };

    AllLanguageCache() = default;
    ~AllLanguageCache();
    AllLanguageCache(const AllLanguageCache&) = delete;
    AllLanguageCache& operator=(const AllLanguageCache&) = delete;

    // The cached values of `key`, or null when none was ever read; valid for
    // the cache's life.
    const Values* Find(WView key) const {
        return Find(key, StringTable::Hash(key), [] {});
    }
    // Find with the key's StringTable::Hash computed by the caller, who may
    // have asked for its slot with Prefetch. `meanwhile` is called once, once
    // the key's block is asked for and before it is read: work that needs
    // no block then runs while the block comes from memory.
    template <class Meanwhile>
    const Values* Find(WView key, uint32_t hash, Meanwhile meanwhile) const {
        const IndexSlot* s = Probe(index_.load(std::memory_order_acquire), key, hash, meanwhile);
        return s ? s->values.load(std::memory_order_acquire) : nullptr;
    }
    // Asks for the memory Find(key, hash) reads first.
    void Prefetch(uint32_t hash) const;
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
    // The slot of `key` in `index`, or the free slot where the probe ended;
    // `meanwhile` as for Find.
    template <class Meanwhile>
    static IndexSlot* Probe(const Index* index, WView key, uint32_t hash, Meanwhile&& meanwhile) {
        bool waited = false;
        auto wait = [&] {
            if (!waited) meanwhile();
            waited = true;
        };
        if (!index) {
            wait();
            return nullptr;
        }
        const size_t mask = index->capacity - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            IndexSlot& s = index->slots[i];
            // The block first: the hash is only read once it is seen.
            const Values* v = s.values.load(std::memory_order_acquire);
            if (!v) {
                wait();
                return &s;
            }
            if (s.hash != hash) continue;
            // The block's head (the key and the unit sets) asked for at once:
            // the key's compare and the values' first tests wait for one trip.
            const char* lines = reinterpret_cast<const char*>(v);
            const size_t bytes =
                sizeof(Values) + (Values::SetsAt(key.size()) + 4 * kLanguages) * sizeof(char16_t);
            for (size_t at = 0; at < bytes; at += 64) qx::Prefetch(lines + at);
            wait();
            const WView stored = v->key();
            if (stored.size() == key.size() &&
                std::memcmp(stored.data(), key.data(), key.size() * sizeof(char16_t)) == 0)
                return &s;
        }
    }
    void Rehash(size_t capacity);

    std::atomic<Index*> index_{nullptr};
    // Every block published. Blocks are never freed one by one, and a hot
    // pass reads blocks at random: large chunks keep them on few pages.
    Arena blocks_;
    std::atomic<size_t> keys_{0};
};

}  // namespace qx
