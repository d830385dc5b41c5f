// The append-only hash index whose readers never lock: one non-template core
// under the StringTable and the cross-language cache, each of which keeps its
// keys (and what it places around them) where the index points.
//
// Open addressing with linear probing over 16-byte slots. A slot holds a
// pointer to the key's units, the key's hash and length, and 16 bits of its
// owner's; a probe compares text only where the stored hash matches. A slot
// is published with its key pointer last (release); a grown index is
// published whole (release), and the one it replaced stays readable until
// the index dies. So any number of threads may look up while one adds; the
// adders take turns under their owner's lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "util/scan.h"
#include "util/wide.h"

namespace qx {

class HashIndex {
public:
    static constexpr size_t kMaxKeyUnits = 0xFFFF;

    struct Slot {
        std::atomic<const char16_t*> key;  // null: free; the owner's copy of the key
        uint32_t hash;                     // these three are written before the key
        uint16_t key_len;
        uint16_t extra;  // the owner's (the StringTable: its value's length)
    };

    HashIndex() = default;
    ~HashIndex();
    HashIndex(const HashIndex&) = delete;
    HashIndex& operator=(const HashIndex&) = delete;

    // A probe for one hash, in steps, for readers that work while memory
    // comes: each candidate (a slot holding the hash) is handed out before
    // its key is compared, so that the caller can ask for the memory around
    // it first.
    class Probe {
    public:
        Probe(const HashIndex& index, uint32_t hash) : hash_(hash) {
            const Table* t = index.table_.load(std::memory_order_acquire);
            if (!t) return;
            slots_ = t->slots;
            mask_ = t->capacity - 1;
            i_ = hash & mask_;
        }
        // The key pointer of the next slot holding the hash (acquire), or
        // null at the free slot that ends the probe.
        const char16_t* Next() {
            if (!slots_) return nullptr;
            for (;; i_ = (i_ + 1) & mask_) {
                const Slot& s = slots_[i_];
                // The key first: the other fields are only read once it is seen.
                const char16_t* k = s.key.load(std::memory_order_acquire);
                if (!k) return nullptr;
                if (s.hash != hash_) continue;
                at_ = &s;
                key_ = k;
                i_ = (i_ + 1) & mask_;
                return k;
            }
        }
        // Whether the last candidate holds `key`.
        bool Holds(WView key) const {
            return at_->key_len == key.size() && EqualUnits(key_, key.data(), key.size());
        }
        const Slot* slot() const { return at_; }  // the last candidate

    private:
        const Slot* slots_ = nullptr;
        size_t mask_ = 0;
        size_t i_ = 0;
        uint32_t hash_;
        const Slot* at_ = nullptr;
        const char16_t* key_ = nullptr;
    };

    // The slot of `key` (whose hash is `hash`) and its key pointer as loaded
    // with it; slot null when the index lacks the key.
    struct Found {
        const Slot* slot = nullptr;
        const char16_t* key = nullptr;
    };
    Found Find(WView key, uint32_t hash) const {
        Probe p(*this, hash);
        while (const char16_t* k = p.Next())
            if (p.Holds(key)) return {p.slot(), k};
        return {};
    }
    // Asks the memory for the slot where a probe for `hash` starts.
    void Prefetch(uint32_t hash) const;

    // For the writers, one at a time. The free slot where `key` goes, the
    // index grown first when the key would fill more than 70 % of the slots;
    // null when the index holds the key. Throws std::bad_alloc, changing
    // nothing.
    Slot* Place(WView key, uint32_t hash);
    // Publishes `key_len` units at `stored` in the slot Place gave (with no
    // other writer's call between).
    void Publish(Slot* slot, uint32_t hash, size_t key_len, uint16_t extra, const char16_t* stored);
    // Points a published slot at another copy of its key.
    static void Repoint(const Slot* slot, const char16_t* stored) {
        const_cast<Slot*>(slot)->key.store(stored, std::memory_order_release);
    }
    // Room for `keys` keys in all without growing again. Throws std::bad_alloc.
    void Reserve(size_t keys);

    size_t size() const { return size_.load(std::memory_order_relaxed); }
    // Bytes of every slot array, the replaced ones included (the writer's view).
    size_t bytes_held() const { return bytes_; }

private:
    struct Table {
        size_t capacity;  // a power of two
        Slot* slots;
        Table* replaced;  // kept readable until the index dies
    };
    size_t capacity() const;
    void Rehash(size_t capacity);

    std::atomic<Table*> table_{nullptr};
    std::atomic<size_t> size_{0};
    size_t bytes_ = 0;
};

}  // namespace qx
