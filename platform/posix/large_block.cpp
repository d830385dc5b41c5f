// Large blocks on POSIX: anonymous mappings, faulted in at once; those of
// 2 MB or more aligned to 2 MB, with the advice to back them with huge pages
// where the system has the advice.
#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/os.h"

namespace qx::platform::os {

namespace {
// Beyond this a block asks for more 2 MB pages than a busy system keeps free,
// and the kernel compacts memory for each one it lacks while the call waits
// (a 200,000-entry load took 45 ms or 180 ms by that alone): such a block is
// faulted in with small pages, which cost the same each time.
constexpr size_t kMostHugeBytes = 8 * kLargePageBytes;

// Every page of a block is about to be written: one call faults them all in,
// instead of one trap per page. Older systems refuse the advice and fault on
// demand.
void Populate(void* block, size_t len) {
#if defined(MADV_POPULATE_WRITE)
    ::madvise(block, len, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)len;
#endif
}

// The advice to back a block with huge pages; advice only.
void Advise(void* block, size_t len) {
#if defined(MADV_HUGEPAGE)
    ::madvise(block, len, MADV_HUGEPAGE);
#else
    (void)block;
    (void)len;
#endif
}
}  // namespace

bool MapsLargeBlocks() {
    return true;
}

void* MapLarge(size_t len) {
    if (len < kLargePageBytes) {
        void* block =
            ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        Populate(block, len);
        return block;
    }
    // Over-map by one huge page, then trim to an aligned start: only whole
    // aligned 2 MB ranges can be huge pages; the tail stays in small ones.
    void* raw = ::mmap(nullptr, len + kLargePageBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (at + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    if (start > at) ::munmap(raw, start - at);
    const size_t tail = kLargePageBytes - (start - at);
    if (tail) ::munmap(reinterpret_cast<void*>(start + len), tail);
    void* block = reinterpret_cast<void*>(start);
    if (len <= kMostHugeBytes) {
        Advise(block, len);
        Populate(block, len);
    } else {
        // Small pages now; the advice after them lets the system merge them
        // in the background, which stalls no call.
        Populate(block, len);
        Advise(block, len);
    }
    return block;
}

void UnmapLarge(void* block, size_t len) noexcept {
    ::munmap(block, len);
}

}  // namespace qx::platform::os
