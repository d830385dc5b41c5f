// Files on POSIX: open(2), fstat(2), read(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/codepage.h"
#include "platform/fault.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/posix/narrow_path.h"
#include "util/wide.h"

namespace qx::platform {

bool NarrowPath(const char16_t* path, char (&out)[kNarrowPathBytes]) {
    const size_t n = WLen(path);
    const size_t need = Utf16ToUtf8(path, n, out, sizeof out - 1);
    if (need >= sizeof out) return false;
    out[need] = 0;
    return true;
}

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

FileResult ReadFile(const char16_t* path, ByteBuffer& bytes, FileSharing) {
    bytes.Resize(0);
    char name[kNarrowPathBytes];
    if (!NarrowPath(path, name) || !*name) return FileResult::kAbsent;
    // The seam stands for a file that exists but cannot be opened (EACCES).
    if (FaultHit(Fault::kFileOpen)) return FileResult::kFailed;
    // O_NONBLOCK: opening a FIFO without a writer would wait for one; the type
    // is checked before anything is read. Regular files ignore the flag.
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Failure(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileResult::kFailed;
    }
    // One read for the size fstat gives; more only if the file grew meanwhile.
    size_t want = static_cast<size_t>(st.st_size) + 1;
    size_t have = 0;
    FileResult result = FileResult::kOk;
    try {
        for (;;) {
            char* p = bytes.Reserve(want);
            if (FaultHit(Fault::kFileRead)) {
                result = FileResult::kFailed;
                break;
            }
            const ssize_t got = ::read(fd, p + have, want - have);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) result = FileResult::kFailed;
            if (got <= 0) break;
            have += static_cast<size_t>(got);
            bytes.Resize(have);
            if (have == want) want *= 2;
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    bytes.Resize(have);
    ::close(fd);
    return result;
}

FileResult QueryFile(const char16_t* path, FileStamp& stamp) {
    char name[kNarrowPathBytes];
    if (!NarrowPath(path, name) || !*name) return FileResult::kAbsent;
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

FileTime Now() {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return Time(ts);
}

char16_t PathSeparator() {
    return u'/';
}

// The system service on Windows looks in the Windows directory; here a name
// without a folder is opened where open(2) finds it: the current directory.
bool ResolveProfilePath(const char16_t* path, char16_t* out) {
    const size_t n = WLen(path);
    if (n >= kMaxPathUnits) return false;
    for (size_t i = 0; i <= n; ++i) out[i] = path[i];
    return true;
}

}  // namespace qx::platform
