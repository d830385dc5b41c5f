/*
 * Plans and carries out a group of file replacements in two steps. Add follows the links of one
 * path, checks what it finds there and appends an entry to files_, or returns false and leaves
 * files_ as it was. Commit walks files_ three times: it stages the new texts, compares the targets
 * with what Add saw, then puts the staged files in place in the order they were added. Both steps
 * append to warnings_, so a caller reads it after Commit to see all of them.
 */
#include "tools/write_set.h"

#include <set>

#include "tools/command_line.h"

namespace qxtools {

namespace qp = qx::platform;

bool WriteSet::Add(const std::u16string& path, std::string bytes, std::string& error) {
    const qp::FollowedPath f = qp::FollowLinks(path);
    File file{path, f.path, std::move(bytes), false, {}};
    switch (f.outcome) {
        case qp::FollowedPath::kOk:
            break;
        case qp::FollowedPath::kAbsent:
            // Nothing exists at the path, so there was no link to follow and the path itself is
            // the target.
            file.target = path;
            file.created = true;
            break;
        case qp::FollowedPath::kDangling:
            error = Shown(path) + ": a link to " +
                    (f.path.empty() ? std::string("a file") : Shown(f.path)) +
                    ", which does not exist";
            return false;
        case qp::FollowedPath::kLoop:
            error = Shown(path) + ": a link that leads to itself";
            return false;
        case qp::FollowedPath::kFailed:
            error = Shown(path) + ": cannot be followed (" + f.why + ")";
            return false;
    }
    // Messages name the path as given and, through a link, the file it leads to, since that second
    // file is the one replaced.
    const std::string shown =
        f.through_link ? Shown(path) + " (a link to " + Shown(file.target) + ")" : Shown(path);
    std::string why;
    if (file.created) {
        const std::u16string folder = qp::FolderOf(path);
        const qp::PathKind kind = qp::KindOf(folder.empty() ? u"." : folder, &why);
        if (kind == qp::PathKind::kAbsent) {
            error = "no such folder: " + Shown(folder);
            return false;
        }
        if (kind != qp::PathKind::kFolder) {
            error = Shown(folder) + ": " + why + ", not a folder";
            return false;
        }
        if (!qp::MayCreateIn(folder, why)) {
            error = shown + ": cannot be created, its folder is " + why;
            return false;
        }
    } else {
        const qp::PathKind kind = qp::KindOf(file.target, &why);
        if (kind != qp::PathKind::kFile) {
            error = shown + ": " + (why.empty() ? "not a regular file" : why) +
                    ", which is not replaced";
            return false;
        }
        if (!qp::MayReplace(file.target, why)) {
            error = shown + ": " + why + ", so it is not replaced";
            return false;
        }
        // Commit compares this stamp with a new one to notice another writer in between.
        qp::QueryFile(file.target.c_str(), file.stamp);
        // Putting a staged file in place gives this one name a new file; further hard links go on
        // naming the old one.
        const uint64_t names = qp::NameCount(file.target);
        if (names > 1)
            warnings_.push_back(shown + " has " + std::to_string(names) +
                                " names (hard links): the others keep the old text");
    }
    // Equal targets clash at once. Two existing files are also compared by identity, which catches
    // hard links and two spellings of one path.
    for (const File& other : files_) {
        if (other.target == file.target ||
            (!file.created && !other.created && qp::SameFile(other.target, file.target))) {
            error =
                shown + " and " + Shown(other.path) + " are one file: it cannot take two new texts";
            return false;
        }
    }
    for (const std::u16string& left : qp::StagedLeftovers(file.target))
        warnings_.push_back(Shown(left) +
                            ": left by an earlier run that was stopped; neither used nor removed");
    files_.push_back(std::move(file));
    return true;
}

WriteSet::Outcome WriteSet::Commit() {
    Outcome outcome;
    std::vector<qp::StagedFile> staged;
    // Removes the staged files from index `from` on; those before it are already in place.
    auto discard = [&](size_t from) {
        for (size_t k = from; k < staged.size(); ++k) qp::DiscardStaged(staged[k]);
    };
    for (const File& f : files_) {
        qp::StagedFile s;
        std::string why;
        if (!qp::StageFile(f.target, f.bytes, s, why)) {
            // The file that failed was not yet added to `staged`, so this covers the ones before
            // it.
            discard(0);
            outcome.ok = false;
            outcome.error = Shown(f.path) + ": " + why;
            return outcome;
        }
        if (!s.owner_kept)
            warnings_.push_back(Shown(f.path) +
                                ": its owner and group could not be kept (this user may not "
                                "give files away); the new file is this user's");
        staged.push_back(s);
    }
    // Another writer since the check: its work is not written over.
    for (const File& f : files_) {
        qp::FileStamp now;
        const qp::FileResult r = qp::QueryFile(f.target.c_str(), now);
        // A file to be created must still be absent; an existing one must still be readable with
        // the same stamp.
        const bool moved = f.created ? r != qp::FileResult::kAbsent
                                     : r != qp::FileResult::kOk || !(now == f.stamp);
        if (moved) {
            discard(0);
            outcome.ok = false;
            outcome.error = Shown(f.path) + ": changed by another program while this run read it";
            return outcome;
        }
    }
    std::set<std::u16string> folders;
    // staged[i] belongs to files_[i], because the first loop added them in that order. If the
    // third of four fails, `done` holds two paths, the last two staged files are discarded and
    // none_changed is false.
    for (size_t i = 0; i < staged.size(); ++i) {
        std::string why;
        if (!qp::PutInPlace(staged[i], why)) {
            discard(i);
            outcome.ok = false;
            outcome.error = Shown(files_[i].path) + ": " + why;
            outcome.none_changed = i == 0;
            break;
        }
        outcome.done.push_back(files_[i].path);
        outcome.none_changed = false;
        folders.insert(qp::FolderOf(staged[i].target));
    }
    // Runs after a failed rename too, for the files already in place. A folder that cannot be
    // synced gives a warning and leaves outcome.ok alone.
    for (const std::u16string& folder : folders) {
        std::string why;
        if (!qp::SyncFolder(folder, why))
            warnings_.push_back(Shown(folder.empty() ? u"." : folder) +
                                ": its new entries may not be on disk yet (" + why + ")");
    }
    return outcome;
}

}  // namespace qxtools
