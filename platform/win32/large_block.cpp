// Large blocks on Windows: the heap. Large pages there need a privilege a
// host seldom has, and the heap's fresh pages are cheap enough.
#include <new>

#include "platform/large_block.h"

namespace qx::platform {

void* AllocateLarge(size_t bytes) {
    return ::operator new(bytes, std::align_val_t(64));
}

void FreeLarge(void* block, size_t) noexcept {
    if (block) ::operator delete(block, std::align_val_t(64));
}

size_t MappedBytesInUse() noexcept {
    return 0;
}

}  // namespace qx::platform
