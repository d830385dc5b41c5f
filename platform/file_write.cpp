// The writing services' front: unique staged names, the write loop and the
// fault seams, over the system calls of posix/file_write.cpp and
// win32/file_write.cpp.
#include "platform/file_write.h"

#include "platform/fault.h"
#include "platform/os.h"
#include "platform/path.h"

namespace qx::platform {

namespace {

bool IsSeparator(char16_t c) {
    return c == u'/' || c == PathSeparator();
}

// Eight letters and digits, 41 bits drawn afresh for every name from a
// generator seeded by what differs between runs (the process, the clock,
// where the system put this program): the name need only be unlikely, as
// the exclusive creation refuses any name that is taken.
std::u16string UniqueTail() {
    // Seeded at the first call and carried on from there. The low bit is forced on because these
    // shifts and xors turn zero into zero, which would make every name the same.
    static uint64_t state = os::Entropy() | 1;
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::u16string tail;
    for (int i = 0; i < 8; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        tail += static_cast<char16_t>(kDigits[state % 36]);
    }
    return tail;
}

}  // namespace

// Cuts after the last separator, then drops the separators before it: "/a/b" gives "/a", "a//b"
// gives "a", "/a" gives "/" and "a" gives "". A trailing separator leaves an empty last name, so
// "a/b/" gives "a/b".
std::u16string FolderOf(const std::u16string& path) {
    size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) --end;
    if (end == 0) return u"";
    // The root keeps its separator; any other folder loses it.
    size_t keep = end;
    while (keep > 1 && IsSeparator(path[keep - 1])) --keep;
    return keep == 1 && IsSeparator(path[0]) ? path.substr(0, 1) : path.substr(0, keep);
}

std::u16string NameOf(const std::u16string& path) {
    size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) --end;
    return path.substr(end);
}

// Only the end of `folder` is looked at; a separator that begins `name` would be kept as well.
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
    if (folder.empty()) return name;
    if (IsSeparator(folder.back())) return folder + name;
    return folder + PathSeparator() + name;
}

// An empty path is absent without asking the system, and `why` is then left untouched.
PathKind KindOf(const std::u16string& path, std::string* why) {
    if (path.empty()) return PathKind::kAbsent;
    return os::Kind(path.c_str(), why);
}

FollowedPath FollowLinks(const std::u16string& path) {
    if (path.empty()) return {};
    return os::Follow(path.c_str());
}

bool ListFolder(const std::u16string& folder, std::vector<std::u16string>& names,
                std::string& why) {
    names.clear();
    uint32_t error = 0;
    // An empty folder stands for the current one, to match what FolderOf returns for a bare name.
    if (os::List(folder.empty() ? u"." : folder.c_str(), names, error)) return true;
    why = os::ErrorText(error);
    return false;
}

// Works from the deepest folder up, then creates on the way back. For "a/b/c" with only "a"
// present, it finds "c" and "b" absent, stops at "a", makes "b" and then "c". Folders made before
// a failure stay.
bool MakeFolders(const std::u16string& folder, std::string& why) {
    if (folder.empty()) return true;
    const PathKind kind = KindOf(folder, &why);
    if (kind == PathKind::kFolder) return true;
    if (kind != PathKind::kAbsent) {
        // For other kinds `why` already holds KindOf's words; a plain file gets words that say
        // what was expected.
        if (kind == PathKind::kFile) why = "a file, not a folder";
        return false;
    }
    const std::u16string parent = FolderOf(folder);
    // FolderOf("/") is "/" again, so without the comparison an absent root would recurse for ever.
    if (!parent.empty() && parent != folder && !MakeFolders(parent, why)) return false;
    uint32_t error = 0;
    const os::MakeResult made = os::MakeFolder(folder.c_str(), error);
    // Made meanwhile by someone else: as good, if it is a folder.
    if (made == os::MakeResult::kOk) return true;
    if (made == os::MakeResult::kExists && KindOf(folder) == PathKind::kFolder) return true;
    why = os::ErrorText(error);
    return false;
}

bool SameFile(const std::u16string& a, const std::u16string& b) {
    uint64_t a1, a2, b1, b2;
    // The numbers are compared only after both queries succeeded, so two paths that cannot be
    // identified are never the same file, even when their texts are equal.
    return os::Identity(a.c_str(), a1, a2) && os::Identity(b.c_str(), b1, b2) && a1 == b1 &&
           a2 == b2;
}

uint64_t NameCount(const std::u16string& path) {
    return os::Names(path.c_str());
}

namespace {

bool Writable(const std::u16string& path, std::string& why) {
    bool may = false;
    uint32_t error = 0;
    // A false return means the question itself failed, and the reason comes from `error`.
    // Otherwise `may` holds the answer, and the call was handed `why` for its own words.
    if (!os::Writable(path.empty() ? u"." : path.c_str(), may, why, error)) {
        why = os::ErrorText(error);
        return false;
    }
    return may;
}

}  // namespace

