// Replacing the global allocation functions in the program replaces them for
// the statically linked library too.
#include "alloc_hook.h"

#include <cstdlib>
#include <new>

namespace qxalloc {

namespace {
// Counts from 1, so 0 can never equal a running count and stands for no failure.
int64_t g_fail_at = 0;
int64_t g_counted = 0;
// Signed and changed by every successful allocation and every release of a non-null block, whether
// counting is on or off.
int64_t g_live = 0;
bool g_counting = false;
bool g_fired = false;

// True when this allocation is the one that must fail.
bool Fail() {
    // Allocations made while counting is off neither advance the count nor use up the armed
    // failure.
    if (!g_counting) return false;
    ++g_counted;
    // Equality makes exactly one allocation fail: with g_fail_at at 2, the first passes, the
    // second fails, and the third passes again with g_counted at 3.
    if (g_fail_at != 0 && g_counted == g_fail_at) {
        g_fired = true;
        return true;
    }
    return false;
}

void* Plain(std::size_t n) {
    if (Fail()) return nullptr;
    // malloc(0) may return null, which would look like exhaustion, so a request for zero bytes
    // asks for one.
    void* p = std::malloc(n ? n : 1);
    if (p) ++g_live;
    return p;
}

void* Aligned(std::size_t n, std::align_val_t a) {
    if (Fail()) return nullptr;
    const std::size_t align = static_cast<std::size_t>(a);
    n = n ? n : 1;
#ifdef _WIN32
    void* p = _aligned_malloc(n, align);
#else
    void* p = nullptr;
    // posix_memalign accepts only powers of two that are multiples of the pointer size, so where
    // pointers take 8 bytes an alignment of 4 is raised to 8. After an error p is not relied on
    // and is set to null.
    if (posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, n) != 0) p = nullptr;
#endif
    if (p) ++g_live;
    return p;
}

void Release(void* p) {
    // Deleting null is legal and must not lower the live count.
    if (!p) return;
    --g_live;
    std::free(p);
}

void ReleaseAligned(void* p) {
    if (!p) return;
    --g_live;
#ifdef _WIN32
    // Memory from _aligned_malloc must go back through _aligned_free, which is why aligned blocks
    // have their own release path.
    _aligned_free(p);
#else
    std::free(p);
#endif
}

// Serves the throwing forms of operator new, so an armed failure and a real one from malloc both
// surface as std::bad_alloc.
void* OrThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

// Leaves g_live and g_counting alone, so a caller can compare Live() before and after several
// armed runs.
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

}  // namespace qxalloc

using qxalloc::Aligned;
using qxalloc::OrThrow;
using qxalloc::Plain;
using qxalloc::Release;
using qxalloc::ReleaseAligned;

void* operator new(std::size_t n) {
    return OrThrow(Plain(n));
}
void* operator new[](std::size_t n) {
    return OrThrow(Plain(n));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Plain(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Plain(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return OrThrow(Aligned(n, a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return OrThrow(Aligned(n, a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Aligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Aligned(n, a);
}

void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
// The size is not needed, since the underlying free finds the block by its pointer alone.
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    ReleaseAligned(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    ReleaseAligned(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    ReleaseAligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    ReleaseAligned(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    ReleaseAligned(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    ReleaseAligned(p);
}
