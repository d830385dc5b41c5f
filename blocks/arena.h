// The arena: room for text taken in large chunks and never given back one
// piece at a time, so that nothing it handed out ever moves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

// Bump allocator over chunks taken from the large-block service. Nothing is
// given back before the arena dies. Not itself locked: its owner's writers
// take turns.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();
    // Chunks stay below the size the C runtime maps fresh from the system,
    // so a table built again reuses heap pages instead of faulting in new ones.
    static constexpr size_t kChunkBytes = 64 * 1024 - 64;

    // Room for `n` units of char16_t; throws std::bad_alloc.
    char16_t* Units(size_t n) {
        char16_t* p = Room(n);
        Take(n);
        return p;
    }
    // Room for `n` units at the arena's end, not yet taken: a later Room or
    // Units hands out the same place again. Throws std::bad_alloc.
    char16_t* Room(size_t n) {
        if (n > left_) NewChunkFor(n);
        return cur_;
    }
    // Takes the first `n` units of the last Room (n <= its size).
    void Take(size_t n) {
        cur_ += n;
        left_ -= n;
        used_ += n;
    }
    // Gives back the last `n` units taken, which start at `p`, when they lie
    // in the last chunk (false, nothing changed, otherwise): a later Room
    // hands them out again.
    bool GiveBack(const char16_t* p, size_t n) {
        if (chunks_.empty() || p + n != cur_ ||
            reinterpret_cast<uintptr_t>(p) < reinterpret_cast<uintptr_t>(chunks_.back().block))
            return false;
        cur_ -= n;
        left_ += n;
        used_ -= n;
        return true;
    }
    size_t units_used() const { return used_; }
    // The next chunk holds at least `bytes`: one chunk for a whole file.
    void ReserveNext(size_t bytes) { next_bytes_ = bytes; }
    // The units a Room takes without a new chunk, and the bytes of the chunk
    // a Room(n) past them would take. An owner that takes turns can take such
    // a chunk (AllocateLarge) outside its turn and hand it over with Adopt.
    size_t units_left() const { return left_; }
    size_t ChunkBytesFor(size_t n) const;
    // Makes `block` (`bytes` from AllocateLarge) the chunk the next units
    // come from; the arena frees it. Throws std::bad_alloc, owning nothing.
    void Adopt(void* block, size_t bytes);
    size_t bytes_held() const { return held_; }

private:
    void NewChunk(size_t bytes);
    void NewChunkFor(size_t n);

    struct Chunk {
        void* block;
        size_t bytes;
    };
    std::vector<Chunk> chunks_;
    char16_t* cur_ = nullptr;
    size_t left_ = 0;  // units
    size_t held_ = 0;
    size_t used_ = 0;  // units handed out
    size_t next_bytes_ = 0;
};

}  // namespace qx
