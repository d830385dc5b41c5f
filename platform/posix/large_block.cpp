// Large blocks on POSIX: anonymous mappings aligned to 2 MB, with the advice
// to back them with huge pages where the system has the advice.
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/large_block.h"

namespace qx::platform {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPage = 4096;
std::atomic<size_t> g_mapped{0};

size_t MappedLength(size_t bytes) {
    return (bytes + kPage - 1) & ~(kPage - 1);
}
}  // namespace

void* AllocateLarge(size_t bytes) {
    if (bytes < kHugePage) return ::operator new(bytes, std::align_val_t(64));
    const size_t len = MappedLength(bytes);
    // Over-map by one huge page, then trim to an aligned start: only whole
    // aligned 2 MB ranges can be huge pages; the tail stays in small ones.
    void* raw = ::mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (at + kHugePage - 1) & ~(kHugePage - 1);
    if (start > at) ::munmap(raw, start - at);
    const size_t tail = kHugePage - (start - at);
    if (tail) ::munmap(reinterpret_cast<void*>(start + len), tail);
#if defined(MADV_HUGEPAGE)
    ::madvise(reinterpret_cast<void*>(start), len, MADV_HUGEPAGE);  // advice only
#endif
    g_mapped += len;
    return reinterpret_cast<void*>(start);
}

void FreeLarge(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kHugePage) {
        ::operator delete(block, std::align_val_t(64));
        return;
    }
    const size_t len = MappedLength(bytes);
    ::munmap(block, len);
    g_mapped -= len;
}

size_t MappedBytesInUse() noexcept {
    return g_mapped.load();
}

}  // namespace qx::platform