bool MayReplace(const std::u16string& path, std::string& why) {
    if (!Writable(path, why)) return false;
    // The folder must be writable too, since the replacement is a new file created in it and
    // renamed over the old one.
    if (Writable(FolderOf(path), why)) return true;
    why = "its folder is " + why;
    return false;
}

bool MayCreateIn(const std::u16string& folder, std::string& why) {
    return Writable(folder, why);
}

// The order is create, write, copy the access, flush, close. The first step to fail sets `why` and
// skips the later ones, except the close, which always runs once a file was created.
bool StageFile(const std::u16string& target, const std::string& bytes, StagedFile& staged,
               std::string& why) {
    staged = StagedFile();
    staged.target = target;
    // Decides whether there are permissions to carry over; for any other kind of target the new
    // file keeps those it was created with.
    const bool replaces = KindOf(target) == PathKind::kFile;
    intptr_t handle = 0;
    uint32_t error = 0;
    // A name taken by anything, a link planted there too, is passed over.
    os::MakeResult made = os::MakeResult::kExists;
    // Only a taken name is tried again; any other error ends the loop at once, and a hundred taken
    // names in a row count as failure.
    for (int attempt = 0; attempt < 100 && made == os::MakeResult::kExists; ++attempt) {
        staged.path = target + kStagedSuffix + UniqueTail();
        made = os::CreateNew(staged.path.c_str(), replaces, handle, error);
    }
    if (made != os::MakeResult::kOk) {
        why = "cannot create a file beside it (" + os::ErrorText(error) + ")";
        staged.path.clear();
        return false;
    }
    bool ok = true;
    // A write may take fewer bytes than offered: if 4 of 10 go through, the next call offers the
    // remaining 6. An empty text makes no write at all, so the write seam is not consulted for it.
    for (size_t at = 0; ok && at < bytes.size();) {
        size_t wrote = 0;
        if (FaultHit(Fault::kFileWrite)) {
            ok = false;
            why = "cannot write the new text (a write failed)";
            break;
        }
        if (!os::Write(handle, bytes.data() + at, bytes.size() - at, wrote, error)) {
            ok = false;
            why = "cannot write the new text (" + os::ErrorText(error) + ")";
            break;
        }
        at += wrote;
    }
    // Needs the handle still open, and comes before the flush so that the flush follows the last
    // change to the file.
    if (ok && replaces && !os::KeepAccess(handle, target.c_str(), staged.owner_kept, error)) {
        ok = false;
        why = "cannot give the new text the file's permissions (" + os::ErrorText(error) + ")";
    }
    if (ok && !os::Flush(handle, error)) {
        ok = false;
        why = "cannot flush the new text to disk (" + os::ErrorText(error) + ")";
    }
    const bool closed = os::CloseNew(handle, error);
    // A close can report a late write error, so it counts as failure, but it must not overwrite
    // the reason of an earlier one.
    if (ok && !closed) {
        ok = false;
        why = "cannot write the new text (" + os::ErrorText(error) + ")";
    }
    if (!ok) {
        // Removed only after the close, as Windows may refuse to delete an open file. The cleared
        // path makes a later DiscardStaged do nothing.
        os::Remove(staged.path.c_str());
        staged.path.clear();
    }
    return ok;
}

// On failure the staged file stays where it is, so the caller can try again or must call
// DiscardStaged.
bool PutInPlace(const StagedFile& staged, std::string& why) {
    uint32_t error = 0;
    if (FaultHit(Fault::kFileReplace)) {
        why = "cannot be replaced (a rename failed)";
        return false;
    }
    if (os::Rename(staged.path.c_str(), staged.target.c_str(), error)) return true;
    why = "cannot be replaced (" + os::ErrorText(error) + ")";
    return false;
}

void DiscardStaged(const StagedFile& staged) {
    if (!staged.path.empty()) os::Remove(staged.path.c_str());
}

// Meant to follow PutInPlace: StageFile flushed the file's content, while the rename changed the
// folder's entries.
bool SyncFolder(const std::u16string& folder, std::string& why) {
    uint32_t error = 0;
    if (os::SyncFolder(folder.empty() ? u"." : folder.c_str(), error)) return true;
    why = os::ErrorText(error);
    return false;
}

// An empty result may also mean that the folder could not be listed. Names match by prefix alone:
// for "a.ini" whatever follows "a.ini.qxres-" is accepted if it is not empty, so the staged file
// of a run still at work is found too.
std::vector<std::u16string> StagedLeftovers(const std::u16string& target) {
    std::vector<std::u16string> names, found;
    std::string why;
    const std::u16string folder = FolderOf(target);
    if (!ListFolder(folder, names, why)) return found;
    const std::u16string prefix = NameOf(target) + kStagedSuffix;
    for (const std::u16string& n : names)
        if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0)
            found.push_back(JoinPath(folder, n));
    return found;
}

}  // namespace qx::platform
