// Writing on POSIX: lstat(2) and readlink(2) to follow links one by one,
// open(2) with O_CREAT | O_EXCL | O_NOFOLLOW for staged files, fchown(2),
// fchmod(2), fsync(2), rename(2).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os.h"
#include "util/utf.h"

namespace qx::platform::os {

namespace {

std::string Bytes(const char16_t* path) {
    return ToSystemBytes(path);
}

const char* TypeName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// A link's text read whole, however long.
bool ReadLinkText(const std::string& path, std::string& to) {
    // readlink(2) cuts a long text without saying so and writes no NUL, so a result that fills the
    // room may be incomplete. Only a shorter one is accepted: a 300-byte text fills 256 bytes,
    // then is read again whole into 512.
    for (size_t room = 256;; room *= 2) {
        to.resize(room);
        const ssize_t n = ::readlink(path.c_str(), to.data(), room);
        if (n < 0) return false;
        if (static_cast<size_t>(n) < room) {
            to.resize(static_cast<size_t>(n));
            return true;
        }
    }
}

// The most links a chain may have, as the system's own limit (SYMLOOP_MAX).
constexpr int kMaxLinks = 40;

}  // namespace

std::string ErrorText(uint32_t error) {
    return std::strerror(static_cast<int>(error));
}

// stat(2) follows links, so the answer is about the target, and a link to nothing is kAbsent.
// `why` may be null, and is left untouched for kAbsent.
PathKind Kind(const char16_t* path, std::string* why) {
    struct stat st;
    if (::stat(Bytes(path).c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return PathKind::kAbsent;
        if (why) *why = errno == ELOOP ? "a link that leads to itself" : std::strerror(errno);
        return PathKind::kFailed;
    }
    if (S_ISREG(st.st_mode)) {
        if (why) *why = "a file";
        return PathKind::kFile;
    }
    if (S_ISDIR(st.st_mode)) {
        if (why) *why = "a folder";
        return PathKind::kFolder;
    }
    if (why) *why = TypeName(st.st_mode);
    return PathKind::kOther;
}

// lstat(2) looks at the name itself, so each round settles one link in the last part of the path.
// Whatever the outcome, `path` is the last name reached, not the one passed in.
FollowedPath Follow(const char16_t* path) {
    FollowedPath f;
    std::string at = Bytes(path);
    for (int hop = 0;; ++hop) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) {
            // Saved first, because building the string below may allocate and change errno.
            const int e = errno;
            f.path = FromSystemBytes(at);
            if (e == ENOENT || e == ENOTDIR) {
                f.outcome = f.through_link ? FollowedPath::kDangling : FollowedPath::kAbsent;
            } else {
                f.outcome = e == ELOOP ? FollowedPath::kLoop : FollowedPath::kFailed;
                f.why = std::strerror(e);
            }
            return f;
        }
        if (!S_ISLNK(st.st_mode)) {
            f.outcome = FollowedPath::kOk;
            f.path = FromSystemBytes(at);
            return f;
        }
        // Rounds 0 to 39 each follow a link, so a chain of 40 is still resolved and a 41st link
        // counts as a loop.
        if (hop == kMaxLinks) {
            f.outcome = FollowedPath::kLoop;
            f.path = FromSystemBytes(at);
            return f;
        }
        std::string to;
        if (!ReadLinkText(at, to)) {
            f.outcome = FollowedPath::kFailed;
            f.why = std::strerror(errno);
            f.path = FromSystemBytes(at);
            return f;
        }
        f.through_link = true;
        // A relative link is read from the folder that holds it.
        if (to.empty() || to[0] != '/') {
            // From "/a/b", the text "../c" gives "/a/../c". The ".." stays for the system to
            // resolve, since "/a" may itself be a link. Without a slash in `at`, the text is
            // already relative to the current directory.
            const size_t slash = at.rfind('/');
            to = slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
        }
        at = to;
    }
}

// Names are appended to what `names` holds, and those read before an error stay in it.
bool List(const char16_t* folder, std::vector<std::u16string>& names, uint32_t& error) {
    DIR* d = ::opendir(Bytes(folder).c_str());
    if (!d) {
        error = static_cast<uint32_t>(errno);
        return false;
    }
    for (;;) {
        // readdir(3) returns null both at the end and on an error, and only errno tells them
        // apart. It is cleared in each round because the conversion of the previous name may have
        // set it.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) break;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.push_back(FromSystemBytes(e->d_name));
    }
    // Taken before closedir(3) can overwrite it.
    const int e = errno;
    ::closedir(d);
    error = static_cast<uint32_t>(e);
    return e == 0;
}

MakeResult MakeFolder(const char16_t* path, uint32_t& error) {
    if (::mkdir(Bytes(path).c_str(), 0777) == 0) return MakeResult::kOk;
    error = static_cast<uint32_t>(errno);
    return errno == EEXIST ? MakeResult::kExists : MakeResult::kFailed;
}

// An inode number is unique only within its device, so both values must be compared. A link and
// its target give the same pair.
bool Identity(const char16_t* path, uint64_t& a, uint64_t& b) {
    struct stat st;
    if (::stat(Bytes(path).c_str(), &st) != 0) return false;
    a = static_cast<uint64_t>(st.st_dev);
    b = static_cast<uint64_t>(st.st_ino);
    return true;
}

// Counts hard links, not symbolic ones; 0 means that the path could not be examined.
uint64_t Names(const char16_t* path) {
    struct stat st;
    return ::stat(Bytes(path).c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_nlink) : 0;
}

