#include "match/all_language_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/large_block.h"

namespace qx {

namespace {
// Below the 2 MB pages: a chunk on them can stall its taker for milliseconds
// while the system compacts memory, and every writer behind it.
constexpr size_t kLargestChunk = 1024 * 1024;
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

// A block's bytes in words; on the stack while they fit, as nearly all do.
struct AllLanguageCache::Image {
    static constexpr size_t kLocalWords = 256;
    uint64_t local[kLocalWords];
    std::vector<uint64_t> heap;
    uint64_t* words = local;
    size_t size = 0;  // words
    void Assign(size_t n) {
        if (n > kLocalWords) {
            heap.assign(n, 0);
            words = heap.data();
        } else {
            std::memset(local, 0, n * sizeof(uint64_t));
            words = local;
        }
        size = n;
    }
};

bool AllLanguageCache::Lay(WView key, const Values* before, const Read& read, Image& image) const {
    // Nothing new: nothing to publish (so a key gains a block only with a language).
    const LanguageSet had = before ? before->present() : 0;
    if ((read.present() & ~had & all()) == 0) return false;

    // Each language's value from the block before, else from the read.
    auto value_of = [&](int32_t lang) {
        return before && before->Has(lang) ? before->Get(lang) : read.Get(lang);
    };
    const LanguageSet present = static_cast<LanguageSet>((had | read.present()) & all());
    const Layout layout{key.size(), static_cast<size_t>(languages_)};
    size_t bytes = layout.values();
    for (int32_t lang = 1; lang <= languages_; ++lang)
        if (present & Bit(lang)) bytes += (value_of(lang).size() + 1) * sizeof(char16_t);

    image.Assign((bytes + kAlign - 1) / kAlign);
    auto* block = reinterpret_cast<unsigned char*>(image.words);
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
    return true;
}

const AllLanguageCache::Values* AllLanguageCache::Publish(WView key, uint32_t hash,
                                                          const Read& read) {
    // Laid out from the block readers see now, before the writers' turn:
    // other writers then wait only for a copy.
    const Values* seen = Find(key, hash, [] {});
    Image image;
    bool laid = Lay(key, seen, read, image);
    size_t take = 0;  // bytes of a chunk this writer takes after its turn
    const Values* before;
    {
        platform::ExclusiveLock turn(writers_);
        const HashIndex::Found found = index_.Find(key, hash);
        before = found.slot ? Values::Of(found.key, static_cast<size_t>(languages_)) : nullptr;
        if (before != seen) laid = Lay(key, before, read, image);  // another writer came first
        if (!laid) return before;

        // Chunks grow with the cache, to kLargestChunk.
        const size_t bytes = image.size * kAlign;
        const size_t units = (bytes + kAlign) / sizeof(char16_t);
        blocks_.ReserveNext(std::min(blocks_.bytes_held(), kLargestChunk));
        if (units > blocks_.units_left() && next_chunk_ &&
            next_chunk_bytes_ >= units * sizeof(char16_t)) {
            blocks_.Adopt(next_chunk_, next_chunk_bytes_);
            next_chunk_ = nullptr;
        }
        char16_t* room = blocks_.Units(units);
        const uintptr_t at_byte = reinterpret_cast<uintptr_t>(room);
        auto* block =
            reinterpret_cast<unsigned char*>((at_byte + kAlign - 1) & ~uintptr_t{kAlign - 1});
        std::memcpy(block, image.words, bytes);
        const char16_t* stored_key = reinterpret_cast<const Values*>(block)->key_units();
        if (found.slot) {
            HashIndex::Repoint(found.slot, stored_key);
        } else {
            HashIndex::Slot* free = index_.Place(key, hash);
            index_.Publish(free, hash, key.size(), 0, stored_key);
        }
        // Less left than a quarter of the next chunk: this writer takes that one.
        const size_t next = blocks_.ChunkBytesFor(0);
        if (!next_chunk_ && !taking_chunk_ && blocks_.units_left() * sizeof(char16_t) < next / 4) {
            taking_chunk_ = true;
            take = next;
        }
    }
    if (take) {
        void* chunk = nullptr;
        try {
            chunk = platform::AllocateLarge(take);
        } catch (...) {
            // No chunk ahead: the arena takes one itself when it must.
        }
        platform::ExclusiveLock turn(writers_);
        taking_chunk_ = false;
        next_chunk_ = chunk;
        next_chunk_bytes_ = take;
    }
    return before;
}

AllLanguageCache::~AllLanguageCache() {
    if (next_chunk_) platform::FreeLarge(next_chunk_, next_chunk_bytes_);
}

}  // namespace qx
