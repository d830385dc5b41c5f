// qxres pseudo: a copy of a folder in which one language's file holds the
// source texts made strange but readable (accented, longer, bracketed), so
// that a host's dialogs show cut-off and hard-coded text at a glance.
#include "api/codes.h"
#include "platform/file_write.h"
#include "tools/catalogue.h"
#include "tools/command_line.h"
#include "tools/subcommands.h"
#include "tools/write_set.h"
#include "util/utf.h"

namespace qxtools {

const char kPseudoUsage[] =
    "usage: qxres pseudo --language LANGUAGE [--source LANGUAGE] FOLDER OUTDIR\n"
    "\n"
    "Copies the language files of FOLDER to OUTDIR, and there writes into the file\n"
    "of --language a pseudo-translation of every text of --source (English by\n"
    "default): each letter accented, about 35 % longer, in brackets, with printf\n"
    "formats (%s, %d, %1...) and line breaks kept, \"Cancel\" becomes \"[Çáñçéĺ~~~]\".\n"
    "\n"
    "OUTDIR must not be FOLDER. The files are written all together or not at all\n"
    "(each staged beside its place, then renamed into it).\n"
    "\n"
    "  --language LANGUAGE  the file to fill: 0 to 9, kor jpn eng chn deu rus fra\n"
    "                       cze cht, or a gettext or BCP 47 code (fr, fr_FR, zh-Hant)\n"
    "  --source LANGUAGE    the texts to start from (default eng)\n"
    "\n"
    "Exit status: 0 written, 2 a file that cannot be read or written (no file\n"
    "changed), 3 a command line that cannot be used.\n";

namespace {

// Each ASCII letter's accented form; one that decomposes to the letter itself.
const char16_t kLower[] = u"áḃçḋéḟĝĥíĵķĺṁñóṗqŕšţúṽŵẋýž";
// One UTF-16 unit per letter, in alphabetical order, as Pseudo picks a form by its distance from
// 'A': 'C' is 2 on and gives Ç. A form built from a letter and a combining accent would take two
// units and shift the ones after it.
const char16_t kUpper[] = u"ÁḂÇḊÉḞĜĤÍĴĶĹṀÑÓṖQŔŠŢÚṼŴẊÝŽ";

// What may stand between a % and its conversion letter, as in %-5.2f or %ld. The blank counts, as
// it does for printf, so in "50% of" the "% o" is taken for a format and stays plain.
bool FormatFlag(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u' ' || c == u'#' ||
           c == u'.' || c == u'l' || c == u'h';
}

std::u16string Pseudo(const std::u16string& text) {
    std::u16string out = u"[";
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Counts characters, not units: the second half of a surrogate pair is left out, and so is
        // a line break, which takes no width.
        chars += (c & 0xFC00) != 0xDC00 && c != u'\n';
        if (c == u'%' && i + 1 < text.size()) {
            // A format is copied as it stands: the host fills it in.
            size_t end = i + 1;
            while (end < text.size() && FormatFlag(text[end])) ++end;
            // Takes in the conversion letter, or the second sign of %%. A format cut short by
            // something else is copied only as far as its flags go.
            if (end < text.size() &&
                ((text[end] >= u'a' && text[end] <= u'z') ||
                 (text[end] >= u'A' && text[end] <= u'Z') || text[end] == u'%'))
                ++end;
            out.append(text, i, end - i);
            // The % was counted above, so only the rest is added: %5d adds 2 and counts as 3 in
            // all. `i` is then left on the format's last unit, for the loop to step past it.
            chars += end - i - 1;
            i = end - 1;
            continue;
        }
        if (c >= u'a' && c <= u'z')
            out += kLower[c - u'a'];
        else if (c >= u'A' && c <= u'Z')
            out += kUpper[c - u'A'];
        else
            out += c;
    }
    // 35 % rounded up: the six characters of "Cancel" give (210 + 99) / 100 = 3 tildes, a single
    // character still gives one, and an empty text none, so it becomes "[]".
    out.append((chars * 35 + 99) / 100, u'~');
    return out + u"]";
}

}  // namespace

