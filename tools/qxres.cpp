// The qxres command: one program, a subcommand per task, each with its own
// usage text (`qxres help SUBCOMMAND`).
#include "tools/check.h"
#include "tools/command_line.h"
#include "tools/report.h"
#include "tools/subcommands.h"
#include "util/utf.h"

namespace qxtools {

// QXRES_VERSION comes from the build and must be a string literal, as it initialises a character
// array.
const char kVersion[] = QXRES_VERSION;

namespace {

const char kVersionUsage[] =
    "usage: qxres version   (or qxres --version)\n"
    "\n"
    "Prints the version of this build of the qxres command and library.\n"
    "\n"
    "Exit status: 0, or 3 when given arguments.\n";

// Also run for --version, so arguments after either spelling are refused alike.
int VersionMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "qxres version: takes no arguments\n\n" << kVersionUsage;
        return kStatusUsage;
    }
    out << "qxres " << kVersion << "\n";
    return 0;
}

// `run` gets the arguments after the subcommand's name and returns the exit status.
struct Subcommand {
    const char* name;
    int (*run)(const std::vector<std::u16string>&, std::ostream&, std::ostream&);
    const char* usage;
    const char* summary;
};

// Main's dispatch, the list Overview prints and `qxres help SUBCOMMAND` all read this table, so
// one row adds a subcommand to all three, and the rows' order is the one shown. `help` has no row:
// Main handles it itself, and Overview writes its line by hand.
const Subcommand kSubcommands[] = {
    {"check", CheckMain, kCheckUsage,
     "what the library makes of a folder's files, and where its readers part"},
    {"get", GetMain, kGetUsage, "what the library gives a host for one key"},
    {"export", ExportMain, kExportUsage, "the files as PO or XLIFF for translation tools"},
    {"import", ImportMain, kImportUsage, "translations from PO or XLIFF files written back"},
    {"pseudo", PseudoMain, kPseudoUsage, "a folder with pseudo-translations, for testing dialogs"},
    {"report", ReportMain, kReportUsage,
     "a page for a browser: coverage, problems and the nine languages side by side"},
    {"version", VersionMain, kVersionUsage, "the version of this build (also --version)"},
};

void Overview(std::ostream& s) {
    s << "usage: qxres SUBCOMMAND [ARGUMENTS]\n\n";
    for (const Subcommand& c : kSubcommands) {
        std::string name = c.name;
        // Pads to the column where the summaries start: "get" gains six blanks. It would also cut
        // a name, so one of more than eight characters would lose its blank or its end.
        name.resize(9, ' ');
        s << "  " << name << c.summary << "\n";
    }
    s << "  help     this text, or `qxres help SUBCOMMAND` for one subcommand's usage\n"
         "\n"
         "Exit status: 0 success, 1 findings (check --strict), 2 errors in the files,\n"
         "3 a command line that cannot be used.\n";
}

// Names match exactly, case included; null when there is none.
const Subcommand* Find(const std::u16string& name) {
    for (const Subcommand& c : kSubcommands)
        if (qx::ToUtf8(name) == c.name) return &c;
    return nullptr;
}

}  // namespace

int Main(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    // Unasked, the overview goes to `err` with a usage status; asked for with `help`, it goes to
    // `out` with 0.
    if (args.empty()) {
        Overview(err);
        return kStatusUsage;
    }
    const std::u16string& first = args[0];
    if (first == u"--version")
        return VersionMain(std::vector<std::u16string>(args.begin() + 1, args.end()), out, err);
    if (first == u"help" || first == u"--help" || first == u"-h") {
        if (args.size() == 1) {
            Overview(out);
            return 0;
        }
        const Subcommand* c = Find(args[1]);
        // An unknown name is told before a surplus of arguments, and `c` is not null once this
        // test is passed.
        if (!c || args.size() > 2) {
            err << "qxres help: "
                << (c ? "too many arguments: one SUBCOMMAND only"
                      : "no subcommand " + qx::ToUtf8(args[1]))
                << "\n\n";
            Overview(err);
            return kStatusUsage;
        }
        out << c->usage;
        return 0;
    }
    const Subcommand* c = Find(first);
    if (!c) {
        err << "qxres: no subcommand " << qx::ToUtf8(first) << "\n\n";
        Overview(err);
        return kStatusUsage;
    }
    return c->run(std::vector<std::u16string>(args.begin() + 1, args.end()), out, err);
}

}  // namespace qxtools
