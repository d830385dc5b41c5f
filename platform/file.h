// Reading whole files, and their stamps for change detection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qx::platform {

// A growable byte buffer whose storage starts on a 64-byte boundary: reads
// into a misaligned block run several times slower on some machines.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { Release(); }

    const char* data() const { return data_; }
    char* data() { return data_; }
    size_t size() const { return size_; }
    // Makes room for `n` bytes (keeping the first size() ones); throws
    // std::bad_alloc when memory cannot be had.
    char* Reserve(size_t n);
    void Resize(size_t n) { size_ = n; }  // n <= reserved
    void Release();

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// What a file operation found: the file's content or stamp, no such file or
// folder, or a file that exists but could not be opened or read (held by
// another program, no permission, no descriptor left, an I/O error, or not a
// regular file). A failure may pass; absence is an answer.
enum class FileResult { kOk, kAbsent, kFailed };

// Whom a reader lets open the file meanwhile. The loader refuses a file that
// a writer may be part-way through; the profile service reads as the
// system's does, beside writers and deleters.
enum class FileSharing { kReadersOnly, kEveryone };

// Reads the whole file at `path` into `bytes` (replacing what it held) in as
// few reads as the system allows. Never blocks on a FIFO or a device: only a
// regular file is read, anything else is kFailed. A read error part-way is
// kFailed too (the bytes read before it stay in `bytes`).
FileResult ReadFile(const char16_t* path, ByteBuffer& bytes, FileSharing sharing);

// The loader's read: sharing with readers only; true only for kOk.
inline bool ReadWholeFile(const char16_t* path, ByteBuffer& bytes) {
    return ReadFile(path, bytes, FileSharing::kReadersOnly) == FileResult::kOk;
}

// Time stamps in whole seconds and nanoseconds since the Unix epoch, so that
// any date a file system can hold is kept without overflow.
struct FileTime {
    int64_t sec = 0;
    int32_t nsec = 0;  // 0 .. 999,999,999
    bool operator==(const FileTime& o) const { return sec == o.sec && nsec == o.nsec; }
    bool operator<(const FileTime& o) const {
        return sec < o.sec || (sec == o.sec && nsec < o.nsec);
    }
};

// `t` moved by `ns` nanoseconds (ns >= 0), saturating at the latest time.
FileTime AddNs(FileTime t, int64_t ns);

// What identifies one version of a file's content: which file it is, how
// long, when its content and its status last changed. No tool that puts back
// a write time can put back the change time (a rewrite, a rename or a time
// set all move it) or the file id.
struct FileStamp {
    uint64_t identity_a = 0;  // POSIX: device; Windows: creation time (no open needed)
    uint64_t identity_b = 0;  // POSIX: inode; Windows: 0
    uint64_t size = 0;
    FileTime modified;  // last write
    FileTime changed;   // last status change (POSIX ctime; Windows ChangeTime)
    bool operator==(const FileStamp& o) const {
        return identity_a == o.identity_a && identity_b == o.identity_b && size == o.size &&
               modified == o.modified && changed == o.changed;
    }
    // The later of the two times: the last moment the content may have moved.
    FileTime latest() const { return modified < changed ? changed : modified; }
};

// One metadata query, which never blocks: kFailed for a path that exists
// but names no regular file or cannot be queried.
FileResult QueryFile(const char16_t* path, FileStamp& stamp);

// A path made ready once for the system's metadata query (POSIX: its UTF-8
// form; Windows: the native name of a full path), for a file whose stamp is
// asked for again and again. A path whose meaning depends on the process's
// state (on Windows a relative one, through the current folder) is not kept
// so: it is made ready again at each query.
class QueryPath {
public:
    static constexpr size_t kBytes = 784;  // 260 units as UTF-8, or a native name
    // Throws std::bad_alloc when memory cannot be had.
    void Prepare(const char16_t* path);

private:
    friend FileResult QueryFile(const char16_t* path, const QueryPath& ready, FileStamp& stamp);
    std::unique_ptr<uint64_t[]> form_;  // null: not prepared
};

// QueryFile for `path`, through `ready` when it was prepared from it.
FileResult QueryFile(const char16_t* path, const QueryPath& ready, FileStamp& stamp);

// True only for a regular file whose stamp was read.
inline bool StatFile(const char16_t* path, FileStamp& stamp) {
    return QueryFile(path, stamp) == FileResult::kOk;
}

// The wall clock, as the file system stamps files.
FileTime Now();

}  // namespace qx::platform
