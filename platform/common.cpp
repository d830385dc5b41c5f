// Platform services whose logic is the same on every system.
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/file.h"

#include "platform/fault.h"
#include "platform/large_block.h"
#include "platform/path.h"
#include "platform/wide.h"

namespace qx {

// An empty `find` matches at once, so `s` itself comes back. The inner loop needs no length check:
// at the end of `s`, `*a` is 0 while `*b` is not, so they differ and it stops. "ab" in "aab" fails
// at index 0, then matches at index 1.
const char16_t* StrStr(const char16_t* s, const char16_t* find) {
    if (!*find) return s;
    const char16_t first = *find;
    for (; *s; ++s) {
        if (*s != first) continue;
        const char16_t* a = s + 1;
        const char16_t* b = find + 1;
        while (*b && *a == *b) ++a, ++b;
        if (!*b) return s;
    }
    return nullptr;
}

}  // namespace qx

namespace qx::platform {

namespace {
int g_countdown[static_cast<int>(Fault::kCount)] = {};
}

FileTime AddNs(FileTime t, int64_t ns) {
    constexpr int64_t kBillion = 1'000'000'000;
    const int64_t whole = ns / kBillion;
    // Both terms are below one billion, so a single carry is enough. Adding 1,200,000,000 ns to
    // {5, 900,000,000} gives whole 1 and frac 1,100,000,000, hence {7, 100,000,000}.
    int64_t frac = t.nsec + ns % kBillion;
    int64_t carry = 0;
    if (frac >= kBillion) frac -= kBillion, carry = 1;
    constexpr int64_t kLast = INT64_MAX;
    // The room left is computed by subtracting from the limit, because adding to `t.sec` first
    // could overflow a signed integer.
    if (t.sec > kLast - whole - carry) return {kLast, static_cast<int32_t>(kBillion - 1)};
    return {t.sec + whole + carry, static_cast<int32_t>(frac)};
}

void ArmFault(Fault fault, int nth) {
    g_countdown[static_cast<int>(fault)] = nth;
}

void DisarmAllFaults() {
    for (int& c : g_countdown) c = 0;
}

// Armed with 3, it answers false, false, true, then stays at 0 and so disarms itself: one arming
// fires once.
bool FaultHit(Fault fault) {
    int& c = g_countdown[static_cast<int>(fault)];
    if (c <= 0) return false;
    return --c == 0;
}

char* ByteBuffer::Reserve(size_t n) {
    if (n <= capacity_) return data_;
    size_t cap = capacity_ ? capacity_ : 4096;
    while (cap < n) cap *= 2;
    // A block of megabytes is taken at the size asked: rounded up, its
    // unused part would still be backed by a whole large page.
    if (n >= (size_t{1} << 20)) cap = n;
    // The new block is taken before the old one is freed, so a throw leaves the buffer as it was.
    // Only `size_` bytes move over, and pointers from before a growth are dead afterwards.
    auto* fresh = static_cast<char*>(AllocateLarge(cap));
    if (size_) std::memcpy(fresh, data_, size_);
    FreeLarge(data_, capacity_);
    data_ = fresh;
    capacity_ = cap;
    return data_;
}

void ByteBuffer::Release() {
    FreeLarge(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

bool PathAppend(char16_t* path, const char16_t* name) {
    const size_t folder = WLen(path);
    const size_t n = WLen(name);
    const char16_t sep = PathSeparator();
    const bool need_sep = folder > 0 && path[folder - 1] != sep && path[folder - 1] != u'/';
    const size_t total = folder + (need_sep ? 1 : 0) + n;
    // The limit counts the terminator, so a total equal to it is already too long. The path is
    // then emptied rather than left cut short.
    if (total >= kMaxPathUnits) {
        path[0] = 0;
        return false;
    }
    size_t at = folder;
    if (need_sep) path[at++] = sep;
    for (size_t i = 0; i < n; ++i) path[at++] = name[i];
    path[at] = 0;
    return true;
}

bool IsBareName(const char16_t* path) {
    const char16_t sep = PathSeparator();
    for (const char16_t* p = path; *p; ++p)
        if (*p == sep || *p == u'/' || (sep == u'\\' && *p == u':')) return false;
    return true;
}

}  // namespace qx::platform
