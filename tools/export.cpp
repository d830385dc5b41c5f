// qxres export: a folder's language files as PO or XLIFF files, one per
// language, plus the template of the source texts.
#include <ctime>
#include <filesystem>
#include <system_error>

#include "api/codes.h"
#include "tools/catalogue.h"
#include "tools/check.h"
#include "tools/formats.h"

namespace qxcheck {

const char kExportUsage[] =
    "usage: qxres export [--format po|xliff] --source LANGUAGE FOLDER OUTDIR\n"
    "\n"
    "Writes OUTDIR/qxres.pot (the source language's texts) and one file per other\n"
    "language, named by its gettext code (ko ja en zh_CN de ru fr cs zh_TW) with .po\n"
    "or .xlf (XLIFF 1.2). The key is the msgctxt (the trans-unit id), the texts are\n"
    "what GetResource gives without the trailing line break, the source file and line\n"
    "are the reference, and the comment lines right above an entry are extracted\n"
    "comments. A language that lacks a key has it untranslated.\n"
    "\n"
    "  --format po|xliff   po (the default) or xliff\n"
    "  --source LANGUAGE   the language translators translate from: 0 to 9, or\n"
    "                      kor jpn eng chn deu rus fra cze cht\n"
    "\n"
    "Exit status: 0 written, 2 the source file cannot be read or OUTDIR written,\n"
    "3 a command line that cannot be used.\n";

namespace {

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &now);
#else
    gmtime_r(&now, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M+0000", &tm);
    return buf;
}

const char* StateText(CatalogueState s) {
    switch (s) {
        case CatalogueState::kAbsent:
            return "no such file";
        case CatalogueState::kUnreadable:
            return "the file cannot be read";
        case CatalogueState::kRefused:
            return "the file begins with FE FF, which the loader refuses";
        case CatalogueState::kRead:
            break;
    }
    return "read";
}

// Values whose backslash sequences the loader replaces read differently
// through GetResourceEX: the export holds GetResource's text, and says so.
void ReportEscapes(const Catalogue& c, std::ostream& err) {
    for (const CatalogueEntry& e : c.entries)
        if (e.raw != e.text && e.raw.find(u'\\') != std::u16string::npos)
            err << "qxres export: " << c.name << ":" << e.line << ": " << Visible(e.key)
                << " is exported as GetResource reads it, " << Visible(e.text)
                << "; GetResourceEX gives the backslashes as written, " << Visible(e.raw) << "\n";
}

}  // namespace

int ExportMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    std::string format = "po";
    const LanguageName* source = nullptr;
    auto usage = [&](const std::string& why) {
        err << "qxres export: " << why << "\n\n" << kExportUsage;
        return kStatusUsage;
    };
    const CommandLine line = ParseCommandLine(
        args, {u"--format", u"--source"}, [&](const std::u16string& a, const std::u16string& v) {
            if (a == u"--format") {
                format = qx::ToUtf8(v);
                return format == "po" || format == "xliff" ? std::string()
                                                           : "unknown format " + format;
            }
            source = FindLanguage(v);
            return source ? std::string() : "unknown language " + qx::ToUtf8(v);
        });
    if (line.outcome == CommandLine::kHelp) {
        out << kExportUsage;
        return 0;
    }
    if (line.outcome == CommandLine::kUsage) return usage(line.why);
    const std::vector<std::u16string>& paths = line.paths;
    if (!source) return usage("--source LANGUAGE is needed");
    if (paths.size() != 2) return usage("FOLDER and OUTDIR are needed");
    const std::u16string& folder = paths[0];
    const std::u16string& outdir = paths[1];

    std::vector<Catalogue> files;
    for (int32_t code = qx::kFirstLanguage; code <= qx::kLastLanguage; ++code)
        files.push_back(ReadCatalogue(folder, code));
    const Catalogue& src = files[source->code - 1];
    if (src.state != CatalogueState::kRead) {
        err << "qxres export: " << qx::ToUtf8(src.path) << ": " << StateText(src.state) << "\n";
        return kStatusFileErrors;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(outdir), ec);
    if (ec) {
        err << "qxres export: " << qx::ToUtf8(outdir) << ": cannot be made (" << ec.message()
            << ")\n";
        return kStatusFileErrors;
    }

    const bool xliff = format == "xliff";
    int status = 0;
    ReportEscapes(src, err);
    // Units XML cannot hold are left out of XLIFF files, and reported.
    auto holdable = [&](const CatalogueEntry& e, const std::string& target,
                        const Catalogue& where) {
        if (!xliff ||
            (XmlCanHold(qx::ToUtf8(e.key)) && XmlCanHold(qx::ToUtf8(e.text)) && XmlCanHold(target)))
            return true;
        err << "qxres export: " << where.name << ":" << e.line << ": " << Visible(e.key)
            << " holds a control character that XML cannot hold: left out of the XLIFF file\n";
        return false;
    };
    auto unit = [&](const CatalogueEntry& e, const std::string& target) {
        Unit u;
        u.key = qx::ToUtf8(e.key);
        u.source = qx::ToUtf8(e.text);
        u.target = target;
        for (const std::u16string& note : e.comments) u.comments.push_back(qx::ToUtf8(note));
        u.file = src.name;
        u.line = e.line;
        return u;
    };
    const std::string date = Today();
    std::vector<std::pair<std::u16string, std::string>> outputs;

    Catalog templ;
    for (const CatalogueEntry& e : src.entries) templ.units.push_back(unit(e, ""));
    outputs.emplace_back(u"qxres.pot", WritePo(templ, date));

    for (const Catalogue& t : files) {
        const int32_t code = static_cast<int32_t>(&t - files.data()) + 1;
        if (code == source->code) continue;
        const LanguageName& lang = Language(code);
        if (t.state != CatalogueState::kRead) {
            err << "qxres export: " << qx::ToUtf8(t.path) << ": " << StateText(t.state)
                << ": every entry of " << lang.gettext << " is untranslated\n";
            if (t.state != CatalogueState::kAbsent) status = kStatusFileErrors;
        }
        ReportEscapes(t, err);
        Catalog cat;
        cat.language = xliff ? lang.bcp47 : lang.gettext;
        cat.source_language = source->bcp47;
        cat.original = src.name;
        for (const CatalogueEntry& e : src.entries) {
            const CatalogueEntry* tr = t.Find(e.key);
            const std::string target = tr ? qx::ToUtf8(tr->text) : "";
            if (holdable(e, target, tr ? t : src)) cat.units.push_back(unit(e, target));
        }
        size_t extra = 0;
        for (const CatalogueEntry& e : t.entries) extra += src.Find(e.key) == nullptr;
        if (extra)
            err << "qxres export: " << t.name << ": " << extra << (extra == 1 ? " key" : " keys")
                << " not in " << src.name << ", left out\n";
        std::u16string name = qx::ToUtf16(lang.gettext) + (xliff ? u".xlf" : u".po");
        outputs.emplace_back(name, xliff ? WriteXliff(cat) : WritePo(cat, date));
    }
    for (const auto& [name, bytes] : outputs) {
        std::string error;
        if (!WriteNewFile(JoinPath(outdir, name), bytes, error)) {
            err << "qxres export: " << error << "\n";
            return kStatusFileErrors;
        }
    }
    out << "qxres export: " << src.entries.size() << " keys from " << src.name << ", "
        << outputs.size() << " files written to " << qx::ToUtf8(outdir) << "\n";
    return status;
}

}  // namespace qxcheck
