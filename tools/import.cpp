// qxres import: translations from PO or XLIFF files written back into the
// language files. All or nothing: every input is read and every change
// checked before the first file is replaced.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "tools/catalogue.h"
#include "tools/check.h"
#include "tools/formats.h"

namespace qxcheck {

const char kImportUsage[] =
    "usage: qxres import [--format po|xliff] FOLDER INDIR\n"
    "\n"
    "Writes the translations of INDIR's files (*.po, or *.xlf and *.xliff) into the\n"
    "language files of FOLDER. Each file's language comes from its Language header\n"
    "(target-language in XLIFF), or else from its name (ko ja en zh_CN de ru fr cs\n"
    "zh_TW). A changed value replaces the value on its line and nothing else; a key\n"
    "the file lacks goes at the end of its [STRINGTABLE] section; an untranslated or\n"
    "fuzzy entry changes nothing. Escapes are written so that GetResource gives\n"
    "exactly the translated text (a line break becomes \\n).\n"
    "\n"
    "Every input is checked first; on any error no file is changed. Each changed\n"
    "file is written beside the old one and renamed over it.\n"
    "\n"
    "  --format po|xliff   po (the default) or xliff\n"
    "\n"
    "Exit status: 0 imported, 2 an input or a language file that cannot be used (no\n"
    "file changed), 3 a command line that cannot be used.\n";

namespace {

bool ReadBytes(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

bool Ends(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int ImportMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    std::string format = "po";
    auto usage = [&](const std::string& why) {
        err << "qxres import: " << why << "\n\n" << kImportUsage;
        return kStatusUsage;
    };
    const CommandLine line =
        ParseCommandLine(args, {u"--format"}, [&](const std::u16string&, const std::u16string& v) {
            format = qx::ToUtf8(v);
            return format == "po" || format == "xliff" ? std::string() : "unknown format " + format;
        });
    if (line.outcome == CommandLine::kHelp) {
        out << kImportUsage;
        return 0;
    }
    if (line.outcome == CommandLine::kUsage) return usage(line.why);
    const std::vector<std::u16string>& paths = line.paths;
    if (paths.size() != 2) return usage("FOLDER and INDIR are needed");
    const std::u16string& folder = paths[0];
    const std::filesystem::path indir(paths[1]);
    const bool xliff = format == "xliff";

    std::vector<std::string> errors;
    std::error_code ec;
    std::vector<std::filesystem::path> inputs;
    for (std::filesystem::directory_iterator it(indir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = qx::ToUtf8(it->path().filename().u16string());
        if (xliff ? Ends(name, ".xlf") || Ends(name, ".xliff") : Ends(name, ".po"))
            inputs.push_back(it->path());
    }
    if (ec) {
        err << "qxres import: " << qx::ToUtf8(paths[1]) << ": cannot be read (" << ec.message()
            << ")\n";
        return kStatusFileErrors;
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        err << "qxres import: " << qx::ToUtf8(paths[1]) << ": no " << (xliff ? "XLIFF" : "PO")
            << " files\n";
        return kStatusFileErrors;
    }

    // Each input read and its language found; one input per language.
    std::map<int32_t, std::vector<Change>> changes;
    std::map<int32_t, std::string> source_of;
    for (const std::filesystem::path& p : inputs) {
        const std::string name = qx::ToUtf8(p.u16string());
        std::string bytes, error;
        Catalog cat;
        if (!ReadBytes(p, bytes)) {
            errors.push_back(name + ": cannot be read");
            continue;
        }
        if (!(xliff ? ReadXliff(bytes, name, cat, error) : ReadPo(bytes, name, cat, error))) {
            errors.push_back(error);
            continue;
        }
        std::string code = cat.language;
        if (code.empty()) code = qx::ToUtf8(p.stem().u16string());
        const LanguageName* lang = FindLanguageByCode(code);
        if (!lang) {
            errors.push_back(name + ": the language \"" + code +
                             "\" is none of ko ja en zh_CN de ru fr cs zh_TW");
            continue;
        }
        auto [seen, fresh] = source_of.emplace(lang->code, name);
        if (!fresh) {
            errors.push_back(name + ": a second file for " + lang->gettext + ", after " +
                             seen->second);
            continue;
        }
        std::vector<Change>& list = changes[lang->code];
        for (const Unit& u : cat.units) {
            const std::string where = name + ":" + std::to_string(u.at);
            if (!ValidUtf8(u.key) || !ValidUtf8(u.target)) {
                errors.push_back(where + ": text that is not UTF-8");
                continue;
            }
            if (u.target.empty() || u.fuzzy) continue;
            const std::u16string key = qx::ToUtf16(u.key);
            const std::string bad = KeyProblem(key);
            if (!bad.empty()) {
                errors.push_back(where + ": " + Visible(key) + " cannot be a key (" + bad + ")");
                continue;
            }
            list.push_back({key, qx::ToUtf16(u.target), where});
        }
    }

    // Every file's new bytes made and checked before any is written.
    struct Write {
        std::u16string path;
        std::string bytes;
        size_t values;
    };
    std::vector<Write> writes;
    size_t values = 0;
    for (auto& [code, list] : changes) {
        if (list.empty()) continue;
        const Catalogue c = ReadCatalogue(folder, code);
        std::string bytes, error;
        bool changed = false;
        if (!ApplyChanges(c, list, bytes, changed, error)) {
            errors.push_back(error);
            continue;
        }
        if (!changed) continue;
        size_t n = 0;
        for (const Change& ch : list) {
            const CatalogueEntry* e = c.Find(ch.key);
            n += !e || e->text != ch.text;
        }
        writes.push_back({c.path, std::move(bytes), n});
        values += n;
    }
    if (!errors.empty()) {
        for (const std::string& e : errors) err << "qxres import: " << e << "\n";
        err << "qxres import: " << errors.size() << (errors.size() == 1 ? " error" : " errors")
            << ", no file changed\n";
        return kStatusFileErrors;
    }
    for (const Write& w : writes) {
        std::string error;
        if (!ReplaceFile(w.path, w.bytes, error)) {
            err << "qxres import: " << error << "\n";
            return kStatusFileErrors;
        }
        out << "qxres import: " << qx::ToUtf8(w.path) << ": " << w.values
            << (w.values == 1 ? " value" : " values") << " written\n";
    }
    out << "qxres import: " << values << (values == 1 ? " value" : " values") << " in "
        << writes.size() << (writes.size() == 1 ? " file" : " files") << "\n";
    return 0;
}

}  // namespace qxcheck