// Checks come first and writing last: the command line, the folder, the source texts and the plan
// are all settled before OUTDIR is made, and the outputs are gathered in one WriteSet before
// Commit.
int PseudoMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    namespace qp = qx::platform;
    const qx::Language* target = nullptr;
    const qx::Language* source = &qx::LanguageCatalogue(3);
    auto usage = [&](const std::string& why) {
        err << "qxres pseudo: " << why << "\n\n" << kPseudoUsage;
        return kStatusUsage;
    };
    const CommandLine line = ParseCommandLine(
        args, {u"--language", u"--source"}, {},
        [&](const std::u16string& a, const std::u16string& v) {
            return TakeLanguage(v, "pseudo", err, a == u"--language" ? target : source);
        });
    if (line.outcome == CommandLine::kHelp) {
        out << kPseudoUsage;
        return 0;
    }
    if (line.outcome == CommandLine::kUsage) return usage(line.why);
    const std::vector<std::u16string>& paths = line.paths;
    if (!target) return usage("--language LANGUAGE is needed");
    // Compares addresses, which rests on the library keeping one table of the languages.
    if (target == source) return usage("--language and --source name the same language");
    if (paths.size() < 2) return usage("FOLDER and OUTDIR are needed");
    if (paths.size() > 2) return usage("too many arguments: FOLDER and OUTDIR only");
    const std::u16string& folder = paths[0];
    const std::u16string& outdir = paths[1];
    auto fail = [&](const std::string& what) {
        err << "qxres pseudo: " << what << "\n";
        return kStatusFileErrors;
    };
    if (const std::string problem = FolderProblem(folder); !problem.empty()) return fail(problem);
    // Compared as files, not as names: "res" and "res/." are one folder.
    if (qp::SameFile(folder, outdir))
        return fail(Shown(outdir) + " is the folder " + Shown(folder) +
                    " itself: the pseudo-translation would overwrite its files");

    const Catalogue src = ReadCatalogue(folder, source->code);
    if (src.state != CatalogueState::kRead) return fail(Shown(src.path) + ": " + StateText(src));
    // Its state need not be kRead here, as the source's must, and the loop below carries it along
    // even when absent, since its output is the one to be filled.
    const Catalogue dst = ReadCatalogue(folder, target->code);
    std::vector<Change> changes;
    for (const CatalogueEntry& e : src.entries)
        changes.push_back({e.key, Pseudo(e.text), src.name + ":" + std::to_string(e.line)});
    FilePlan plan;
    std::string error;
    if (!PlanChanges(dst, changes, plan, error)) return fail(error);

    std::string why;
    if (!qp::MakeFolders(outdir, why))
        return fail(Shown(outdir) + ": cannot be made (" + why + ")");
    // The copies and the pseudo-translation, all written or none.
    std::vector<Catalogue> copies;
    for (int32_t code = qx::kFirstLanguage; code <= qx::kLastLanguage; ++code) {
        // The target reuses the copy the plan was made from. Another language's file may be
        // absent, and is skipped, but one that cannot be read stops the run, as OUTDIR would
        // otherwise lack it without a word.
        Catalogue c = code == target->code ? dst : ReadCatalogue(folder, code);
        if (code != target->code && c.state == CatalogueState::kAbsent) continue;
        if (code != target->code &&
            (c.state == CatalogueState::kUnreadable || c.state == CatalogueState::kPathTooLong))
            return fail(Shown(c.path) + ": " + StateText(c));
        copies.push_back(std::move(c));
    }
    WriteSet writes;
    for (const Catalogue& c : copies) {
        const std::u16string to = qp::JoinPath(outdir, qp::NameOf(c.path));
        // An output reached through a link into the input folder is an input.
        for (const Catalogue& in : copies)
            if (qp::SameFile(in.path, to))
                return fail(Shown(to) + " is " + Shown(in.path) +
                            ": the pseudo-translation would overwrite the folder's own files");
        const bool filled = c.path == dst.path;
        // A plan that changes nothing leaves the target's own bytes to be copied. A refused Add
        // returns before Commit is reached.
        if (!writes.Add(to, filled && plan.changed ? plan.bytes : c.bytes, error))
            return fail(error + "; no file changed");
    }
    for (const std::string& w : writes.warnings()) err << "qxres pseudo: warning: " << w << "\n";
    // Commit may add warnings of its own; the count keeps the ones already told from being printed
    // twice.
    const size_t told = writes.warnings().size();
    const WriteSet::Outcome done = writes.Commit();
    for (size_t i = told; i < writes.warnings().size(); ++i)
        err << "qxres pseudo: warning: " << writes.warnings()[i] << "\n";
    if (!done.ok)
        return fail(done.error +
                    (done.none_changed ? "; no file changed" : "; OUTDIR is incomplete"));
    out << "qxres pseudo: " << changes.size() << " texts of " << src.name << " written into "
        << Shown(qp::JoinPath(outdir, qx::LanguageCatalogue(target->code).file_name)) << "\n";
    return 0;
}

}  // namespace qxtools
