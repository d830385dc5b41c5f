// qxres export: a folder's language files as PO or XLIFF files, one per
// language, plus the template of the source texts.
#include <ctime>

#include "api/codes.h"
#include "platform/file_write.h"
#include "tools/catalogue.h"
#include "tools/command_line.h"
#include "tools/formats.h"
#include "tools/source_check.h"
#include "tools/subcommands.h"
#include "tools/write_set.h"
#include "util/utf.h"

namespace qxtools {

// Goes to the output stream for --help, and to the error stream after a complaint about the
// command line.
const char kExportUsage[] =
    "usage: qxres export [--format po|xliff] [--source LANGUAGE] FOLDER OUTDIR\n"
    "\n"
    "Writes OUTDIR/qxres.pot (the source language's texts) and one file per other\n"
    "language, named by its gettext code (ko ja en zh_CN de ru fr cs zh_TW) with .po\n"
    "or .xlf (XLIFF 1.2). The key is the msgctxt (the trans-unit id), the texts are\n"
    "what GetResource gives without the trailing line break, the source file and line\n"
    "are the reference, and the comment lines right above an entry are extracted\n"
    "comments. A language that lacks a key has it untranslated. Each file records\n"
    "its source language (X-Source-Language in PO, source-language in XLIFF), which\n"
    "import checks the translations against. The files are written all together or\n"
    "not at all.\n"
    "\n"
    "  --format po|xliff   po (the default) or xliff\n"
    "  --source LANGUAGE   the language translators translate from (default eng):\n"
    "                      0 to 9, kor jpn eng chn deu rus fra cze cht, or a\n"
    "                      gettext or BCP 47 code\n"
    "\n"
    "Exit status: 0 written, 2 the source file cannot be read or OUTDIR written,\n"
    "3 a command line that cannot be used.\n";

namespace {

// The time is taken in UTC, which is why the offset can be a fixed +0000. The result has 21
// characters and fits the buffer.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    // The Windows function takes its two arguments in the opposite order to gmtime_r.
    gmtime_s(&tm, &now);
#else
    gmtime_r(&now, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M+0000", &tm);
    return buf;
}

// Values whose backslash sequences the loader replaces read differently
// through GetResourceEX: the export holds GetResource's text, and says so.
void ReportEscapes(const Catalogue& c, std::ostream& err) {
    // Only messages: neither the export nor the exit status depends on them. An entry whose raw
    // and read texts differ without a backslash is passed over.
    for (const CatalogueEntry& e : c.entries)
        if (e.raw != e.text && e.raw.find(u'\\') != std::u16string::npos)
            err << "qxres export: " << c.name << ":" << e.line << ": " << Visible(e.key)
                << " is exported as GetResource reads it, " << Visible(e.text)
                << "; GetResourceEX gives the backslashes as written, " << Visible(e.raw) << "\n";
}

}  // namespace

// Reads the catalogues of all languages, builds every output file in memory, and only then hands
// them to a WriteSet to be written together. A failure before that leaves no language file behind,
// though OUTDIR itself may have been made.
int ExportMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    std::string format = "po";
    // The default source language; the pointer is moved by TakeLanguage when --source is given.
    const qx::Language* source = &qx::LanguageCatalogue(3);
    auto usage = [&](const std::string& why) {
        err << "qxres export: " << why << "\n\n" << kExportUsage;
        // Returning the status lets each caller complain and leave in one statement.
        return kStatusUsage;
    };
    const CommandLine line = ParseCommandLine(
        args, {u"--format", u"--source"}, {},
        [&](const std::u16string& a, const std::u16string& v) {
            if (a == u"--format") {
                // The value is stored before it is checked, which does no harm because a complaint
                // ends the run. When the option is repeated, the last one counts.
                format = qx::ToUtf8(v);
                return format == "po" || format == "xliff" ? std::string()
                                                           : "unknown format " + format;
            }
            return TakeLanguage(v, "export", err, source);
        });
    if (line.outcome == CommandLine::kHelp) {
        out << kExportUsage;
        return 0;
    }
    if (line.outcome == CommandLine::kUsage) return usage(line.why);
    const std::vector<std::u16string>& paths = line.paths;
    if (paths.size() < 2) return usage("FOLDER and OUTDIR are needed");
    if (paths.size() > 2) return usage("too many arguments: FOLDER and OUTDIR only");
    const std::u16string& folder = paths[0];
    const std::u16string& outdir = paths[1];
    namespace qp = qx::platform;
    if (const std::string problem = FolderProblem(folder); !problem.empty()) {
        err << "qxres export: " << problem << "\n";
        return kStatusFileErrors;
    }

    std::vector<Catalogue> files;
    // Every language is read, in order of code, so a catalogue's place in the vector tells its
    // language. The lookup of the source below and the code worked out in the main loop both rest
    // on this order.
    for (int32_t code = qx::kFirstLanguage; code <= qx::kLastLanguage; ++code)
        files.push_back(ReadCatalogue(folder, code));
    const Catalogue& src = files[static_cast<size_t>(source->code - qx::kFirstLanguage)];
    // Without the source there are no keys to export, so this ends the run. A translation that
    // cannot be read does not.
    if (src.state != CatalogueState::kRead) {
        err << "qxres export: " << Shown(src.path) << ": " << StateText(src) << "\n";
        return kStatusFileErrors;
    }
    std::string why;
    if (!qp::MakeFolders(outdir, why)) {
        err << "qxres export: " << Shown(outdir) << ": cannot be made (" << why << ")\n";
        return kStatusFileErrors;
    }

