// One subcommand's command line: options that take a value, flags, --help,
// "--" and the rest as paths, with the complaint for a line that cannot be
// used.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace qxtools {

struct CommandLine {
    enum { kRun, kHelp, kUsage } outcome = kRun;
    std::string why;
    std::vector<std::u16string> paths;
    std::vector<std::u16string> flags;  // the flags given, in order

    bool Has(const std::u16string& flag) const;
};

// Each option of `value_options` is handed to `take` with the argument after
// it, and `take` gives a complaint or an empty string; `flags` take no
// value. After "--" every argument is a path.
CommandLine ParseCommandLine(const std::vector<std::u16string>& args,
                             const std::vector<std::u16string>& value_options,
                             const std::vector<std::u16string>& flags,
                             const std::function<std::string(const std::u16string& option,
                                                             const std::u16string& value)>& take);

// A path as messages show it: UTF-8, a byte of a name that was not UTF-8 as
// U+FFFD.
std::string Shown(const std::u16string& path);

// Why a FOLDER argument cannot be used ("no such folder: PATH", "PATH: a
// FIFO, not a folder"), its links followed; empty when it names a folder.
std::string FolderProblem(const std::u16string& path);

constexpr int kStatusFindings = 1;
constexpr int kStatusFileErrors = 2;
constexpr int kStatusUsage = 3;

}  // namespace qxtools
