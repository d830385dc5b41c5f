// What each operating system's files (posix/, win32/) give the shared front:
// system calls only. The front (file.cpp, registry.cpp, codepage.cpp,
// windows_directory.cpp, large_block.cpp, threads.cpp) runs the fault seams
// and the logic that is the same everywhere, and is what the rest of the
// library calls for those services. Three services have no front, as they
// have no seam and nothing shared: the OS files implement path.h (the
// separator and where a bare name is looked for), codepage.h's
// AnsiText::ConvertBySystem (behind the front's Convert, which holds its
// seam) and lifetime.h directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_write.h"
#include "platform/windows_directory.h"

namespace qx::platform::os {

// A file opened for reading; `handle` is the system's descriptor or handle.
struct OpenFile {
    intptr_t handle = 0;
    uint64_t size = 0;  // as the system gave it when opened
};

// Opens the regular file at `path` (not empty) without ever blocking: kFailed
// for a FIFO, a device or a folder; kAbsent for no such file or folder.
FileResult Open(const char16_t* path, FileSharing sharing, OpenFile& file);
// One read of at most `n` bytes into `p` (retried when interrupted); `got`
// is 0 at the end of the file. False on a read error.
bool Read(const OpenFile& file, char* p, size_t n, size_t& got);
void Close(const OpenFile& file);

FileResult Query(const char16_t* path, FileStamp& stamp);
// Writes into `form` (QueryPath::kBytes, 8-aligned) what QueryPrepared
// queries in `path`'s stead, and gives the bytes it takes with its
// terminator; 0 when `path` must be prepared anew at each query.
size_t PrepareQuery(const char16_t* path, void* form);
FileResult QueryPrepared(const void* form, FileStamp& stamp);
FileTime Now();

int ReadRegistryValue(const char16_t* key_path, const char16_t* value_name, void* data,
                      uint32_t size_bytes);

WindowsDirectoryFn WindowsDirectory();

// Large blocks: whether the system maps them itself (else the heap serves),
// a mapping of `len` bytes (a whole number of pages; from kLargePageBytes on,
// starting on a kLargePageBytes boundary), which throws std::bad_alloc, and
// its release.
constexpr size_t kLargePageBytes = size_t{2} << 20;
bool MapsLargeBlocks();
void* MapLarge(size_t len);
void UnmapLarge(void* block, size_t len) noexcept;

// What the tests set through test_roots.h; null when they set nothing.
const char* EtcRootForTesting();
const char* WindowsDirForTesting();
const char* WindowsDirectoryExportForTesting();

// Writing, for the qxres command (file_write.h). `error` is the system's
// code (errno, GetLastError), which ErrorText puts in words.
std::string ErrorText(uint32_t error);
PathKind Kind(const char16_t* path, std::string* why);
FollowedPath Follow(const char16_t* path);
bool List(const char16_t* folder, std::vector<std::u16string>& names, uint32_t& error);
// kExists when the name is taken (by anything: a link too).
enum class MakeResult { kOk, kExists, kFailed };
MakeResult MakeFolder(const char16_t* path, uint32_t& error);
bool Identity(const char16_t* path, uint64_t& a, uint64_t& b);
uint64_t Names(const char16_t* path);
bool Writable(const char16_t* path, bool& may, std::string& why, uint32_t& error);
// A new file at `path`, never through a link; `like_private`: readable by
// its owner alone until KeepAccess gives it the mode of the file it replaces.
MakeResult CreateNew(const char16_t* path, bool like_private, intptr_t& handle, uint32_t& error);
bool Write(intptr_t handle, const char* p, size_t n, size_t& wrote, uint32_t& error);
// Gives the open file the permissions of the file at `like`.
bool KeepAccess(intptr_t handle, const char16_t* like, bool& owner_kept, uint32_t& error);
bool Flush(intptr_t handle, uint32_t& error);
bool CloseNew(intptr_t handle, uint32_t& error);
bool Rename(const char16_t* from, const char16_t* to, uint32_t& error);
void Remove(const char16_t* path);
bool SyncFolder(const char16_t* folder, uint32_t& error);
// Bits that differ from one run to the next: the process id, the clock, an
// address.
uint64_t Entropy();

// Reader-writer locks in `state` (RwLock::kStateBytes bytes, 8-aligned).
void RwInit(void* state);
void RwDestroy(void* state);
void RwAcquire(void* state);
bool RwTryAcquire(void* state);  // true: held, without waiting
void RwRelease(void* state);
void RwAcquireShared(void* state);
void RwReleaseShared(void* state);

// A slot of which each thread has its own value (null at first); `at_end`
// runs with a thread's value, when not null, as that thread ends. Deleting
// the slot runs no more of them.
bool ThreadSlotCreate(void (*at_end)(void*), uintptr_t& slot);
void ThreadSlotDelete(uintptr_t slot);
void* ThreadSlotGet(uintptr_t slot);
bool ThreadSlotSet(uintptr_t slot, void* value);

}  // namespace qx::platform::os
