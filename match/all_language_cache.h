// The AllLanguageCache: for each resource key ever asked for, the value of
// each language read so far. One entry per key with nine slots holds exactly
// what a map from key + three-letter suffix would hold (every suffix has
// three characters, so the two keys determine each other), and lets one
// search find all nine values of a key.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "platform/wide.h"

namespace qx {

class AllLanguageCache {
public:
    struct Values {
        std::array<std::u16string, 9> text;  // index language - 1
        uint16_t present = 0;                // bit language - 1: the slot was read
        bool Has(int32_t language) const { return present & (1u << (language - 1)); }
    };

    // The cached values of `key`, or null when none was ever read.
    const Values* Find(WView key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    // Stores a value once; a slot already read keeps its value.
    void Insert(WView key, int32_t language, WView value);
    bool empty() const { return map_.empty(); }
    size_t keys() const { return map_.size(); }

private:
    std::map<std::u16string, Values, std::less<>> map_;
};

}  // namespace qx
