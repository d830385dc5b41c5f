// Large blocks on POSIX: anonymous mappings aligned to 2 MB, with the advice
// to back them with huge pages where the system has the advice.
#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/os.h"

namespace qx::platform::os {

bool MapsLargeBlocks() {
    return true;
}

void* MapLarge(size_t len) {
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
#if defined(MADV_HUGEPAGE)
    ::madvise(reinterpret_cast<void*>(start), len, MADV_HUGEPAGE);  // advice only
#endif
    return reinterpret_cast<void*>(start);
}

void UnmapLarge(void* block, size_t len) noexcept {
    ::munmap(block, len);
}

}  // namespace qx::platform::os
