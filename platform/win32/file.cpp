// Files on Windows: CreateFileW sharing read access only, so a file that
// another handle holds open for writing cannot be opened.
#include <windows.h>

#include "platform/fault.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/wide.h"

namespace qx::platform {

namespace {
const wchar_t* W(const char16_t* s) {
    return reinterpret_cast<const wchar_t*>(s);
}

// FILETIME counts 100 ns from 1601; the stamps count ns from 1970.
int64_t UnixNs(const FILETIME& ft) {
    const int64_t t = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (t - 116444736000000000LL) * 100;
}
}  // namespace

bool ReadWholeFile(const char16_t* path, ByteBuffer& bytes) {
    bytes.Resize(0);
    if (!*path || FaultHit(Fault::kFileOpen)) return false;
    HANDLE h = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        return false;
    }
    size_t want = static_cast<size_t>(size.QuadPart) + 1;
    size_t have = 0;
    try {
        for (;;) {
            char* p = bytes.Reserve(want);
            if (FaultHit(Fault::kFileRead)) break;
            const size_t ask = want - have > 0x40000000 ? 0x40000000 : want - have;
            DWORD got = 0;
            if (!ReadFile(h, p + have, static_cast<DWORD>(ask), &got, nullptr) || got == 0) break;
            have += got;
            bytes.Resize(have);
            if (have == want) want *= 2;
        }
    } catch (...) {
        CloseHandle(h);
        throw;
    }
    bytes.Resize(have);
    CloseHandle(h);
    return true;
}

bool StatFile(const char16_t* path, FileStamp& stamp) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &a) ||
        (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // No identity without opening the file; the creation time changes when a
    // file is replaced by another.
    stamp.identity_a = static_cast<uint64_t>(UnixNs(a.ftCreationTime));
    stamp.identity_b = 0;
    stamp.size = (static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    stamp.modified_ns = UnixNs(a.ftLastWriteTime);
    stamp.changed_ns = stamp.modified_ns;
    return true;
}

int64_t NowNs() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    return UnixNs(ft);
}

char16_t PathSeparator() {
    return u'\\';
}

// The system service opens a name without a folder in the Windows directory.
bool ResolveProfilePath(const char16_t* path, char16_t* out) {
    const size_t n = WLen(path);
    if (n >= kMaxPathUnits) return false;
    out[0] = 0;
    if (IsBareName(path)) {
        const UINT w = GetWindowsDirectoryW(reinterpret_cast<wchar_t*>(out), kMaxPathUnits);
        if (w == 0 || w >= kMaxPathUnits) return false;
    }
    return PathAppend(out, path);
}

}  // namespace qx::platform
