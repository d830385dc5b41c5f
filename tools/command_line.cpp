/*
 * Sorts a subcommand's arguments into paths, flags and option values in one pass from left to
 * right, and words the complaints about them. Option values are not kept in the result but handed
 * to the caller's function as they are met, so those before a bad argument have already taken
 * effect when parsing stops. Callers must look at the outcome before using the paths, which may
 * then be incomplete.
 */
#include "tools/command_line.h"

#include <algorithm>

#include "platform/file_write.h"
#include "util/utf.h"

namespace qxtools {

bool CommandLine::Has(const std::u16string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

CommandLine ParseCommandLine(const std::vector<std::u16string>& args,
                             const std::vector<std::u16string>& value_options,
                             const std::vector<std::u16string>& flags,
                             const std::function<std::string(const std::u16string& option,
                                                             const std::u16string& value)>& take) {
    CommandLine line;
    auto stop = [&](std::string why) {
        line.outcome = CommandLine::kUsage;
        line.why = std::move(why);
        return line;
    };
    bool options_end = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::u16string& a = args[i];
        // An empty argument and a lone "-" count as paths.
        if (options_end || a.empty() || a[0] != u'-' || a == u"-") {
            line.paths.push_back(a);
        } else if (a == u"--") {
            options_end = true;
        } else if (std::find(value_options.begin(), value_options.end(), a) !=
                   value_options.end()) {
            if (i + 1 == args.size()) return stop(Shown(a) + " needs a value");
            // The next argument is consumed unseen, even one that begins with a dash: in "--source
            // -- x" the value is "--".
            const std::string why = take(a, args[++i]);
            if (!why.empty()) return stop(why);
        } else if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
            line.flags.push_back(a);
        } else if (a == u"--help" || a == u"-h") {
            // Help ends the parse at once, so later arguments go unchecked, but a mistake before
            // it is reported instead.
            line.outcome = CommandLine::kHelp;
            return line;
        } else {
            return stop("unknown option " + Shown(a));
        }
    }
    return line;
}

std::string Shown(const std::u16string& path) {
    return qx::ToUtf8(path);
}

std::string FolderProblem(const std::u16string& path) {
    std::string why;
    const qx::platform::PathKind kind = qx::platform::KindOf(path, &why);
    if (kind == qx::platform::PathKind::kFolder) return "";
    if (kind == qx::platform::PathKind::kAbsent) return "no such folder: " + Shown(path);
    return Shown(path) + ": " + why + ", not a folder";
}

}  // namespace qxtools
