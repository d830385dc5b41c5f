// The few operating-system services the benchmarks need beyond the library:
// file times, rewrites, the floors (one metadata query, one whole read), on
// Windows the system's own profile reader, and the platform's own string
// catalogues. One file per system.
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

// The platform's own catalogues of load20k's strings, made at build time
// (bench/README.md, "The peers"): each holds CatalogueString (bench_support.h)
// of every value, and the string of the key on line N of keys20k.txt has ID N.
inline constexpr const char* kGettextDomain = "qxres_bench";
inline constexpr const char* kGettextFolder = "gettext";  // <folder>/ko/LC_MESSAGES/<domain>.mo
inline constexpr const char* kSatelliteDll = "peers/qxres_bench_strings.dll";

// gettext as a host selects it: LANGUAGE=ko, setlocale(LC_ALL, "C.UTF-8")
// (glibc reads LANGUAGE only outside the "C" locale), bindtextdomain of the
// domain to the data folder's gettext/. False where this build has no .mo
// (Windows, or no msgfmt) or the locale is refused.
bool GettextBind();
// dgettext of the domain: the string, or `key` itself when the catalogue
// lacks it (null where this build has no gettext).
const char* GettextLookup(const char* key);

// The resource-only DLL (Windows): LoadLibraryExW with
// LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE, then LoadStringW.
class SatelliteStrings {
public:
    SatelliteStrings();  // loads the module; ok() is false where it is not built (POSIX)
    ~SatelliteStrings();
    SatelliteStrings(const SatelliteStrings&) = delete;
    SatelliteStrings& operator=(const SatelliteStrings&) = delete;
    bool ok() const { return module_ != nullptr; }
    // LoadStringW(module, id, out, cap): the units copied, NUL not counted
    // (0: no such string).
    int Load(unsigned id, char16_t* out, int cap) const;

private:
    void* module_ = nullptr;
};

}  // namespace qxbench
