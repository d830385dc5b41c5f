// Each block carries its size and the start of the underlying malloc block
// in 16 bytes just before the pointer handed out, so that the sized, unsized
// and aligned deletes all find them.
#include "common/heap_hook.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace qxheap {

namespace {

// Replaces the global operator new and delete with forms that all end in Allocate or Release,
// which keep the totals in these variables. An allocation first asks Fail whether it must fail,
// then takes a malloc block and writes a Header just before the pointer it returns; Release reads
// that header to undo the totals and free the block. FailNth arms a failure, and SetCounting
// decides which allocations count towards it.
HeapCounts g_heap;
int64_t g_fail_at = 0;
int64_t g_counted = 0;
int64_t g_live = 0;
bool g_counting = false;
bool g_fired = false;

struct Header {
    void* raw;
    size_t size;
};
static_assert(sizeof(Header) == 16, "the header must keep 16-byte alignment");

// True when this allocation is the one that must fail.
bool Fail() {
    // Allocations made while counting is off neither advance the count nor use up the armed
    // failure.
    if (!g_counting) return false;
    ++g_counted;
    // Equality makes the failure happen once: after FailNth(3), counted allocations 1 and 2 pass,
    // 3 fails, and 4 passes again because the count has moved on.
    if (g_fail_at != 0 && g_counted == g_fail_at) {
        g_fired = true;
        return true;
    }
    return false;
}

}  // namespace

void* Allocate(size_t n, size_t align) noexcept;
void Release(void* p) noexcept;
void* AllocateOrThrow(size_t n, size_t align);

void* Allocate(size_t n, size_t align) noexcept {
    if (Fail()) return nullptr;
    // A request for 0 bytes still needs a distinct non-null pointer, so it takes, and is counted
    // as, 1 byte.
    n = n ? n : 1;
    if (align < alignof(Header)) align = alignof(Header);
    // Rounding up moves the pointer by at most align - 1 bytes, which this spare room covers.
    const size_t extra = align > 16 ? align : 0;
    void* raw = std::malloc(n + sizeof(Header) + extra);
    if (!raw) return nullptr;
    uintptr_t p = reinterpret_cast<uintptr_t>(raw) + sizeof(Header);
    // With align 64 and raw at 0x1010, p goes from 0x1020 to 0x1040, and the header lies at
    // 0x1030, still inside the block.
    p = (p + align - 1) & ~(uintptr_t{align} - 1);
    Header* h = reinterpret_cast<Header*>(p) - 1;
    h->raw = raw;
    h->size = n;
    // Reached only on success, so a failed allocation changes none of these totals.
    ++g_heap.allocations;
    g_heap.bytes_in_use += static_cast<int64_t>(n);
    ++g_live;
    return reinterpret_cast<void*>(p);
}

void Release(void* p) noexcept {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    g_heap.bytes_in_use -= static_cast<int64_t>(h->size);
    --g_live;
    // Frees the stored start, since p itself lies past it.
    std::free(h->raw);
}

void* AllocateOrThrow(size_t n, size_t align) {
    void* p = Allocate(n, align);
    if (!p) throw std::bad_alloc();
    return p;
}

HeapCounts Heap() {
    return g_heap;
}
void FailNth(int64_t nth) {
    g_fail_at = nth;
    g_counted = 0;
    g_fired = false;
}
void SetCounting(bool on) {
    g_counting = on;
}
bool Fired() {
    return g_fired;
}
int64_t Counted() {
    return g_counted;
}
int64_t Live() {
    return g_live;
}

}  // namespace qxheap

using qxheap::Allocate;
using qxheap::AllocateOrThrow;
using qxheap::Release;

void* operator new(size_t n) {
    // Alignment 0 means no special request; Allocate raises it to that of Header.
    return AllocateOrThrow(n, 0);
}
void* operator new[](size_t n) {
    return AllocateOrThrow(n, 0);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n, 0);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n, 0);
}
void* operator new(size_t n, std::align_val_t a) {
    return AllocateOrThrow(n, static_cast<size_t>(a));
}
void* operator new[](size_t n, std::align_val_t a) {
    return AllocateOrThrow(n, static_cast<size_t>(a));
}
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<size_t>(a));
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<size_t>(a));
}

// The deletes ignore any size or alignment passed, because the header already holds what Release
// needs.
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
