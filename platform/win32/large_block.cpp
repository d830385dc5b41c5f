// Large blocks on Windows: the heap. Large pages there need a privilege a
// host seldom has, and the heap's fresh pages are cheap enough.
#include <new>

#include "platform/os.h"

namespace qx::platform::os {

bool MapsLargeBlocks() {
    return false;
}

void* MapLarge(size_t) {
    throw std::bad_alloc();  // never asked: MapsLargeBlocks() is false
}

void UnmapLarge(void*, size_t) noexcept {}

}  // namespace qx::platform::os
