// Writing on Windows: CreateFileW with CREATE_NEW for staged files, their
// attributes set through the open handle, FlushFileBuffers, and MoveFileExW
// to put them in place; links followed by the system in one step.
#include <windows.h>

#include "platform/os.h"
#include "util/utf.h"

namespace qx::platform::os {

namespace {

// Windows' wchar_t is a 16-bit unit like char16_t, so the cast only relabels the text; nothing is
// copied, and the result lives as long as `s`.
const wchar_t* W(const char16_t* s) {
    return reinterpret_cast<const wchar_t*>(s);
}

// Kind and Follow treat these errors as "nothing there" instead of as failures, so a malformed
// name or an unreachable share counts as absent too.
bool NotFound(DWORD e) {
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ||
           e == ERROR_BAD_NETPATH || e == ERROR_BAD_NET_NAME;
}

// Opens whatever the path finally names, a folder too, for its metadata only.
HANDLE OpenForQuery(const char16_t* path) {
    // Asking for no access rights keeps other programs' share modes from refusing the open.
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened, and leaving out
    // FILE_FLAG_OPEN_REPARSE_POINT makes the system go through links to their target.
    return CreateFileW(W(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The attributes that say how a file is shown and kept, which a replacement
// keeps; read-only is refused before anything is written.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The largest count one WriteFile takes (a DWORD); the front loops.
constexpr size_t kMaxOneWrite = 0x40000000;

}  // namespace

// Gives the system's message for `error` as UTF-8 without its closing full stop and line end, so
// that it can stand inside a longer sentence.
std::string ErrorText(uint32_t error) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system takes the address of `text` and stores its
    // own buffer there, hence the cast and the LocalFree below. No arguments are passed, so
    // inserts such as %1 must be left alone.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string s;
    if (n && text) s.assign(reinterpret_cast<const char16_t*>(text), n);
    if (text) LocalFree(text);
    // "Access is denied.\r\n" loses LF, CR and the full stop in turn and becomes "Access is
    // denied".
    while (!s.empty() &&
           (s.back() == u'\n' || s.back() == u'\r' || s.back() == u' ' || s.back() == u'.'))
        s.pop_back();
    if (s.empty()) return "system error " + std::to_string(error);
    return ToUtf8(s);
}

// `why` may be null. It is filled for each result except kAbsent, which leaves it as it was. Links
// are followed, so the answer is about the target.
PathKind Kind(const char16_t* path, std::string* why) {
    HANDLE h = OpenForQuery(path);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (NotFound(e)) return PathKind::kAbsent;
        if (why)
            *why = e == ERROR_CANT_RESOLVE_FILENAME ? "a link that leads to itself" : ErrorText(e);
        return PathKind::kFailed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    // A pipe or a console opens as well but is not of disk type. The && then skips the query and
    // leaves `info` unset, so `info` may be read only once `got` is true.
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    const bool got = disk && GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!got) {
        if (why) *why = "not a regular file";
        return PathKind::kOther;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (why) *why = "a folder";
        return PathKind::kFolder;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
        if (why) *why = "a device";
        return PathKind::kOther;
    }
    if (why) *why = "a file";
    return PathKind::kFile;
}

// Finds the file a write to `path` should really replace. Without a link `path` stays as asked;
// through a link it becomes the final path, or is cleared when the target cannot be opened.
FollowedPath Follow(const char16_t* path) {
    FollowedPath f;
    f.path = path;
    // This call reports on a link itself, not on its target, so a dangling link passes here and
    // fails only at the open below.
    const DWORD attributes = GetFileAttributesW(W(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        f.outcome = NotFound(e)                        ? FollowedPath::kAbsent
                    : e == ERROR_CANT_RESOLVE_FILENAME ? FollowedPath::kLoop
                                                       : FollowedPath::kFailed;
        if (f.outcome == FollowedPath::kFailed) f.why = ErrorText(e);
        return f;
    }
    // The system follows a whole chain of links when it opens a file, and
    // tells the final path. (Some systems report a link without its reparse
    // attribute: the final path tells those too.)
    const bool reparse = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
    HANDLE h = OpenForQuery(path);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (!reparse) {
            f.outcome = FollowedPath::kFailed;
            f.why = ErrorText(e);
            return f;
        }
        // The link exists but its target did not open: here "not found" means dangling, not
        // absent.
        f.through_link = true;
        f.path.clear();
        f.outcome = NotFound(e)                        ? FollowedPath::kDangling
                    : e == ERROR_CANT_RESOLVE_FILENAME ? FollowedPath::kLoop
                                                       : FollowedPath::kFailed;
        f.why = ErrorText(e);
        return f;
    }
    std::u16string final(1024, u'\0');
    DWORD n = GetFinalPathNameByHandleW(h, reinterpret_cast<wchar_t*>(final.data()),
                                        static_cast<DWORD>(final.size()), 0);
    // On success the count leaves out the NUL and is below the size; when the room is too small it
    // is the size needed, NUL included. A result of 1500 against 1024 units leads to a second call
    // with 1501.
    if (n >= final.size()) {
        final.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, reinterpret_cast<wchar_t*>(final.data()),
                                      static_cast<DWORD>(final.size()), 0);
    }
    CloseHandle(h);
    f.outcome = FollowedPath::kOk;
    if (n == 0 || n >= final.size()) {
        // No final path: a file that is no link is replaced where it is.
        if (!reparse) return f;
        f.outcome = FollowedPath::kFailed;
        f.why = ErrorText(GetLastError());
        return f;
    }
    // The share prefix is tested first because it also begins with the shorter one.
    // "\\?\UNC\srv\s\a.ini" loses eight units and gains two, giving "\\srv\s\a.ini";
    // "\\?\C:\d\a.ini" loses four.
    final.resize(n);
    // "\\?\C:\..." names a drive path, "\\?\UNC\server\..." a share.
    if (final.compare(0, 8, u"\\\\?\\UNC\\") == 0)
        final = u"\\\\" + final.substr(8);
    else if (final.compare(0, 4, u"\\\\?\\") == 0)
        final = final.substr(4);
    // The first call only measures. If either call fails, `full` ends up empty, which counts as
    // different from the final path.
    std::u16string full(GetFullPathNameW(W(path), 0, nullptr, nullptr) + 1, u'\0');
    const DWORD m = GetFullPathNameW(W(path), static_cast<DWORD>(full.size()),
                                     reinterpret_cast<wchar_t*>(full.data()), nullptr);
    full.resize(m < full.size() ? m : 0);
    // Compared without regard to case, since the caller's spelling may differ from the stored one.
    // A link in a parent folder shows up here even though the file itself has no reparse
    // attribute.
    const bool same =
        !full.empty() && CompareStringOrdinal(reinterpret_cast<const wchar_t*>(full.data()),
                                              static_cast<int>(full.size()),
                                              reinterpret_cast<const wchar_t*>(final.data()),
                                              static_cast<int>(final.size()), TRUE) == CSTR_EQUAL;
    if (reparse || !same) {
        f.through_link = true;
        f.path = final;
    }
    return f;
}

// Appends to `names` without clearing it. On failure, names found before the error stay in it.
bool List(const char16_t* folder, std::vector<std::u16string>& names, uint32_t& error) {
    std::u16string pattern = folder;
    if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(W(pattern.c_str()), &found);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND;  // an empty folder (no "." even)
    }
    do {
        const std::u16string name = reinterpret_cast<const char16_t*>(found.cFileName);
        if (name != u"." && name != u"..") names.push_back(name);
    } while (FindNextFileW(h, &found));
    // Read before FindClose, which could overwrite it. The loop also ends on a real error, so only
    // ERROR_NO_MORE_FILES proves the list complete; `error` is therefore nonzero after success
    // too.
    error = GetLastError();
    FindClose(h);
    return error == ERROR_NO_MORE_FILES;
}

