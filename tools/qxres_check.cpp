// `qxres check`'s command line: the arguments after "check", in UTF-16.
#include "platform/file.h"
#include "platform/file_write.h"
#include "tools/check.h"
#include "tools/command_line.h"
#include "util/utf.h"

namespace qxtools {

namespace {

constexpr uint64_t kProgressBytes = 4u << 20;  // folders smaller than this report no progress

}  // namespace

const char kCheckUsage[] =
    "usage: qxres check [options] FOLDER\n"
    "       qxres check [options] FILE...\n"
    "\n"
    "Checks the nine language files of FOLDER (QXResKor.ini ... QXResCht.ini), or the\n"
    "files given, the way the qxres library reads them.\n"
    "\n"
    "  --json     the report as JSON\n"
    "  --missing  list every key a language lacks\n"
    "  --notes    list the notes too (the summary counts them; --json lists them always)\n"
    "  --strict   exit with 1 when there are warnings (and no errors)\n"
    "  --quiet    no progress lines on stderr\n"
    "  --help     this text\n"
    "\n"
    "Exit status: 0 clean (or warnings only, without --strict), 1 warnings only with\n"
    "--strict, 2 errors, 3 a command line that cannot be used.\n";

int CheckMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(
        args, {}, {u"--json", u"--strict", u"--missing", u"--notes", u"--quiet"},
        [](const std::u16string&, const std::u16string&) { return std::string(); });
    if (line.outcome == CommandLine::kHelp) {
        out << kCheckUsage;
        return 0;
    }
    if (line.outcome == CommandLine::kUsage) {
        err << "qxres check: " << line.why << "\n\n" << kCheckUsage;
        return kStatusUsage;
    }
    const bool json = line.Has(u"--json"), quiet = line.Has(u"--quiet");
    OutputOptions options;
    options.strict = line.Has(u"--strict");
    options.missing = line.Has(u"--missing");
    options.notes = line.Has(u"--notes");
    const std::vector<std::u16string>& paths = line.paths;
    if (paths.empty()) {
        err << kCheckUsage;
        return kStatusUsage;
    }

    auto is_folder = [](const std::u16string& p) {
        return qx::platform::KindOf(p) == qx::platform::PathKind::kFolder;
    };
    if (paths.size() > 1) {
        for (const std::u16string& p : paths) {
            if (!is_folder(p)) continue;
            err << "qxres check: too many arguments: " << Shown(p)
                << " is a folder, which is checked alone\n\n"
                << kCheckUsage;
            return kStatusUsage;
        }
    }
    const bool folder = paths.size() == 1 && is_folder(paths[0]);
    const std::vector<Target> targets = folder ? FolderTargets(paths[0]) : FileTargets(paths);

    uint64_t total = 0;
    for (const Target& t : targets) {
        qx::platform::FileStamp stamp;
        if (!t.path.empty() && qx::platform::StatFile(t.path.c_str(), stamp)) total += stamp.size;
    }
    Progress progress;
    if (!quiet && total >= kProgressBytes)
        progress = [&err](size_t index, size_t count, const Target& t) {
            err << "qxres check: reading " << t.name << " (" << index + 1 << "/" << count << ")\n";
        };

    const Report report = Check(targets, folder ? qx::ToUtf8(paths[0]) : std::string(), progress);
    out << (json ? FormatJson(report, options) : FormatText(report, options));
    out.flush();
    return ExitStatus(report, options.strict);
}

}  // namespace qxtools
