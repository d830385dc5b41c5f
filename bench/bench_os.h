// The few operating-system services the benchmarks need beyond the library:
// file times, rewrites, the floors (one metadata query, one whole read) and,
// on Windows, the system's own profile reader. One file per system.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace qxbench {

// Folder of the generated files: $QXRES_BENCH_DATA, else the build's own, in
// the form the system's file functions take.
std::string DataDir();

// Joins the data folder and a relative name with the system's separator.
std::string DataPath(const std::string& relative);

// Sets the file's last write time `seconds` into the past.
bool SetWriteTimeAgo(const std::string& path, int seconds);

// Overwrites the file in place with `bytes`; its write time becomes now.
bool RewriteFile(const std::string& path, const std::string& bytes);

// One metadata query of a fixed path: stat(2), or GetFileAttributesExW.
class StatProbe {
public:
    explicit StatProbe(const std::string& path);
    ~StatProbe();
    bool operator()() const;  // true when the file exists

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads a whole file into one reused buffer on a 64-byte boundary: the least
// a reader that must see the bytes can do.
class WholeFileReader {
public:
    WholeFileReader();
    ~WholeFileReader();
    // Opens, reads and closes the file; gives the bytes read (0 on failure).
    size_t Read(const std::string& path);
    const char* data() const { return data_; }

private:
    char* data_ = nullptr;
    size_t capacity_ = 0;
};

// GetPrivateProfileStringA as the system gives it; 0 and nothing written
// where the system has none (POSIX).
size_t SystemProfileString(const char* section, const char* key, const char* fallback, char* out,
                           size_t cap, const char* path);

}  // namespace qxbench
