// Large blocks of memory for whole files and tables. Where the system maps
// them itself (Linux), a block of 256 KB or more is mapped with all its pages
// faulted in by one call (a fresh page faulted on first touch costs a trap
// of its own), and one of 2 MB to 16 MB is backed by 2 MB pages where
// transparent huge pages are on or on advice: a table of megabytes read at
// random then misses the TLB far less. A larger block takes small pages (the
// kernel would stall the call compacting memory for each 2 MB page it
// lacks). Smaller blocks, and every block elsewhere, come from the heap.
#pragma once
#include <cstddef>

namespace qx::platform {

// At least `bytes`, aligned to 64 bytes; throws std::bad_alloc.
void* AllocateLarge(size_t bytes);
// The size to ask AllocateLarge for when `bytes` are needed: rounded up to
// whole large pages where the system maps them and the rounding adds at most
// a quarter (a table read at random then misses the TLB far less), else `bytes`.
size_t LargeBlockBytes(size_t bytes) noexcept;
// Gives back a block AllocateLarge gave for the same `bytes`.
void FreeLarge(void* block, size_t bytes) noexcept;
// Bytes of mapped blocks held now (those the heap does not count).
size_t MappedBytesInUse() noexcept;

}  // namespace qx::platform
