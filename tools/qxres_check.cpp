// `qxres check`'s command line: the arguments after "check", in UTF-16.
#include "platform/file.h"
#include "platform/file_write.h"
#include "tools/check.h"
#include "tools/command_line.h"
#include "tools/languages.h"
#include "util/utf.h"

namespace qxtools {

namespace {

// Turns the arguments of a check into options and a list of targets, runs the check once and
// prints its report. CheckMain parses first, with a callback for the two options that take a
// value, then settles help and usage errors before it looks at the paths. One folder, or one or
// more files, become targets whose summed size decides whether progress is shown. The report goes
// to `out` while usage errors and progress go to `err`, so JSON on `out` stays unmixed. The exit
// status comes from the finished report.
constexpr uint64_t kProgressBytes = 4u << 20;  // folders smaller than this report no progress

// A ratio as people write it: digits, maybe a point and more digits; above 0
// and at most 1000. False for anything else (no locale, no exponent).
bool TakeRatio(const std::u16string& v, double& into) {
    // Reads one digit at a time: before the point each digit multiplies `whole` by ten, after it
    // each counts for a `scale` that shrinks tenfold, so "1.25" goes 1, 1.2, 1.25. `into` is
    // written only on success, so a refused text leaves the default standing.
    double whole = 0, scale = 1;
    bool point = false, digit = false;
    for (char16_t c : v) {
        // A second point fails this test and, being no digit, ends in the refusal below. A digit
        // in a text longer than 12 characters is refused as well, which bounds `whole`.
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9' && v.size() <= 12) {
            digit = true;
            if (point) scale /= 10;
            whole = point ? whole + (c - u'0') * scale : whole * 10 + (c - u'0');
        } else {
            return false;
        }
    }
    // "." has no digit and "0.0" is not above 0, so both are refused; ".5" and "2." pass.
    if (!digit || whole <= 0 || whole > 1000) return false;
    into = whole;
    return true;
}

}  // namespace

const char kCheckUsage[] =
    "usage: qxres check [options] FOLDER\n"
    "       qxres check [options] FILE...\n"
    "\n"
    "Checks the nine language files of FOLDER (QXResKor.ini ... QXResCht.ini), or the\n"
    "files given, the way the qxres library reads them.\n"
    "\n"
    "Every other language's values are compared with the source language's\n"
    "(placeholders, accelerators, line breaks, ends, copies, consistency, length).\n"
    "\n"
    "  --json                  the report as JSON\n"
    "  --missing               list every key a language lacks\n"
    "  --notes                 list the notes too (the summary counts them; --json\n"
    "                          lists them always)\n"
    "  --strict                exit with 1 when there are warnings (and no errors)\n"
    "  --quiet                 no progress lines on stderr\n"
    "  --source LANGUAGE       the language translations are compared with (default\n"
    "                          eng): 0 to 9, kor jpn eng chn deu rus fra cze cht, or a\n"
    "                          gettext or BCP 47 code (fr, fr_FR, zh-Hant)\n"
    "  --max-length-ratio R    a translation more than R times as long as its source\n"
    "                          (in columns) is a note (default 2.0)\n"
    "  --help                  this text\n"
    "\n"
    "Exit status: 0 clean (or warnings only, without --strict), 1 warnings only with\n"
    "--strict, 2 errors, 3 a command line that cannot be used.\n";

int CheckMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    CheckOptions check;
    // Starts at the default language of CheckOptions; the callback below may point it elsewhere.
    const qx::Language* source = &qx::LanguageCatalogue(check.source);
    const CommandLine line = ParseCommandLine(
        args, {u"--source", u"--max-length-ratio"},
        {u"--json", u"--strict", u"--missing", u"--notes", u"--quiet"},
        [&](const std::u16string& option, const std::u16string& v) {
            if (option == u"--source") return TakeLanguage(v, "check", err, source);
            // An empty string stands for a value that was taken, other text for the reason it was
            // not.
            return TakeRatio(v, check.max_length_ratio)
                       ? std::string()
                       : "--max-length-ratio takes a number above 0, such as 2 or 1.5, not \"" +
                             Shown(v) + "\"";
        });
    // Has to follow the parsing, since the callback changes `source` and not `check`.
    check.source = source->code;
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
    // With several paths, one folder among them refuses the whole command before anything is
    // checked.
    if (paths.size() > 1) {
        for (const std::u16string& p : paths) {
            if (!is_folder(p)) continue;
            err << "qxres check: too many arguments: " << Shown(p)
                << " is a folder, which is checked alone\n\n"
                << kCheckUsage;
            return kStatusUsage;
        }
    }
    // A single path that is not a folder goes the way of a file.
    const bool folder = paths.size() == 1 && is_folder(paths[0]);
    const std::vector<Target> targets = folder ? FolderTargets(paths[0]) : FileTargets(paths);

    uint64_t total = 0;
    for (const Target& t : targets) {
        qx::platform::FileStamp stamp;
        // A target without a path, or one whose size cannot be had, adds nothing here but is still
        // handed to Check.
        if (!t.path.empty() && qx::platform::StatFile(t.path.c_str(), stamp)) total += stamp.size;
    }
    Progress progress;
    // Otherwise `progress` stays empty. The limit of 4 MiB holds for files given one by one too,
    // as `total` sums whatever the targets are.
    if (!quiet && total >= kProgressBytes)
        progress = [&err](size_t index, size_t count, const Target& t) {
            err << "qxres check: reading " << t.name << " (" << index + 1 << "/" << count << ")\n";
        };

    const Report report =
        Check(targets, folder ? qx::ToUtf8(paths[0]) : std::string(), progress, check);
    // JSON or text, the same report and options go in; only the form differs.
    out << (json ? FormatJson(report, options) : FormatText(report, options));
    out.flush();
    return ExitStatus(report, options.strict);
}

}  // namespace qxtools
