// The benchmarks' system services on POSIX.
#include <fcntl.h>
#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "bench_os.h"

namespace qxbench {

// An empty variable counts as unset. The environment is read again on each call.
std::string DataDir() {
    const char* env = std::getenv("QXRES_BENCH_DATA");
    return env && *env ? env : QXRES_BENCH_DATA_DIR;
}

std::string DataPath(const std::string& relative) {
    return DataDir() + "/" + relative;
}

bool SetWriteTimeAgo(const std::string& path, int seconds) {
    struct timeval now;
    ::gettimeofday(&now, nullptr);
    // utimes takes the access time first and the write time second; both move back by the same
    // amount.
    struct timeval times[2] = {now, now};
    times[0].tv_sec -= seconds;
    times[1].tv_sec -= seconds;
    return ::utimes(path.c_str(), times) == 0;
}

bool RewriteFile(const std::string& path, const std::string& bytes) {
    // Without O_CREAT a missing file is a failure, and an existing one keeps its identity while
    // its content is replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from where it stopped. Empty
    // input skips it and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == bytes.size();
}

// Keeps the path ready, so that a probe costs the query and no string building.
struct StatProbe::Impl {
    std::string path;
};

StatProbe::StatProbe(const std::string& path) : impl_(new Impl{path}) {}
StatProbe::~StatProbe() = default;

bool StatProbe::operator()() const {
    struct stat st;
    return ::stat(impl_->path.c_str(), &st) == 0;
}

WholeFileReader::WholeFileReader() = default;
WholeFileReader::~WholeFileReader() {
    // Must name the same 64-byte alignment as the new in Read.
    if (data_) ::operator delete(data_, std::align_val_t(64));
}

size_t WholeFileReader::Read(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return 0;
    }
    // One byte beyond the size keeps the request above zero for an empty file and leaves room to
    // meet the end: for 1000 bytes, the first read can give 1000 and the next, asking for 1, gives
    // 0.
    const size_t want = static_cast<size_t>(st.st_size) + 1;
    // The buffer only grows, so reading the same file again allocates nothing. Old content is not
    // carried over, since each Read fills from the start.
    if (want > capacity_) {
        if (data_) ::operator delete(data_, std::align_val_t(64));
        data_ = static_cast<char*>(::operator new(want, std::align_val_t(64)));
        capacity_ = want;
    }
    size_t have = 0;
    for (;;) {
        const ssize_t n = ::read(fd, data_ + have, want - have);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
        if (have == want) break;
    }
    ::close(fd);
    return have;
}

size_t SystemProfileString(const char*, const char*, const char*, char*, size_t, const char*) {
    return 0;
}

bool GettextBind() {
#if defined(QXRES_BENCH_HAVE_GETTEXT)
    if (::setenv("LANGUAGE", "ko", 1) != 0) return false;
    // A refusal here leaves LANGUAGE set to ko for the process.
    if (!::setlocale(LC_ALL, "C.UTF-8")) return false;
    return ::bindtextdomain(kGettextDomain, DataPath(kGettextFolder).c_str()) != nullptr;
#else
    return false;
#endif
}

const char* GettextLookup(const char* key) {
#if defined(QXRES_BENCH_HAVE_GETTEXT)
    // A miss returns the very pointer passed in, which CheckCatalogues relies on to tell it from a
    // translation.
    return ::dgettext(kGettextDomain, key);
#else
    static_cast<void>(key);
    return nullptr;
#endif
}

// module_ stays null, so ok() is false and CheckCatalogues skips this catalogue.
SatelliteStrings::SatelliteStrings() = default;
SatelliteStrings::~SatelliteStrings() = default;

int SatelliteStrings::Load(unsigned, char16_t*, int) const {
    return 0;
}

}  // namespace qxbench
