// Our profile (INI) service: one key of one section of a text file, delivered
// as the bytes the file holds. Its rules match the system profile service on
// plain ASCII files (see README, "Profile rules"), but it never converts a
// value through a code page, so UTF-8 values arrive intact.
//
// It keeps the parsed section of the files it has read, and reuses one only
// while the file is provably unchanged: same identity, size, write time and
// change time, the later of the two times older than the read by more than
// the file system's timestamp granularity (a "racily clean" file, edited in
// the same clock tick as the read, is always read again). A file that could
// not be read is never kept.
//
// Any number of threads read through it at once. A kept section is looked at
// under a shared hold of the service's lock; a file that must be read again
// is read outside that lock, by one thread at a time per file (the file's
// turn: the others asking for it wait for that read, then take what it
// kept), and the section it keeps is put in place in a brief exclusive hold.
// The copying entry points take the lock themselves; Find, whose answer is a
// view of the service's bytes or of the caller's own, needs a Turn, which
// the profile readers (profile_string_reader.h) hold while they decode what
// it found. The locks are taken in one order only: a file's turn, then the
// service's lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/threads.h"

namespace qx {

namespace detail {
struct KeyLine;
}

class ProfileService {
public:
    // Granularity assumed for write times: coarse enough for every common
    // file system (FAT stamps in 2-second steps).
    static constexpr int64_t kDefaultGranularityNs = 2'000'000'000;
    static constexpr size_t kMaxCachedFiles = 16;

    ProfileService();
    ~ProfileService();
    ProfileService(const ProfileService&) = delete;
    ProfileService& operator=(const ProfileService&) = delete;

    // Writes into `out` (capacity `cap` bytes, cap >= 1) the value of `key` in
    // `section` of the file at `path`, cut to cap - 1 bytes and NUL-terminated;
    // or `fallback` (null: the empty string) when the file, the section or the
    // key is absent. Gives the number of bytes written without the NUL. A path
    // without a folder is looked up where the system service looks (Windows:
    // the Windows directory; POSIX: the current directory).
    size_t GetString(const char16_t* path, const char* section, const char* key,
                     const char* fallback, char* out, size_t cap) QXRES_EXCLUDES(lock_);
    // The same, telling in `file` whether the file was read (kOk), is absent,
    // or exists but could not be read (kFailed: the fallback was written).
    size_t GetString(const char16_t* path, const char* section, const char* key,
                     const char* fallback, char* out, size_t cap, platform::FileResult& file)
        QXRES_EXCLUDES(lock_);

    // One caller's turn at the service, which Find and Prefetch require: a
    // shared hold of the service's lock, and the room of the reads this
    // caller makes itself (a file read again is read into it, not into
    // bytes other callers look at).
    class QXRES_SCOPED_CAPABILITY Turn {
    public:
        explicit Turn(ProfileService& service) QXRES_ACQUIRE_SHARED(service.lock_);
        ~Turn() QXRES_RELEASE();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        friend class ProfileService;
        ProfileService& service_;
        std::unique_ptr<platform::ByteBuffer> bytes_;  // this turn's read, once it read
        std::string value_;  // a value copied out of a section the lock no longer holds
        uint64_t hits_ = 0;  // answers from kept sections, counted once the turn ends
    };
    platform::RwLock& lock() const QXRES_RETURN_CAPABILITY(lock_) { return lock_; }

    // A key asked of one file or of several: trimmed and hashed once. Views
    // `key`, which must outlive it.
    class Key {
    public:
        explicit Key(const char* key);

    private:
        friend class ProfileService;
        const char* p_;
        size_t n_;
        uint32_t hash_;
        bool usable_;  // false: no line can hold it
    };

