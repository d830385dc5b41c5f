/*
 * Maps whole pages, makes the last one inaccessible and copies the units to end right where it
 * begins; the destructor releases the entire mapping.
 */
#include "unit/guard_page.h"

#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qxtest {

namespace {

size_t PageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace

GuardedUnits::GuardedUnits(const std::u16string& units) {
    const size_t page = PageSize();
    const size_t data_bytes = units.size() * sizeof(char16_t);
    // Protection applies to whole pages, so round up: with 4096-byte pages, 10 bytes take 4096 and
    // 4098 take 8192. An empty string takes 0, leaving data() at the guard page itself.
    const size_t readable = (data_bytes + page - 1) / page * page;
    bytes_ = readable + page;
#ifdef _WIN32
    base_ = VirtualAlloc(nullptr, bytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD old = 0;
    // VirtualProtect fails without somewhere to store the old protection.
    if (!base_ || !VirtualProtect(static_cast<char*>(base_) + readable, page, PAGE_NOACCESS, &old))
        throw std::runtime_error("no guard page");
#else
    base_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base_ == MAP_FAILED || mprotect(static_cast<char*>(base_) + readable, page, PROT_NONE) != 0)
        throw std::runtime_error("no guard page");
#endif
    char* end = static_cast<char*>(base_) + readable;
    std::memcpy(end - data_bytes, units.data(), data_bytes);
    // An even byte count back from a page boundary keeps char16_t aligned.
    data_ = reinterpret_cast<const char16_t*>(end - data_bytes);
}

GuardedUnits::~GuardedUnits() {
#ifdef _WIN32
    // MEM_RELEASE requires size 0, whereas munmap needs the full length.
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, bytes_);
#endif
}

}  // namespace qxtest