// The return value says whether the question could be answered, and `may` holds the answer. `why`
// is set only for a refusal, `error` only when false is returned.
bool Writable(const char16_t* path, bool& may, std::string& why, uint32_t& error) {
    const std::string name = Bytes(path);
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        error = static_cast<uint32_t>(errno);
        return false;
    }
    const bool folder = S_ISDIR(st.st_mode);
    // A user who may write anything still meets a file marked read-only for
    // everyone: that mark is the owner's wish.
    if (!folder && (st.st_mode & 0222) == 0) {
        may = false;
        why = "read-only (no write permission for anyone)";
        return true;
    }
    // A folder is written when a file in it is created or renamed.
    if (::faccessat(AT_FDCWD, name.c_str(), folder ? W_OK | X_OK : W_OK, AT_EACCESS) != 0) {
        // These three codes are a plain "no"; any other means that the check itself failed.
        // AT_EACCESS above tests the effective user, the one that open(2) goes by.
        if (errno != EACCES && errno != EPERM && errno != EROFS) {
            error = static_cast<uint32_t>(errno);
            return false;
        }
        may = false;
        why = errno == EROFS ? "on a read-only file system" : "not writable by this user";
        return true;
    }
    may = true;
    return true;
}

MakeResult CreateNew(const char16_t* path, bool like_private, intptr_t& handle, uint32_t& error) {
    // O_EXCL: a name that exists (a link planted there too) is never opened.
    const int fd =
        ::open(Bytes(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
               like_private ? 0600 : 0666);
    if (fd < 0) {
        error = static_cast<uint32_t>(errno);
        return errno == EEXIST ? MakeResult::kExists : MakeResult::kFailed;
    }
    handle = fd;
    return MakeResult::kOk;
}

// One call may take fewer than `n` bytes, so the caller goes on from `p + wrote`. `n` must be
// above zero, as a count of 0 is reported as a full disk.
bool Write(intptr_t handle, const char* p, size_t n, size_t& wrote, uint32_t& error) {
    for (;;) {
        const ssize_t r = ::write(static_cast<int>(handle), p, n);
        // EINTR means that nothing was taken yet, so repeating the same range writes no byte
        // twice.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // A write that takes nothing without an error: the disk is full.
            error = static_cast<uint32_t>(r < 0 ? errno : ENOSPC);
            return false;
        }
        wrote = static_cast<size_t>(r);
        return true;
    }
}

// An owner that cannot be kept is reported through `owner_kept` and is no failure; false is
// returned only when `like` cannot be examined or the mode cannot be set.
bool KeepAccess(intptr_t handle, const char16_t* like, bool& owner_kept, uint32_t& error) {
    const int fd = static_cast<int>(handle);
    struct stat st;
    if (::stat(Bytes(like).c_str(), &st) != 0) {
        error = static_cast<uint32_t>(errno);
        return false;
    }
    // Owner first: a change of owner may clear the set-id bits the mode sets.
    owner_kept = ::fchown(fd, st.st_uid, st.st_gid) == 0;
    // An ordinary user may not give a file away but may hand it to a group of their own; -1 leaves
    // the owner as it is.
    if (!owner_kept) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    struct stat now;
    // The outcome is read back, since fchown(2) can fail although owner and group already match.
    if (::fstat(fd, &now) == 0 && now.st_uid == st.st_uid && now.st_gid == st.st_gid)
        owner_kept = true;
    // The mask drops the file type: 0100644 becomes 0644. Unlike the mode given to open(2), this
    // one is not narrowed by the umask.
    if (::fchmod(fd, st.st_mode & 07777) != 0) {
        error = static_cast<uint32_t>(errno);
        return false;
    }
    return true;
}

bool Flush(intptr_t handle, uint32_t& error) {
    if (::fsync(static_cast<int>(handle)) == 0) return true;
    error = static_cast<uint32_t>(errno);
    return false;
}

// Some file systems report a failed write only here. The call is not repeated on EINTR: Linux has
// already released the descriptor, and its number may belong to another thread's file by then.
bool CloseNew(intptr_t handle, uint32_t& error) {
    if (::close(static_cast<int>(handle)) == 0) return true;
    error = static_cast<uint32_t>(errno);
    return false;
}

// An existing file at `to` is replaced in one step, so a reader finds the old or the new one. Both
// names must lie on the same file system.
bool Rename(const char16_t* from, const char16_t* to, uint32_t& error) {
    if (::rename(Bytes(from).c_str(), Bytes(to).c_str()) == 0) return true;
    error = static_cast<uint32_t>(errno);
    return false;
}

void Remove(const char16_t* path) {
    ::unlink(Bytes(path).c_str());
}

// A rename is recorded in the folder, which fsync(2) on the file does not cover; to make it last
// through a crash, call this after Rename.
bool SyncFolder(const char16_t* folder, uint32_t& error) {
    const int fd = ::open(Bytes(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = static_cast<uint32_t>(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) error = static_cast<uint32_t>(errno);
    ::close(fd);
    return ok;
}

uint64_t Entropy() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    int here = 0;
    // Nanoseconds stay below 2^30 and fill the low bits, the seconds start at bit 30 and the
    // process id at bit 40; the shifts bind before the XORs.
    return static_cast<uint64_t>(::getpid()) << 40 ^ static_cast<uint64_t>(ts.tv_nsec) ^
           static_cast<uint64_t>(ts.tv_sec) << 30 ^ reinterpret_cast<uintptr_t>(&here);
}

}  // namespace qx::platform::os
