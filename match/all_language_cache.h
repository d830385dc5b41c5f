// The AllLanguageCache: for each resource key ever asked for, the value of
// each language read so far, in one entry per key with a slot per language,
// so that one search finds all nine values of a key.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "loader/string_table.h"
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
        // Stores a value once; a slot already read keeps its value.
        void Set(int32_t language, WView value) {
            if (Has(language)) return;
            // One allocation for all nine, as long as they are of a length.
            if (all_.empty()) all_.reserve(kLanguages * (value.size() + 1) + 16);
            slots_[language - 1] = {static_cast<uint32_t>(all_.size()),
                                    static_cast<uint32_t>(value.size())};
            all_.append(value).push_back(u'\0');
            present_ |= static_cast<uint16_t>(1u << (language - 1));
        }

    private:
        struct Slot {
            uint32_t at, len;
        };
        std::u16string all_;
        std::array<Slot, kLanguages> slots_{};
        uint16_t present_ = 0;  // bit language - 1: the slot was read
    };

    // The cached values of `key`, or null when none was ever read.
    const Values* Find(WView key) const {
        const uint32_t* at = Probe(key, StringTable::Hash(key));
        return at && *at ? &entries_[*at - 1].values : nullptr;
    }
    // The values of `key`, made empty when none was read yet. Entries never
    // move, so a pointer Find gave stays valid.
    Values& Slot(WView key);
    bool empty() const { return entries_.empty(); }

private:
    // The index is open addressing as in the StringTable: a slot holds the
    // entry's number + 1 (0: free); the stored hash decides before the text.
    struct Entry {
        std::u16string key;
        uint32_t hash;
        Values values;
    };
    const uint32_t* Probe(WView key, uint32_t hash) const;
    void Rehash(size_t capacity);

    std::deque<Entry> entries_;
    std::unique_ptr<uint32_t[]> slots_;
    size_t capacity_ = 0;  // a power of two, or 0
};

}  // namespace qx
