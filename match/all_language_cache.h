// The AllLanguageCache: for each resource key ever asked for, the value of
// each language read so far, so that one search finds all of a key's values.
// Keyed by the key and the language alone: what one call keeps answers every
// later call for that key and language, whatever type or folder it names.
//
// Readers never lock. A key's values are one immutable block (Values: the
// key, then each value, NUL-terminated) published whole: a pass that reads
// more languages publishes a new block that holds the old one's values and
// its own, and the old block stays readable until the cache dies (a key gains
// languages at most once per language, so it has at most that many blocks).
// The blocks are found through the append-only index of blocks/, whose slots
// point at each block's key. Writers take turns under the cache's own lock,
// which Publish takes; a block is laid out before that turn, from the block
// readers see then, so that the turn itself only copies it in (or, when
// another writer published for the key meanwhile, lays it out again).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "blocks/arena.h"
#include "blocks/hash_index.h"
#include "blocks/key_hash.h"
#include "platform/threads.h"
#include "util/scan.h"
#include "util/wide.h"

namespace qx {

class AllLanguageCache {
public:
    // The languages are numbered from 1, as the exports number them; the
    // cache's owner says how many there are. Bit language - 1 of a mask
    // stands for each.
    static constexpr int32_t kMaxLanguages = 16;
    using LanguageSet = uint16_t;
    static LanguageSet Bit(int32_t language) {
        return static_cast<LanguageSet>(1u << Layout::Index(language));
    }

    // Where one value lies in a block or a read: units from its start.
    struct Place {
        uint32_t at, len;
    };

    // How a key's block is laid out, the one description of it: a head, one
    // Place per language, the key and its NUL (padded to 8 bytes), one unit
    // set per language (8 bytes each, read as words), then the values, each
    // NUL-terminated. Offsets in bytes from the block's start. What a probe
    // reads first (the head, the places, the key) sits together at the start.
    struct Layout {
        size_t key_len;
        size_t languages;
        static constexpr size_t kHead = 8;
        static constexpr size_t places() { return kHead; }
        static size_t place(int32_t language) { return places() + sizeof(Place) * Index(language); }
        size_t key() const { return places() + sizeof(Place) * languages; }
        size_t sets() const { return key() + ((key_len + 1) * sizeof(char16_t) + 7) / 8 * 8; }
        size_t set(int32_t language) const { return sets() + 8 * Index(language); }
        size_t values() const { return sets() + 8 * languages; }
        static size_t Index(int32_t language) { return static_cast<size_t>(language - 1); }
    };

    // Values one pass read, before they are published.
    class Read {
    public:
        bool Has(int32_t language) const { return present_ & Bit(language); }
        LanguageSet present() const { return present_; }
        WView Get(int32_t language) const {
            const Place& p = places_[Layout::Index(language)];
            return WView(all_.data() + p.at, p.len);
        }
        // Keeps a value once; a language already read keeps its value.
        void Set(int32_t language, WView value);

    private:
        std::u16string all_;
        std::array<Place, kMaxLanguages> places_{};
        LanguageSet present_ = 0;
    };

    // A key's published values: never changed once readers can see them.
    class Values {
    public:
        // Where one block's unit sets, places and values are, found once for
        // all the languages a pass tests.
        class Parts {
        public:
            // Which units the value of `language` holds, as UnitSet folds them.
            uint64_t Units(int32_t language) const {
                uint64_t set;
                std::memcpy(&set, sets_ + 8 * Layout::Index(language), sizeof set);
                return set;
            }
            // The value read for `language` (NUL-terminated); only when Has().
            WView Get(int32_t language) const {
                Place p;
                std::memcpy(&p, places_ + sizeof(Place) * Layout::Index(language), sizeof p);
                return WView(units_ + p.at, p.len);
            }

        private:
            friend class Values;
            const unsigned char* sets_;
            const unsigned char* places_;
            const char16_t* units_;
        };

