// Large blocks' front: which blocks the system maps, and the count of the
// mapped bytes; the mapping itself is posix/ or win32/large_block.cpp's.
#include "platform/large_block.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/os.h"

namespace qx::platform {

namespace {
constexpr size_t kPage = 4096;
std::atomic<size_t> g_mapped{0};

// From this size on a block is mapped: the C runtime would map it too, but
// fault its pages in one at a time.
constexpr size_t kMapBytes = 256 * 1024;

bool Mapped(size_t bytes) {
    return bytes >= kMapBytes && os::MapsLargeBlocks();
}
size_t MappedLength(size_t bytes) {
    return (bytes + kPage - 1) & ~(kPage - 1);
}
}  // namespace

void* AllocateLarge(size_t bytes) {
    if (!Mapped(bytes)) return ::operator new(bytes, std::align_val_t(64));
    const size_t len = MappedLength(bytes);
    void* block = os::MapLarge(len);
    g_mapped += len;
    return block;
}

size_t LargeBlockBytes(size_t bytes) noexcept {
    constexpr size_t kLarge = os::kLargePageBytes;
    if (!os::MapsLargeBlocks() || bytes > SIZE_MAX - kLarge) return bytes;
    const size_t whole = (bytes + kLarge - 1) / kLarge * kLarge;
    return (whole - bytes) * 4 <= whole ? whole : bytes;
}

void FreeLarge(void* block, size_t bytes) noexcept {
    if (!block) return;
    if (!Mapped(bytes)) {
        ::operator delete(block, std::align_val_t(64));
        return;
    }
    const size_t len = MappedLength(bytes);
    os::UnmapLarge(block, len);
    g_mapped -= len;
}

size_t MappedBytesInUse() noexcept {
    return g_mapped.load();
}

}  // namespace qx::platform