// kExists says only that the name is taken, perhaps by a file, and `error` is set then as well.
MakeResult MakeFolder(const char16_t* path, uint32_t& error) {
    if (CreateDirectoryW(W(path), nullptr)) return MakeResult::kOk;
    error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MakeResult::kExists
                                                                       : MakeResult::kFailed;
}

namespace {

bool Information(const char16_t* path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = OpenForQuery(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool got = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return got;
}

}  // namespace

// Two names of one file, hard links or links followed, give the same pair. On failure `a` and `b`
// are left untouched.
bool Identity(const char16_t* path, uint64_t& a, uint64_t& b) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!Information(path, info)) return false;
    a = info.dwVolumeSerialNumber;
    // Widened before the shift, which would otherwise push a 32-bit value out of its own width:
    // high 1 and low 2 give 0x100000002.
    b = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

// Counts the file's hard links; 0 means it could not be queried.
uint64_t Names(const char16_t* path) {
    BY_HANDLE_FILE_INFORMATION info;
    return Information(path, info) ? info.nNumberOfLinks : 0;
}

// The return value tells whether the question could be answered, `may` is the answer. `why` is set
// only with a "no", `error` only when false is returned.
bool Writable(const char16_t* path, bool& may, std::string& why, uint32_t& error) {
    const DWORD attributes = GetFileAttributesW(W(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = GetLastError();
        return false;
    }
    // A folder's read-only attribute only marks it as special to the shell.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        may = true;
        return true;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        may = false;
        why = "read-only (its read-only attribute is set)";
        return true;
    }
    // Whether its access rights let this user write it: an open for writing
    // that changes nothing.
    HANDLE h =
        CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // Only a denial of access is a "no". Another error, such as a sharing violation, says
        // nothing about the user's rights and is passed on.
        if (e != ERROR_ACCESS_DENIED) {
            error = e;
            return false;
        }
        may = false;
        why = "not writable by this user";
        return true;
    }
    CloseHandle(h);
    may = true;
    return true;
}

