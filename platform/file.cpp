// The file services' front: the fault seams and the read loop, the same on
// every system, over the system calls of posix/file.cpp and win32/file.cpp.
#include "platform/file.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/fault.h"
#include "platform/large_block.h"
#include "platform/os.h"

namespace qx::platform {

namespace {
// Windows reads at most this much per call (a DWORD count); POSIX too, so
// that both loops are one.
constexpr size_t kMaxOneRead = 0x40000000;
}  // namespace

FileTime AddNs(FileTime t, int64_t ns) {
    constexpr int64_t kBillion = 1'000'000'000;
    const int64_t whole = ns / kBillion;
    int64_t frac = t.nsec + ns % kBillion;
    int64_t carry = 0;
    if (frac >= kBillion) frac -= kBillion, carry = 1;
    constexpr int64_t kLast = INT64_MAX;
    if (t.sec > kLast - whole - carry) return {kLast, static_cast<int32_t>(kBillion - 1)};
    return {t.sec + whole + carry, static_cast<int32_t>(frac)};
}

char* ByteBuffer::Reserve(size_t n) {
    if (n <= capacity_) return data_;
    size_t cap = capacity_ ? capacity_ : 4096;
    while (cap < n) cap *= 2;
    // A block of megabytes is taken at the size asked: rounded up, its
    // unused part would still be backed by a whole large page.
    if (n >= (size_t{1} << 20)) cap = n;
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

FileResult ReadFile(const char16_t* path, ByteBuffer& bytes, FileSharing sharing) {
    bytes.Resize(0);
    if (!*path) return FileResult::kAbsent;
    // The seam stands for a file that exists but cannot be opened.
    if (FaultHit(Fault::kFileOpen)) return FileResult::kFailed;
    os::OpenFile file;
    const FileResult opened = os::Open(path, sharing, file);
    if (opened != FileResult::kOk) return opened;
    // One read for the size the system gave; more only if the file grew meanwhile.
    size_t want = static_cast<size_t>(file.size) + 1;
    size_t have = 0;
    FileResult result = FileResult::kOk;
    try {
        for (;;) {
            char* p = bytes.Reserve(want);
            if (FaultHit(Fault::kFileRead)) {
                result = FileResult::kFailed;
                break;
            }
            const size_t ask = want - have > kMaxOneRead ? kMaxOneRead : want - have;
            size_t got = 0;
            if (!os::Read(file, p + have, ask, got)) {
                result = FileResult::kFailed;
                break;
            }
            if (got == 0) break;
            have += got;
            bytes.Resize(have);
            if (have == want) want *= 2;
        }
    } catch (...) {
        os::Close(file);
        throw;
    }
    bytes.Resize(have);
    os::Close(file);
    return result;
}

FileResult QueryFile(const char16_t* path, FileStamp& stamp) {
    if (!*path) return FileResult::kAbsent;
    return os::Query(path, stamp);
}

void QueryPath::Prepare(const char16_t* path) {
    form_.reset();
    uint64_t form[QueryPath::kBytes / sizeof(uint64_t)];
    const size_t bytes = *path ? os::PrepareQuery(path, form) : 0;
    if (bytes == 0) return;
    // Only the bytes the form takes: a kept file holds it as long as it is kept.
    const size_t words = (bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t);
    form_.reset(new uint64_t[words]);
    std::memcpy(form_.get(), form, words * sizeof(uint64_t));
}

FileResult QueryFile(const char16_t* path, const QueryPath& ready, FileStamp& stamp) {
    if (!*path) return FileResult::kAbsent;
    return ready.form_ ? os::QueryPrepared(ready.form_.get(), stamp) : os::Query(path, stamp);
}

FileTime Now() {
    return os::Now();
}

}  // namespace qx::platform
