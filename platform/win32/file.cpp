// Files on Windows: CreateFileW with the sharing each reader asks for, and
// stamps from one attribute query of the path.
#include <windows.h>

#include "platform/os.h"
#include "platform/path.h"

namespace qx::platform::os {

namespace {
const wchar_t* W(const char16_t* s) {
    return reinterpret_cast<const wchar_t*>(s);
}

// FILETIME counts 100 ns from 1601; split into whole seconds first, so no
// date overflows.
FileTime UnixTime(uint64_t ticks) {
    constexpr int64_t kEpochSeconds = 11644473600LL;  // 1601 to 1970
    const int64_t sec = static_cast<int64_t>(ticks / 10'000'000) - kEpochSeconds;
    return {sec, static_cast<int32_t>(ticks % 10'000'000) * 100};
}

FileTime UnixTime(const FILETIME& ft) {
    return UnixTime((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FileResult Failure(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return FileResult::kAbsent;
        default:
            return FileResult::kFailed;
    }
}

// The path query that also gives the change time, which neither
// GetFileAttributesExW nor GetFileInformationByHandle reports. Opening the
// file for a handle query costs about ten times as much (under Wine an open
// and close alone take longer than the system's whole profile lookup).
struct NetworkOpenInformation {
    LARGE_INTEGER creation, access, write, change, allocation, end_of_file;
    ULONG attributes;
};
struct CountedString {
    USHORT length, maximum;
    PWSTR buffer;
};
struct ObjectAttributes {
    ULONG length;
    HANDLE root;
    CountedString* name;
    ULONG attributes;
    PVOID descriptor, quality;
};
}  // namespace
}  // namespace qx::platform::os

// Imported from ntdll.dll, which every Windows version has. (Looked up at run
// time instead, the lookup costs the system's loader a record on every load
// of this library under some systems.)
extern "C" __declspec(dllimport) LONG WINAPI
    NtQueryFullAttributesFile(qx::platform::os::ObjectAttributes*,
                              qx::platform::os::NetworkOpenInformation*);

namespace qx::platform::os {
namespace {

// The native name of a Win32 path: the full path after "\??\", a share
// after "\??\UNC\". False when it does not fit.
bool NativeName(const char16_t* path, wchar_t* out, size_t cap) {
    constexpr size_t kPrefix = 8;  // room for "\??\UNC\"
    wchar_t* body = out + kPrefix;
    const DWORD n = GetFullPathNameW(W(path), static_cast<DWORD>(cap - kPrefix), body, nullptr);
    if (n == 0 || n >= cap - kPrefix) return false;
    const wchar_t* rest = body;
    const wchar_t* prefix = L"\\??\\";
    if (body[0] == L'\\' && body[1] == L'\\') {
        if ((body[2] == L'?' || body[2] == L'.') && body[3] == L'\\') {
            rest = body + 4;  // already a device or native-form path
        } else {
            rest = body + 2;
            prefix = L"\\??\\UNC\\";
        }
    }
    size_t p = 0;
    while (prefix[p]) ++p;
    wchar_t* start = const_cast<wchar_t*>(rest) - p;
    for (size_t i = 0; i < p; ++i) start[i] = prefix[i];
    if (start != out) {
        size_t i = 0;
        for (; start[i]; ++i) out[i] = start[i];
        out[i] = 0;
    }
    return true;
}
}  // namespace

FileResult Open(const char16_t* path, FileSharing sharing, OpenFile& file) {
    const DWORD share = sharing == FileSharing::kEveryone
                            ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                            : FILE_SHARE_READ;
    HANDLE h = CreateFileW(W(path), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Failure(GetLastError());
    LARGE_INTEGER size;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        return FileResult::kFailed;
    }
    file.handle = reinterpret_cast<intptr_t>(h);
    file.size = static_cast<uint64_t>(size.QuadPart);
    return FileResult::kOk;
}

bool Read(const OpenFile& file, char* p, size_t n, size_t& got) {
    DWORD read = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(file.handle), p, static_cast<DWORD>(n), &read,
                    nullptr))
        return false;
    got = read;
    return true;
}

void Close(const OpenFile& file) {
    CloseHandle(reinterpret_cast<HANDLE>(file.handle));
}

namespace {

constexpr size_t kNativeUnits = kMaxPathUnits + 16;

FileResult QueryNative(const wchar_t* name, FileStamp& stamp) {
    size_t len = 0;
    while (name[len]) ++len;
    CountedString counted{static_cast<USHORT>(len * sizeof(wchar_t)),
                          static_cast<USHORT>((len + 1) * sizeof(wchar_t)),
                          const_cast<wchar_t*>(name)};
    ObjectAttributes attributes{sizeof(ObjectAttributes),        nullptr, &counted,
                                0x40 /* OBJ_CASE_INSENSITIVE */, nullptr, nullptr};
    NetworkOpenInformation info;
    const LONG status = NtQueryFullAttributesFile(&attributes, &info);
    if (status < 0) {
        const ULONG code = static_cast<ULONG>(status);
        const bool absent = code == 0xC0000034 /* name not found */ ||
                            code == 0xC000003A /* path not found */ ||
                            code == 0xC0000033 /* name invalid */;
        return absent ? FileResult::kAbsent : FileResult::kFailed;
    }
    if (info.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return FileResult::kFailed;
    // The creation time stands for the file's identity: a file put in the
    // path's place by a rename or a new creation has its own, and moves the
    // change time besides.
    stamp.identity_a = static_cast<uint64_t>(info.creation.QuadPart);
    stamp.identity_b = 0;
    stamp.size = static_cast<uint64_t>(info.end_of_file.QuadPart);
    stamp.modified = UnixTime(static_cast<uint64_t>(info.write.QuadPart));
    stamp.changed = UnixTime(static_cast<uint64_t>(info.change.QuadPart));
    return FileResult::kOk;
}

// A drive and a root ("C:\"), or a share or device ("\\..."): the full path
// of such a name does not depend on the current folder or drive.
bool FullyQualified(const char16_t* p) {
    auto sep = [](char16_t c) { return c == u'\\' || c == u'/'; };
    if (sep(p[0])) return sep(p[1]);
    return ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) && p[1] == u':' &&
           sep(p[2]);
}

}  // namespace

FileResult Query(const char16_t* path, FileStamp& stamp) {
    wchar_t name[kNativeUnits];
    if (!NativeName(path, name, kNativeUnits)) return FileResult::kFailed;
    return QueryNative(name, stamp);
}

// A relative path is resolved again at each query: the current folder may move.
static_assert(QueryPath::kBytes >= kNativeUnits * sizeof(wchar_t), "a native name fits");

size_t PrepareQuery(const char16_t* path, void* form) {
    wchar_t* name = static_cast<wchar_t*>(form);
    if (!FullyQualified(path) || !NativeName(path, name, kNativeUnits)) return 0;
    size_t n = 0;
    while (name[n]) ++n;
    return (n + 1) * sizeof(wchar_t);
}

FileResult QueryPrepared(const void* form, FileStamp& stamp) {
    return QueryNative(static_cast<const wchar_t*>(form), stamp);
}

// The clock the file system stamps files with. Its coarse tick (up to about
// 16 ms) only makes the age guard stricter: "now" is never ahead of the real
// time. (The precise clock is Windows 8's, and looking it up at run time
// costs the loader a record per load under some systems.)
FileTime Now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return UnixTime(ft);
}

}  // namespace qx::platform::os
