// `qxres report`'s command line: the folder checked once, the page staged
// beside OUTFILE and renamed over it, so a browser reloading it meanwhile
// sees the old page or the new one.
#include <cstdlib>
#include <ctime>

#include "tools/command_line.h"
#include "tools/languages.h"
#include "tools/report.h"
#include "tools/write_set.h"
#include "util/utf.h"

namespace qxtools {

// Checks one folder and writes the result as a single HTML page. ReportMain parses the arguments,
// makes sure that the folder can be used, runs Check with no progress, and has ReportPage build
// the whole page in memory. Only then does the page go to a WriteSet, whose Add and Commit can
// each fail and end the run. The date comes from WritingTime, which lets the environment fix it so
// that output can be repeated.
const char kReportUsage[] =
    "usage: qxres report [--source LANGUAGE] FOLDER OUTFILE.html\n"
    "\n"
    "Writes one self-contained HTML page about the nine language files of FOLDER,\n"
    "read as `qxres check` reads them: the check's counts and the exit status\n"
    "`check --strict` would give, a bar per language (keys present, with problems\n"
    "and missing, against the source language's keys), the problems table\n"
    "(sortable, filtered by severity, kind and language) and a grid of every key's\n"
    "value in every language as GetResource gives it, with a filter box and\n"
    "\"missing only\" and \"problems only\" switches. The page fetches nothing and\n"
    "works offline; it also holds `qxres check --json`'s report for other tools.\n"
    "\n"
    "  --source LANGUAGE  the language the others are measured against (default eng):\n"
    "                     0 to 9, kor jpn eng chn deu rus fra cze cht, or a gettext\n"
    "                     or BCP 47 code (fr, fr_FR, zh-Hant)\n"
    "\n"
    "The header's date is the time of writing, in UTC, or the time SOURCE_DATE_EPOCH\n"
    "names (seconds since 1970), so that the same folder gives the same page.\n"
    "\n"
    "Exit status: 0 written (whatever the check finds: the page tells), 2 FOLDER is\n"
    "no folder or OUTFILE cannot be written, 3 a command line that cannot be used.\n";

namespace {

// Seconds since 1970 from SOURCE_DATE_EPOCH when it holds only digits, else now.
int64_t WritingTime() {
    // Unset and empty are treated alike: both give the current time.
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    if (fixed && *fixed) {
        int64_t seconds = 0;
        const char* p = fixed;
        // The bound is tested before each step, so `seconds` stays below about 1.1e13 and cannot
        // overflow, however many digits follow.
        for (; *p >= '0' && *p <= '9' && seconds < (int64_t{1} << 40); ++p)
            seconds = seconds * 10 + (*p - '0');
        // The end of the text was reached, so it held digits alone. With "12a", or with digits
        // left over once the bound is met, `p` stops early and the current time is used.
        if (!*p) return seconds;
    }
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

int ReportMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    // The default source language, which --source replaces through the callback below.
    const qx::Language* source = &qx::LanguageCatalogue(3);
    auto usage = [&](const std::string& why) {
        err << "qxres report: " << why << "\n\n" << kReportUsage;
        return kStatusUsage;
    };
    const CommandLine line = ParseCommandLine(args, {u"--source"}, {},
                                              [&](const std::u16string&, const std::u16string& v) {
                                                  // The option's name is ignored because --source is
                                                  // the only one that takes a value.
                                                  return TakeLanguage(v, "report", err, source);
                                              });
    if (line.outcome == CommandLine::kHelp) {
        out << kReportUsage;
        return 0;
    }
    if (line.outcome == CommandLine::kUsage) return usage(line.why);
    if (line.paths.size() < 2) return usage("FOLDER and OUTFILE are needed");
    if (line.paths.size() > 2) return usage("too many arguments: FOLDER and OUTFILE only");
    const std::u16string& folder = line.paths[0];
    const std::u16string& outfile = line.paths[1];

    // Comes before Check, so that a folder that cannot be used ends here with a message and no
    // page is written.
    if (const std::string problem = FolderProblem(folder); !problem.empty()) {
        err << "qxres report: " << problem << "\n";
        return kStatusFileErrors;
    }
    CheckOptions check;
    check.source = source->code;
    const Report report = Check(FolderTargets(folder), qx::ToUtf8(folder), {}, check);
    PageOptions options;
    // Turns a language code into an index into report.files: code 3 becomes index 2. This holds
    // only while FolderTargets keeps the files in code order.
    options.source = static_cast<size_t>(source->code - 1);  // FolderTargets: Korean first
    options.date = UtcDate(WritingTime());
    WriteSet write;
    std::string error;
    // The page is complete before it is added.
    if (!write.Add(outfile, ReportPage(report, options), error)) {
        err << "qxres report: " << error << "\n";
        return kStatusFileErrors;
    }
    const WriteSet::Outcome done = write.Commit();
    // Printed before the outcome is looked at, so warnings show up for a failed commit too.
    for (const std::string& w : write.warnings()) err << "qxres report: warning: " << w << "\n";
    if (!done.ok) {
        err << "qxres report: " << done.error << "\n";
        return kStatusFileErrors;
    }
    out << "qxres report: " << Shown(outfile) << ": " << report.files.size() << " files, "
        << report.all_keys << " keys, " << report.errors << " errors, " << report.warnings
        << " warnings, " << report.notes << " notes\n";
    // Errors in the language files do not change this status; they are told in the line above and
    // in the page.
    return 0;
}

}  // namespace qxtools