    const bool xliff = format == "xliff";
    int status = 0;
    // The source's escapes are reported here because the loop over the languages skips it.
    ReportEscapes(src, err);
    // A comment XML cannot hold is left out of the XLIFF files; its unit is not.
    for (const CatalogueEntry& e : src.entries) {
        bool holds = true;
        // One comment that XML cannot hold is enough, and the message appears once for the entry
        // however many there are.
        for (const std::u16string& note : e.comments) holds = holds && XmlCanHold(qx::ToUtf8(note));
        if (xliff && !holds)
            err << "qxres export: " << src.name << ":" << e.line << ": the comment above "
                << Visible(e.key)
                << " holds a control character that XML cannot hold: left out of the XLIFF "
                   "files\n";
    }
    // Units XML cannot hold are left out of XLIFF files, and reported.
    auto holdable = [&](const CatalogueEntry& e, const std::string& target,
                        const Catalogue& where) {
        // PO output takes every unit. For XLIFF the key, the source text and the translation must
        // all pass, since the three go into the same unit.
        if (!xliff ||
            (XmlCanHold(qx::ToUtf8(e.key)) && XmlCanHold(qx::ToUtf8(e.text)) && XmlCanHold(target)))
            return true;
        err << "qxres export: " << where.name << ":" << e.line << ": " << Visible(e.key)
            << " holds a control character that XML cannot hold: left out of the XLIFF file\n";
        return false;
    };
    // `xml` is a parameter of its own because the template is PO even in an XLIFF run and keeps
    // the comments that XLIFF files lose. File and line are those of the source entry, also for a
    // translated unit.
    auto unit = [&](const CatalogueEntry& e, const std::string& target, bool xml) {
        Unit u;
        u.key = qx::ToUtf8(e.key);
        u.source = qx::ToUtf8(e.text);
        u.c_format = HasPrintfPlaceholders(e.text);
        u.target = target;
        for (const std::u16string& note : e.comments) {
            const std::string n = qx::ToUtf8(note);
            if (!xml || XmlCanHold(n)) u.comments.push_back(n);
        }
        u.file = src.name;
        u.line = e.line;
        return u;
    };
    const std::string date = Today();
    std::vector<std::pair<std::u16string, std::string>> outputs;

    Catalog templ;
    templ.source_language = source->gettext;
    // No unit is filtered out here and the targets are empty. The template's language stays empty
    // too.
    for (const CatalogueEntry& e : src.entries) templ.units.push_back(unit(e, "", false));
    outputs.emplace_back(u"qxres.pot", WritePo(templ, date));

    for (const Catalogue& t : files) {
        // The code is the position plus one, which fits the reading order above as long as the
        // first language code is 1.
        const int32_t code = static_cast<int32_t>(&t - files.data()) + 1;
        if (code == source->code) continue;
        const qx::Language& lang = qx::LanguageCatalogue(code);
        if (t.state != CatalogueState::kRead) {
            err << "qxres export: " << Shown(t.path) << ": " << StateText(t) << ": every entry of "
                << lang.gettext << " is untranslated\n";
            // An absent file is an ordinary case and leaves the status alone; one that is there
            // but was not read makes it 2. Either way the loop goes on and a file for the language
            // is still produced.
            if (t.state != CatalogueState::kAbsent) status = kStatusFileErrors;
        }
        ReportEscapes(t, err);
        Catalog cat;
        cat.language = xliff ? lang.bcp47 : lang.gettext;
        cat.source_language = xliff ? source->bcp47 : source->gettext;
        cat.original = src.name;
        // The source's entries lead, so each output lists the keys in the source's order, and a
        // key the translation lacks gets an empty target, which means untranslated.
        for (const CatalogueEntry& e : src.entries) {
            const CatalogueEntry* tr = t.Find(e.key);
            const std::string target = tr ? qx::ToUtf8(tr->text) : "";
            if (holdable(e, target, tr ? t : src)) cat.units.push_back(unit(e, target, xliff));
        }
        size_t extra = 0;
        // The loop above never meets a key that only the translation has, so these are counted
        // separately and reported as one number.
        for (const CatalogueEntry& e : t.entries) extra += src.Find(e.key) == nullptr;
        if (extra)
            err << "qxres export: " << t.name << ": " << extra << (extra == 1 ? " key" : " keys")
                << " not in " << src.name << ", left out\n";
        // The file name uses the gettext code in both formats, even though the XLIFF file carries
        // the BCP 47 tag inside.
        std::u16string name = qx::ToUtf16(lang.gettext) + (xliff ? u".xlf" : u".po");
        outputs.emplace_back(name, xliff ? WriteXliff(cat) : WritePo(cat, date));
    }
    WriteSet writes;
    // The bytes are moved out, but the names and the number of outputs stay, and the closing
    // message still uses that number.
    for (auto& [name, bytes] : outputs) {
        std::string error;
        if (!writes.Add(qp::JoinPath(outdir, name), std::move(bytes), error)) {
            err << "qxres export: " << error << "; no file written\n";
            return kStatusFileErrors;
        }
    }
    const WriteSet::Outcome done = writes.Commit();
    for (const std::string& w : writes.warnings()) err << "qxres export: warning: " << w << "\n";
    // `none_changed` tells a failure that touched nothing from one that left some files replaced,
    // and the message has to say which.
    if (!done.ok) {
        err << "qxres export: " << done.error
            << (done.none_changed ? "; no file written\n" : "; OUTDIR is incomplete\n");
        return kStatusFileErrors;
    }
    out << "qxres export: " << src.entries.size() << " keys from " << src.name << ", "
        << outputs.size() << " files written to " << Shown(outdir) << "\n";
    // Can be 2 although every file was written, when a translation was present but could not be
    // read.
    return status;
}

}  // namespace qxtools