    // What GetString would copy for `key` into `cap` bytes (cap >= 1), as a
    // view of the service's bytes or of `turn`'s, valid until `turn` ends or
    // is handed to Find again (a read lets go of the lock meanwhile).
    struct Value {
        const char* p = nullptr;
        size_t n = 0;        // bytes, no NUL among them
        bool found = false;  // false: GetString would give the fallback
        platform::FileResult file = platform::FileResult::kAbsent;  // as GetString's
    };
    Value Find(const char16_t* path, const char* section, const Key& key, size_t cap, Turn& turn)
        QXRES_REQUIRES_SHARED(lock_);
    // Asks the memory for where each kept section would look `key` up, so
    // that a caller about to ask several files has them fetched at once.
    void Prefetch(const Key& key) const QXRES_REQUIRES_SHARED(lock_);

    struct Stats {
        uint64_t file_reads = 0;  // times a file's bytes were read
        uint64_t cache_hits = 0;  // answers from a kept section
    };
    Stats stats() const;
    void set_granularity_ns(int64_t ns) QXRES_EXCLUDES(lock_);

    struct Section;  // one file's parsed section (profile_service.cpp)

private:
    struct Cached;
    struct Request;
    // Threads asking files whose paths share a hash's low bits share a turn:
    // enough of them that the files of one folder rarely do.
    static constexpr size_t kFileTurns = 32;

    // The steps of one answer: the kept section of the file if it is still
    // current; else a read (ReadAgain), and the section kept when it
    // provably stays so.
    platform::FileResult Lookup(const Request& r, Turn& turn, detail::KeyLine& hit, bool& found_key)
        QXRES_REQUIRES_SHARED(lock_);
    // A read of a file whose kept section (if any) is not current, with the
    // service's lock let go; the answer is a view of `turn`'s bytes.
    platform::FileResult ReadAgain(const Request& r, const platform::FileStamp& before,
                                   bool keepable, Turn& turn, detail::KeyLine& hit, bool& found_key)
        QXRES_EXCLUDES(lock_);
    // A kept section's answer, which it proves for `before`: true when the
    // file's kept section has that stamp.
    bool AnswerFromKept(const Cached* slot, const Request& r, const platform::FileStamp& before,
                        Turn& turn, detail::KeyLine& hit, bool& found_key)
        QXRES_REQUIRES_SHARED(lock_);
    size_t FindCached(const Request& r) const QXRES_REQUIRES_SHARED(lock_);
    bool Keepable(const platform::FileStamp& before) const QXRES_REQUIRES_SHARED(lock_);
    // Puts `fresh` in the place of the file's kept section, or of the one
    // used least recently; gives what it replaced, to be freed by the caller
    // once the lock is let go.
    std::unique_ptr<Cached> Keep(std::unique_ptr<Cached> fresh, const Request& r)
        QXRES_REQUIRES(lock_);
    // A read buffer: the one kept between reads if no other turn holds it.
    std::unique_ptr<platform::ByteBuffer> TakeBuffer();
    void GiveBack(std::unique_ptr<platform::ByteBuffer> bytes);

    mutable platform::RwLock lock_;
    std::vector<std::unique_ptr<Cached>> cache_ QXRES_GUARDED_BY(lock_);
    int64_t granularity_ns_ QXRES_GUARDED_BY(lock_) = kDefaultGranularityNs;
    // The turn of each group of files; see kFileTurns.
    platform::RwLock file_turns_[kFileTurns];
    // The order of use, for the choice of the section that gives way: only
    // a full cache records it (until then nothing gives way), and only when
    // another section than the last one is used (a section just kept is the
    // last one), so that readers of the files kept write nothing that the
    // others' caches must fetch again.
    std::atomic<const Cached*> last_used_{nullptr};
    std::atomic<uint64_t> clock_{0};
    std::atomic<bool> full_{false};
    std::atomic<platform::ByteBuffer*> spare_{nullptr};  // a read buffer, reused between reads
    // Counted by every reader: on a line of their own.
    struct alignas(64) Counters {
        std::atomic<uint64_t> file_reads{0};
        std::atomic<uint64_t> cache_hits{0};
    } counters_;
};

}  // namespace qx