// The unnamed flag has no effect here. The caller owns `handle` until CloseNew; with a share mode
// of 0, nobody else can open the file's data or rename it before then.
MakeResult CreateNew(const char16_t* path, bool, intptr_t& handle, uint32_t& error) {
    // CREATE_NEW: a name that exists, a link planted there too, is never opened.
    HANDLE h =
        CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? MakeResult::kExists
                                                                           : MakeResult::kFailed;
    }
    handle = reinterpret_cast<intptr_t>(h);
    return MakeResult::kOk;
}

// May write less than asked, so the caller goes on from `wrote`. `n` must be at least 1, since a
// write of no bytes is reported as a full disk.
bool Write(intptr_t handle, const char* p, size_t n, size_t& wrote, uint32_t& error) {
    DWORD done = 0;
    // Capped before the cast: 4 GiB would otherwise become a DWORD of 0. A 3 GiB block takes at
    // least three calls.
    if (!WriteFile(reinterpret_cast<HANDLE>(handle), p,
                   static_cast<DWORD>(n > kMaxOneWrite ? kMaxOneWrite : n), &done, nullptr)) {
        error = GetLastError();
        return false;
    }
    if (done == 0) {
        error = ERROR_DISK_FULL;
        return false;
    }
    wrote = done;
    return true;
}

// Copies attributes only, from `like` to the open file; `owner_kept` is true whatever happens.
bool KeepAccess(intptr_t handle, const char16_t* like, bool& owner_kept, uint32_t& error) {
    owner_kept = true;
    const DWORD attributes = GetFileAttributesW(W(like));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = GetLastError();
        return false;
    }
    FILE_BASIC_INFO basic = {};  // times of zero stay as they are
    // Zero would mean "leave unchanged", so FILE_ATTRIBUTE_NORMAL stands for "none of these".
    // Read-only, hidden and archive (0x23) come out as hidden and archive (0x22).
    basic.FileAttributes =
        attributes & kKeptAttributes ? attributes & kKeptAttributes : FILE_ATTRIBUTE_NORMAL;
    if (SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), FileBasicInfo, &basic,
                                   sizeof basic))
        return true;
    error = GetLastError();
    return false;
}

// Needs the handle still open, so it must come before CloseNew.
bool Flush(intptr_t handle, uint32_t& error) {
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) return true;
    error = GetLastError();
    return false;
}

// Must precede Rename of the same file: the handle from CreateNew shares nothing, so the move
// would meet a sharing violation.
bool CloseNew(intptr_t handle, uint32_t& error) {
    if (CloseHandle(reinterpret_cast<HANDLE>(handle))) return true;
    error = GetLastError();
    return false;
}

// Replaces an existing file at `to`. Copying is not allowed as a fallback, so a move to another
// volume fails instead of leaving a half-written target.
bool Rename(const char16_t* from, const char16_t* to, uint32_t& error) {
    if (MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = GetLastError();
    return false;
}

// A failure is not reported; given a link, it deletes the link and not the target.
void Remove(const char16_t* path) {
    DeleteFileW(W(path));
}

// Does nothing and leaves the error untouched; Rename already asks for write-through.
bool SyncFolder(const char16_t*, uint32_t&) {
    return true;
}

// Mixes the process id in the high bits, the tick count and a stack address, so processes and
// threads asking in the same tick tend to differ. Values can repeat: two calls at the same stack
// depth within one tick give the same number.
uint64_t Entropy() {
    int here = 0;
    return static_cast<uint64_t>(GetCurrentProcessId()) << 40 ^ GetTickCount64() ^
           reinterpret_cast<uintptr_t>(&here);
}

}  // namespace qx::platform::os
