// Files on POSIX: open(2), fstat(2), read(2), stat(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os.h"
#include "platform/posix/narrow_path.h"

namespace qx::platform::os {

namespace {

// No such file or folder is an answer; anything else is a failure that may
// pass (EACCES, EMFILE, ENFILE, EIO, ...).
FileResult Failure(int error) {
    return error == ENOENT || error == ENOTDIR ? FileResult::kAbsent : FileResult::kFailed;
}

FileTime Time(const struct timespec& ts) {
    return {static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec)};
}

}  // namespace

FileResult Open(const char16_t* path, FileSharing, OpenFile& file) {
    char name[kNarrowPathBytes];
    if (!NarrowPath(path, name)) return FileResult::kAbsent;
    // O_NONBLOCK: opening a FIFO without a writer would wait for one; the type
    // is checked before anything is read. Regular files ignore the flag.
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Failure(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileResult::kFailed;
    }
    file.handle = fd;
    file.size = static_cast<uint64_t>(st.st_size);
    return FileResult::kOk;
}

bool Read(const OpenFile& file, char* p, size_t n, size_t& got) {
    for (;;) {
        const ssize_t r = ::read(static_cast<int>(file.handle), p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        got = static_cast<size_t>(r);
        return true;
    }
}

void Close(const OpenFile& file) {
    ::close(static_cast<int>(file.handle));
}

namespace {

FileResult StatName(const char* name, FileStamp& stamp) {
    struct stat st;
    if (::stat(name, &st) != 0) return Failure(errno);
    if (!S_ISREG(st.st_mode)) return FileResult::kFailed;
    stamp.identity_a = static_cast<uint64_t>(st.st_dev);
    stamp.identity_b = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.modified = Time(st.st_mtim);
    stamp.changed = Time(st.st_ctim);
    return FileResult::kOk;
}

}  // namespace

FileResult Query(const char16_t* path, FileStamp& stamp) {
    char name[kNarrowPathBytes];
    if (!NarrowPath(path, name)) return FileResult::kAbsent;
    return StatName(name, stamp);
}

// The UTF-8 form of a path never changes: made once.
static_assert(QueryPath::kBytes >= kNarrowPathBytes, "a UTF-8 path fits");

size_t PrepareQuery(const char16_t* path, void* form) {
    char* name = static_cast<char*>(form);
    if (!NarrowPath(path, *reinterpret_cast<char(*)[kNarrowPathBytes]>(name))) return 0;
    size_t n = 0;
    while (name[n]) ++n;
    return n + 1;
}

FileResult QueryPrepared(const void* form, FileStamp& stamp) {
    return StatName(static_cast<const char*>(form), stamp);
}

FileTime Now() {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return Time(ts);
}

}  // namespace qx::platform::os
