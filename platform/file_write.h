// What the qxres command needs to write the files people own: what a path
// names (links followed one by one, so that a link can stay a link), folders
// listed and made, and each new text staged beside the file it replaces and
// then put in its place in one step. The library itself never writes a file.
// Paths have no length limit here; a POSIX path's lone U+DC80 .. U+DCFF are
// the bytes of a name that is not UTF-8 (util/utf.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qx::platform {

// What a path names once its links are followed. `why` says it in words ("a
// file", "a folder", "a FIFO", ... and for kFailed the system's reason).
enum class PathKind { kAbsent, kFile, kFolder, kOther, kFailed };
PathKind KindOf(const std::u16string& path, std::string* why = nullptr);

// Where a chain of symbolic links ends.
struct FollowedPath {
    enum Outcome { kOk, kAbsent, kDangling, kLoop, kFailed } outcome = kAbsent;
    // kOk: the path at the end of the chain (`path` itself when it is no
    // link); kDangling: where the last link points, when the system says.
    std::u16string path;
    bool through_link = false;  // `path` was a link
    std::string why;            // kFailed: the system's reason
};
FollowedPath FollowLinks(const std::u16string& path);

// The names in `folder`, without "." and "..", in no particular order.
bool ListFolder(const std::u16string& folder, std::vector<std::u16string>& names, std::string& why);
// Makes `folder` and the parents it lacks; true when it is a folder afterwards.
bool MakeFolders(const std::u16string& folder, std::string& why);
// True when both paths exist and name the same file or folder.
bool SameFile(const std::u16string& a, const std::u16string& b);
// How many names the file has (hard links); 0 when it cannot be told.
uint64_t NameCount(const std::u16string& path);

// False, with `why`, when the running user should not replace the existing
// file at `path`: it may not write it or its folder, or it is marked
// read-only (POSIX: no write bit at all, even for a user who may write
// anything; Windows: the read-only attribute).
bool MayReplace(const std::u16string& path, std::string& why);
// False, with `why`, when the running user may not create a file in `folder`.
bool MayCreateIn(const std::u16string& folder, std::string& why);

// A new text staged beside the file it is to replace.
struct StagedFile {
    std::u16string path;     // its own name: TARGET.qxres-XXXXXXXX
    std::u16string target;   // the file it replaces, or creates
    bool owner_kept = true;  // POSIX: the target's owner and group were given to it
};
constexpr char16_t kStagedSuffix[] = u".qxres-";

// Creates a file under a new, unique name in `target`'s folder (exclusively:
// a name that any file or link holds is never opened), writes `bytes` whole,
// flushes them to disk and gives the file `target`'s permissions when it
// exists (POSIX: mode, and owner and group as far as this process may set
// them; Windows: its attributes), else those of a new file. False with `why`
// on any failure; then nothing is left behind.
bool StageFile(const std::u16string& target, const std::string& bytes, StagedFile& staged,
               std::string& why);
// Renames the staged file over its target in one step, so that a reader
// sees the old file or the new one.
bool PutInPlace(const StagedFile& staged, std::string& why);
void DiscardStaged(const StagedFile& staged);
// POSIX: flushes `folder`'s entries to disk after renames into it, so that
// they outlast a crash; nothing to do on Windows, whose rename writes
// through.
bool SyncFolder(const std::u16string& folder, std::string& why);
// Files beside `target` named as staged files of it are: what a run that
// was stopped left behind.
std::vector<std::u16string> StagedLeftovers(const std::u16string& target);

// The folder part of `path` ("" for a bare name) and its last name.
std::u16string FolderOf(const std::u16string& path);
std::u16string NameOf(const std::u16string& path);
// `folder` and `name` with one separator between them; `name` alone for an
// empty folder.
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name);

}  // namespace qx::platform
