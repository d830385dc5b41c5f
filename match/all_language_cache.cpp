#include "match/all_language_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace qx {

namespace {
constexpr size_t kLargestChunk = 4 * 1024 * 1024;
constexpr size_t kAlign = 8;  // a block starts on a word: the unit sets are read as words
}  // namespace

AllLanguageCache::AllLanguageCache(int32_t languages)
    : languages_(std::clamp(languages, int32_t{1}, kMaxLanguages)) {}

void AllLanguageCache::Read::Set(int32_t language, WView value) {
    if (Has(language)) return;
    // One allocation for all of them, as long as they are of a length.
    if (all_.empty()) all_.reserve(kMaxLanguages / 2 * (value.size() + 1) + 16);
    places_[Layout::Index(language)] = {static_cast<uint32_t>(all_.size()),
                                        static_cast<uint32_t>(value.size())};
    all_.append(value).push_back(u'\0');
    present_ = static_cast<LanguageSet>(present_ | Bit(language));
}

const AllLanguageCache::Values* AllLanguageCache::Publish(WView key, uint32_t hash,
                                                          const Read& read) {
    platform::ExclusiveLock turn(writers_);
    const HashIndex::Found found = index_.Find(key, hash);
    const Values* before =
        found.slot ? Values::Of(found.key, static_cast<size_t>(languages_)) : nullptr;
    // Nothing new: nothing to publish (so a key gains a block only with a language).
    const LanguageSet had = before ? before->present() : 0;
    if ((read.present() & ~had & all()) == 0) return before;

    // Each language's value from the block before, else from the read.
    auto value_of = [&](int32_t lang) {
        return before && before->Has(lang) ? before->Get(lang) : read.Get(lang);
    };
    const LanguageSet present = static_cast<LanguageSet>((had | read.present()) & all());
    const Layout layout{key.size(), static_cast<size_t>(languages_)};
    size_t bytes = layout.values();
    for (int32_t lang = 1; lang <= languages_; ++lang)
        if (present & Bit(lang)) bytes += (value_of(lang).size() + 1) * sizeof(char16_t);

    // Chunks grow with the cache, to a size the system backs with large pages.
    blocks_.ReserveNext(std::min(blocks_.bytes_held(), kLargestChunk));
    char16_t* room = blocks_.Units((bytes + kAlign) / sizeof(char16_t));
    const uintptr_t at_byte = reinterpret_cast<uintptr_t>(room);
    auto* block = reinterpret_cast<unsigned char*>((at_byte + kAlign - 1) & ~uintptr_t{kAlign - 1});
    std::memset(block, 0, layout.values());
    Values* head = new (block) Values();
    head->key_len_ = static_cast<uint32_t>(key.size());
    head->present_ = present;
    head->languages_ = static_cast<uint16_t>(languages_);
    auto* units = reinterpret_cast<char16_t*>(block);
    std::memcpy(units + layout.key() / sizeof(char16_t), key.data(), key.size() * sizeof(char16_t));
    size_t at = layout.values() / sizeof(char16_t);
    for (int32_t lang = 1; lang <= languages_; ++lang) {
        if (!(present & Bit(lang))) continue;
        const WView v = value_of(lang);
        const Place place{static_cast<uint32_t>(at), static_cast<uint32_t>(v.size())};
        std::memcpy(block + layout.place(lang), &place, sizeof place);
        const uint64_t set = UnitSet(v);
        std::memcpy(block + layout.set(lang), &set, sizeof set);
        std::memcpy(units + at, v.data(), v.size() * sizeof(char16_t));
        units[at + v.size()] = 0;
        at += v.size() + 1;
    }

    const char16_t* stored_key = head->key_units();
    if (found.slot) {
        HashIndex::Repoint(found.slot, stored_key);
    } else {
        HashIndex::Slot* free = index_.Place(key, hash);
        index_.Publish(free, hash, key.size(), 0, stored_key);
    }
    return before;
}

}  // namespace qx
