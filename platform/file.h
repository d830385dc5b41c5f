// Reading whole files, and their stamps for change detection.
#pragma once
#include <cstddef>
#include <cstdint>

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

// Reads the whole file at `path` into `bytes` (replacing what it held) in as
// few reads as the system allows. Gives false when the file cannot be opened:
// absent, not a regular file, not readable, or (Windows) held open for writing
// by another opener. A read error part-way keeps the bytes read before it and
// still gives true.
bool ReadWholeFile(const char16_t* path, ByteBuffer& bytes);

// What identifies one version of a file's content: who it is, how long, when
// it was last written.
struct FileStamp {
    uint64_t identity_a = 0;  // POSIX: device; Windows: creation time
    uint64_t identity_b = 0;  // POSIX: inode; Windows: 0
    uint64_t size = 0;
    int64_t modified_ns = 0;  // last write, nanoseconds since the Unix epoch
    int64_t changed_ns = 0;   // POSIX: status change time; Windows: = modified_ns
    bool operator==(const FileStamp& o) const {
        return identity_a == o.identity_a && identity_b == o.identity_b && size == o.size &&
               modified_ns == o.modified_ns && changed_ns == o.changed_ns;
    }
};

// One metadata query; false when the path names no regular file.
bool StatFile(const char16_t* path, FileStamp& stamp);

// The wall clock, nanoseconds since the Unix epoch, as the file system stamps
// files.
int64_t NowNs();

}  // namespace qx::platform
