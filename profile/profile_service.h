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
// One thread at a time reads through it: the service owns its lock. The
// copying entry points take it themselves; Find, whose answer is a view of
// the service's own bytes, needs a Turn, which the profile readers
// (profile_string_reader.h) hold while they decode what it found.
#pragma once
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

    // One caller's turn at the service, which Find and Prefetch require: the
    // platform's exclusive hold of the service's lock.
    class QXRES_SCOPED_CAPABILITY Turn : public platform::ExclusiveLock {
    public:
        explicit Turn(ProfileService& service) QXRES_ACQUIRE(service.lock_)
            : ExclusiveLock(service.lock_) {}
        ~Turn() QXRES_RELEASE() = default;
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
    // view of the service's own bytes, valid while the Turn lasts.
    struct Value {
        const char* p = nullptr;
        size_t n = 0;        // bytes, no NUL among them
        bool found = false;  // false: GetString would give the fallback
        platform::FileResult file = platform::FileResult::kAbsent;  // as GetString's
    };
    Value Find(const char16_t* path, const char* section, const Key& key, size_t cap)
        QXRES_REQUIRES(lock_);
    // Asks the memory for where each kept section would look `key` up, so
    // that a caller about to ask several files has them fetched at once.
    void Prefetch(const Key& key) const QXRES_REQUIRES(lock_);

    struct Stats {
        uint64_t file_reads = 0;  // times a file's bytes were read
        uint64_t cache_hits = 0;  // answers from a kept section
    };
    Stats stats() const QXRES_EXCLUDES(lock_);
    void set_granularity_ns(int64_t ns) QXRES_EXCLUDES(lock_);

    struct Section;  // one file's parsed section (profile_service.cpp)

private:
    struct Cached;
    struct Request;
    // The steps of one answer: the kept section of the file if it is still
    // current; else a read, and the section kept when it provably stays so.
    platform::FileResult Lookup(const char16_t* path, size_t path_len, const char* section,
                                const Key& key, detail::KeyLine& hit, bool& found_key)
        QXRES_REQUIRES(lock_);
    Cached* FindCached(const Request& r) QXRES_REQUIRES(lock_);
    bool Keepable(const platform::FileStamp& before) const QXRES_REQUIRES(lock_);
    bool AnswerFromRead(const Request& r, const platform::FileStamp& before, bool keepable,
                        Cached* slot, detail::KeyLine& hit) QXRES_REQUIRES(lock_);
    Cached& SlotFor(const Request& r, Cached* slot) QXRES_REQUIRES(lock_);

    mutable platform::RwLock lock_;
    std::vector<std::unique_ptr<Cached>> cache_ QXRES_GUARDED_BY(lock_);
    platform::ByteBuffer bytes_ QXRES_GUARDED_BY(lock_);  // read buffer, reused between reads
    int64_t granularity_ns_ QXRES_GUARDED_BY(lock_) = kDefaultGranularityNs;
    uint64_t clock_ QXRES_GUARDED_BY(lock_) = 0;
    Stats stats_ QXRES_GUARDED_BY(lock_);
};

}  // namespace qx
