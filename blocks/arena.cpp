/*
 * Starts a new chunk when the current one cannot hold a request; chunks are freed only with the
 * arena.
 */
#include "blocks/arena.h"

#include "platform/large_block.h"

namespace qx {

Arena::~Arena() {
    for (const Chunk& c : chunks_) platform::FreeLarge(c.block, c.bytes);
}

void Arena::NewChunk(size_t bytes) {
    // Grows the list first, so that Adopt cannot throw and leak the block.
    chunks_.reserve(chunks_.size() + 1);
    void* c = platform::AllocateLarge(bytes);
    Adopt(c, bytes);
}

void Arena::Adopt(void* block, size_t bytes) {
    chunks_.reserve(chunks_.size() + 1);
    chunks_.push_back({block, bytes});
    cur_ = static_cast<char16_t*>(block);
    left_ = bytes / sizeof(char16_t);
    held_ += bytes;
}

size_t Arena::ChunkBytesFor(size_t n) const {
    size_t bytes = next_bytes_ > kChunkBytes ? next_bytes_ : kChunkBytes;
    if (bytes < n * sizeof(char16_t)) bytes = n * sizeof(char16_t);
    return bytes;
}

void Arena::NewChunkFor(size_t n) {
    NewChunk(ChunkBytesFor(n));
    // A reservation serves one chunk, and outlives a failed allocation.
    next_bytes_ = 0;
}

}  // namespace qx
