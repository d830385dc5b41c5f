// Counting replacements of every form of the global operator new and delete.
// Each block carries its size and the start of the underlying malloc block in
// 16 bytes just before the pointer handed out, so the sized, unsized and
// aligned deletes all find them.
#include "alloc_count.h"

#include <cstdlib>
#include <new>

namespace qxbench {
namespace {

// Constant-initialized, so it is ready before any static constructor runs, and what those allocate
// is counted too.
HeapCounts g_heap;

// Sits directly below the pointer handed out; raw is what free needs, since alignment can move
// that pointer away from the start of the block.
struct Header {
    void* raw;
    size_t size;
};
static_assert(sizeof(Header) == 16, "the header must keep 16-byte alignment");

void* Allocate(size_t n, size_t align) noexcept {
    if (align < alignof(Header)) align = alignof(Header);
    // malloc's own 16-byte alignment covers smaller requests. Larger ones need spare room to slide
    // up: with align 64 and raw at 0x1010, p starts at 0x1020, rounds up to 0x1040, and the header
    // lies at 0x1030.
    const size_t extra = align > 16 ? align : 0;
    void* raw = std::malloc(n + sizeof(Header) + extra);
    if (!raw) return nullptr;
    uintptr_t p = reinterpret_cast<uintptr_t>(raw) + sizeof(Header);
    p = (p + align - 1) & ~(uintptr_t{align} - 1);
    Header* h = reinterpret_cast<Header*>(p) - 1;
    h->raw = raw;
    h->size = n;
    // Reached only once malloc has succeeded, so a failed request moves neither counter.
    ++g_heap.allocations;
    g_heap.bytes_in_use += static_cast<int64_t>(n);
    return reinterpret_cast<void*>(p);
}

// Reads the header before freeing, because the header lies inside the block. The allocation count
// never goes down.
void Release(void* p) noexcept {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    g_heap.bytes_in_use -= static_cast<int64_t>(h->size);
    std::free(h->raw);
}

// A request for zero bytes is served and counted as one.
void* AllocateOrThrow(size_t n, size_t align) {
    void* p = Allocate(n ? n : 1, align);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

// Returns a copy, so two snapshots can be subtracted.
HeapCounts Heap() {
    return g_heap;
}

}  // namespace qxbench

using qxbench::Allocate;
using qxbench::AllocateOrThrow;
using qxbench::Release;

// Alignment 0 is raised to the header's own in Allocate.
void* operator new(size_t n) {
    return AllocateOrThrow(n, 0);
}
void* operator new[](size_t n) {
    return AllocateOrThrow(n, 0);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n ? n : 1, 0);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n ? n : 1, 0);
}
void* operator new(size_t n, std::align_val_t a) {
    return AllocateOrThrow(n, size_t(a));
}
void* operator new[](size_t n, std::align_val_t a) {
    return AllocateOrThrow(n, size_t(a));
}
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n ? n : 1, size_t(a));
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n ? n : 1, size_t(a));
}

void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}
// The language calls this form when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p);
}
