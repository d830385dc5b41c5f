// The files one run of a subcommand writes, all or nothing: each is checked
// first (its links followed, its permissions, files an earlier run left
// beside it), then every new text is staged beside its file, and only when
// all are staged are they put in place. A failure before that removes
// every staged file and changes none.
#pragma once
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_write.h"

namespace qxtools {

class WriteSet {
public:
    // Plans `bytes` for `path`. A symbolic link stays a link: the file it
    // leads to is replaced. A file that another program changes (or creates)
    // after this check is not replaced: Commit then changes no file. False with `error` for what
    // cannot be written: a link to nothing, links that lead to themselves, something other than a
    // regular file, a file or folder the user may not write, a file another
    // path of this set names too.
    bool Add(const std::u16string& path, std::string bytes, std::string& error);

    // What the caller should tell, found while checking or writing: staged
    // files of an earlier run, other names of a file that keep the old text,
    // an owner that could not be kept.
    const std::vector<std::string>& warnings() const { return warnings_; }

    struct Outcome {
        bool ok = true;
        std::string error;                 // the first failure, with its file
        std::vector<std::u16string> done;  // the paths written, in order
        bool none_changed = true;          // true when the failure came before any rename
    };
    Outcome Commit();

    size_t size() const { return files_.size(); }
    // The file written for the path given, after its links.
    const std::u16string& TargetOf(size_t i) const { return files_[i].target; }

private:
    struct File {
        std::u16string path;    // as given
        std::u16string target;  // after its links
        std::string bytes;
        bool created;
        qx::platform::FileStamp stamp;  // when checked: another writer moves it
    };
    std::vector<File> files_;
    std::vector<std::string> warnings_;
};

}  // namespace qxtools