        bool Has(int32_t language) const { return present_ & Bit(language); }
        LanguageSet present() const { return present_; }  // bit language - 1: read
        WView Get(int32_t language) const { return parts().Get(language); }
        uint64_t Units(int32_t language) const { return parts().Units(language); }
        WView key() const { return WView(key_units(), key_len_); }
        Layout layout() const { return {key_len_, languages_}; }
        Parts parts() const {
            const Layout l = layout();
            Parts p;
            p.sets_ = Bytes() + l.sets();
            p.places_ = Bytes() + l.places();
            p.units_ = reinterpret_cast<const char16_t*>(Bytes());
            return p;
        }
        // The block whose key is at `key` (what the index points at), in a
        // cache of `languages` languages.
        static const Values* Of(const char16_t* key, size_t languages) {
            return reinterpret_cast<const Values*>(reinterpret_cast<const unsigned char*>(key) -
                                                   Layout{0, languages}.key());
        }
        // Asks the memory for a block's head, its places, its key and its unit
        // sets: the key's compare and the values' first tests then wait for
        // one trip.
        static void PrefetchHead(const char16_t* key, size_t key_len, size_t languages) {
            const unsigned char* head = reinterpret_cast<const unsigned char*>(Of(key, languages));
            const size_t bytes = Layout{key_len, languages}.values();
            for (size_t at = 0; at < bytes; at += 64) qx::Prefetch(head + at);
        }

    private:
        friend class AllLanguageCache;
        const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(this); }
        const char16_t* key_units() const {
            return reinterpret_cast<const char16_t*>(Bytes() + layout().key());
        }
        uint32_t key_len_ = 0;
        LanguageSet present_ = 0;
        uint16_t languages_ = 0;
        // the rest of the block follows, as Layout says
    };
    static_assert(sizeof(Values) == Layout::kHead, "the block's head");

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

    // A cache for `languages` languages (1 to kMaxLanguages).
    explicit AllLanguageCache(int32_t languages);
    ~AllLanguageCache();
    AllLanguageCache(const AllLanguageCache&) = delete;
    AllLanguageCache& operator=(const AllLanguageCache&) = delete;

    int32_t languages() const { return languages_; }
    LanguageSet all() const { return static_cast<LanguageSet>((1u << languages_) - 1); }

    // The cached values of `key`, or null when none was ever read; valid for
    // the cache's life.
    const Values* Find(WView key) const {
        return Find(key, KeyHash(key), [] {});
    }
    // Find with the key's KeyHash computed by the caller, who may have asked
    // for its slot with Prefetch. `meanwhile` is called once, once the key's
    // block is asked for and before it is read: work that needs no block
    // then runs while the block comes from memory.
    template <class Meanwhile>
    const Values* Find(WView key, uint32_t hash, Meanwhile meanwhile) const {
        HashIndex::Probe probe(index_, hash);
        bool waited = false;
        while (const char16_t* k = probe.Next()) {
            Values::PrefetchHead(k, key.size(), static_cast<size_t>(languages_));
            if (!waited) meanwhile();
            waited = true;
            if (probe.Holds(key)) return Values::Of(k, static_cast<size_t>(languages_));
        }
        if (!waited) meanwhile();
        return nullptr;
    }
    // Asks for the memory Find(key, hash) reads first.
    void Prefetch(uint32_t hash) const { index_.Prefetch(hash); }
    // Publishes for `key` (whose hash is `hash`) the values of `read` beside
    // those published before; a language published before keeps its value.
    // Gives the block that was published before (null: none), as this
    // writer's turn found it. Throws std::bad_alloc, publishing nothing.
    const Values* Publish(WView key, uint32_t hash, const Read& read) QXRES_EXCLUDES(writers_);
    bool empty() const { return index_.size() == 0; }

private:
    // Lays out in `image` the block of `key` that holds `before`'s values
    // and, for the languages it lacks, `read`'s; false when `read` adds none.
    struct Image;  // a block laid out before it is copied in (all_language_cache.cpp)
    bool Lay(WView key, const Values* before, const Read& read, Image& image) const;

    const int32_t languages_;
    platform::RwLock writers_;
    HashIndex index_;  // read without the lock, changed only under it
    // Every block published. Blocks are never freed one by one, and a hot
    // pass reads blocks at random: chunks of up to a megabyte keep them on
    // few pages.
    Arena blocks_ QXRES_GUARDED_BY(writers_);
    // The arena's next chunk, taken by one writer outside the turn before the
    // current one is full (faulting in megabytes takes milliseconds): no
    // writer waits for it, and no two take one.
    void* next_chunk_ QXRES_GUARDED_BY(writers_) = nullptr;
    size_t next_chunk_bytes_ QXRES_GUARDED_BY(writers_) = 0;
    bool taking_chunk_ QXRES_GUARDED_BY(writers_) = false;
};

}  // namespace qx
