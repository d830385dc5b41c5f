// The benchmarks' system services on Windows (and under Wine).
#include <windows.h>

#include <cstdlib>
#include <new>

#include "bench_os.h"

namespace qxbench {

namespace {

// Converts UTF-8 in two calls: the first counts the units, the second writes them. The length -1
// makes both include the terminator, which the final resize drops: "abc" gives n = 4 and a string
// of 3. A failed conversion gives n = 0 and ends as an empty string.
std::wstring Wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
    w.resize(w.size() - 1);
    return w;
}

}  // namespace

// A Unix path from the build (/work/...) names drive Z:, where Wine maps the
// root of the Unix file system.
std::string DataDir() {
    const char* env = std::getenv("QXRES_BENCH_DATA");
    std::string dir = env && *env ? env : QXRES_BENCH_DATA_DIR;
    // Tested before the slashes are turned, as the test looks for a forward one: "/work/data"
    // becomes "Z:\work\data".
    if (!dir.empty() && dir[0] == '/') dir = "Z:" + dir;
    for (char& c : dir)
        if (c == '/') c = '\\';
    return dir;
}

// The shared file names use forward slashes, so "load2k/QXResKor.ini" becomes
// "load2k\QXResKor.ini" before it is joined.
std::string DataPath(const std::string& relative) {
    std::string r = relative;
    for (char& c : r)
        if (c == '/') c = '\\';
    return DataDir() + "\\" + r;
}

bool SetWriteTimeAgo(const std::string& path, int seconds) {
    // The right to write attributes is all SetFileTime needs; sharing lets the file be open
    // elsewhere for reading or writing.
    HANDLE h = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Joins the two 32-bit halves so that the subtraction can borrow across them.
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // FILETIME counts 100 ns steps, 10,000,000 to the second. An hour is 36,000,000,000 steps,
    // more than 32 bits hold, hence the cast before the multiplication.
    t.QuadPart -= static_cast<ULONGLONG>(seconds) * 10000000ULL;
    FILETIME past;
    past.dwLowDateTime = t.LowPart;
    past.dwHighDateTime = t.HighPart;
    // The null leaves the creation time as it was.
    const BOOL ok = SetFileTime(h, nullptr, &past, &past);
    CloseHandle(h);
    return ok != 0;
}

bool RewriteFile(const std::string& path, const std::string& bytes) {
    // TRUNCATE_EXISTING fails on a missing file rather than creating one, and it requires
    // GENERIC_WRITE.
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    // Make the write time now even where the system defers it to the close.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SetFileTime(h, nullptr, &now, &now);
    CloseHandle(h);
    // Only the write decides the result; the time set just before is not checked.
    return ok && done == bytes.size();
}

struct StatProbe::Impl {
    std::wstring path;
};

// Converts the path once here, so a probe does not pay for the UTF-16 conversion.
StatProbe::StatProbe(const std::string& path) : impl_(new Impl{Wide(path)}) {}
StatProbe::~StatProbe() = default;

bool StatProbe::operator()() const {
    WIN32_FILE_ATTRIBUTE_DATA a;
    return GetFileAttributesExW(impl_->path.c_str(), GetFileExInfoStandard, &a) != 0;
}

WholeFileReader::WholeFileReader() = default;
WholeFileReader::~WholeFileReader() {
    if (data_) ::operator delete(data_, std::align_val_t(64));
}

size_t WholeFileReader::Read(const std::string& path) {
    // Sharing for reading only makes the open fail while another handle can write to the file.
    HANDLE h =
        CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        return 0;
    }
    // The extra byte gives even an empty file a real buffer and lets the loop meet the end of the
    // file.
    const size_t want = static_cast<size_t>(size.QuadPart) + 1;
    // Grows only when the file no longer fits, so repeated reads of one file reuse the block.
    if (want > capacity_) {
        if (data_) ::operator delete(data_, std::align_val_t(64));
        data_ = static_cast<char*>(::operator new(want, std::align_val_t(64)));
        capacity_ = want;
    }
    size_t have = 0;
    for (;;) {
        DWORD got = 0;
        // Success with zero bytes is how ReadFile reports the end of the file.
        if (!ReadFile(h, data_ + have, static_cast<DWORD>(want - have), &got, nullptr) || !got)
            break;
        have += got;
        if (have == want) break;
    }
    CloseHandle(h);
    return have;
}

size_t SystemProfileString(const char* section, const char* key, const char* fallback, char* out,
                           size_t cap, const char* path) {
    return GetPrivateProfileStringA(section, key, fallback, out, static_cast<DWORD>(cap), path);
}

bool GettextBind() {
    return false;
}

const char* GettextLookup(const char*) {
    return nullptr;
}

// Mapped as data, the module runs none of its own code. A failed load leaves module_ null, which
// ok() reports.
SatelliteStrings::SatelliteStrings()
    : module_(LoadLibraryExW(Wide(DataPath(kSatelliteDll)).c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}

SatelliteStrings::~SatelliteStrings() {
    if (module_) FreeLibrary(static_cast<HMODULE>(module_));
}

int SatelliteStrings::Load(unsigned id, char16_t* out, int cap) const {
    // wchar_t is 16 bits wide here, so the cast keeps the units as they are. cap must be above 0:
    // with 0, LoadStringW stores a pointer to the resource in the buffer instead of copying the
    // text.
    return LoadStringW(static_cast<HMODULE>(module_), id, reinterpret_cast<wchar_t*>(out), cap);
}

}  // namespace qxbench
