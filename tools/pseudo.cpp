// qxres pseudo: a copy of a folder in which one language's file holds the
// source texts made strange but readable (accented, longer, bracketed), so
// that a host's dialogs show cut-off and hard-coded text at a glance.
#include <filesystem>
#include <system_error>

#include "api/codes.h"
#include "tools/catalogue.h"
#include "tools/check.h"

namespace qxcheck {

const char kPseudoUsage[] =
    "usage: qxres pseudo --language LANGUAGE [--source LANGUAGE] FOLDER OUTDIR\n"
    "\n"
    "Copies the language files of FOLDER to OUTDIR, and there writes into the file\n"
    "of --language a pseudo-translation of every text of --source (English by\n"
    "default): each letter accented, about 35 % longer, in brackets, with printf\n"
    "formats (%s, %d, %1...) and line breaks kept, \"Cancel\" becomes \"[Çáñçéĺ~~~]\".\n"
    "\n"
    "  --language LANGUAGE  the file to fill: 0 to 9, or kor jpn eng chn deu rus fra\n"
    "                       cze cht\n"
    "  --source LANGUAGE    the texts to start from (default eng)\n"
    "\n"
    "Exit status: 0 written, 2 a file that cannot be read or written (OUTDIR is then\n"
    "incomplete), 3 a command line that cannot be used.\n";

namespace {

// Each ASCII letter's accented form; one that decomposes to the letter itself.
const char16_t kLower[] = u"áḃçḋéḟĝĥíĵķĺṁñóṗqŕšţúṽŵẋýž";
const char16_t kUpper[] = u"ÁḂÇḊÉḞĜĤÍĴĶĹṀÑÓṖQŔŠŢÚṼŴẊÝŽ";

bool FormatFlag(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u' ' || c == u'#' ||
           c == u'.' || c == u'l' || c == u'h';
}

}  // namespace

std::u16string Pseudo(const std::u16string& text) {
    std::u16string out = u"[";
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        chars += (c & 0xFC00) != 0xDC00 && c != u'\n';
        if (c == u'%' && i + 1 < text.size()) {
            // A format is copied as it stands: the host fills it in.
            size_t end = i + 1;
            while (end < text.size() && FormatFlag(text[end])) ++end;
            if (end < text.size() &&
                ((text[end] >= u'a' && text[end] <= u'z') ||
                 (text[end] >= u'A' && text[end] <= u'Z') || text[end] == u'%'))
                ++end;
            out.append(text, i, end - i);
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
    out.append((chars * 35 + 99) / 100, u'~');
    return out + u"]";
}

int PseudoMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    const LanguageName* target = nullptr;
    const LanguageName* source = FindLanguage(u"eng");
    auto usage = [&](const std::string& why) {
        err << "qxres pseudo: " << why << "\n\n" << kPseudoUsage;
        return kStatusUsage;
    };
    const CommandLine line = ParseCommandLine(
        args, {u"--language", u"--source"}, [&](const std::u16string& a, const std::u16string& v) {
            const LanguageName* l = FindLanguage(v);
            if (!l) return "unknown language " + qx::ToUtf8(v);
            (a == u"--language" ? target : source) = l;
            return std::string();
        });
    if (line.outcome == CommandLine::kHelp) {
        out << kPseudoUsage;
        return 0;
    }
    if (line.outcome == CommandLine::kUsage) return usage(line.why);
    const std::vector<std::u16string>& paths = line.paths;
    if (!target) return usage("--language LANGUAGE is needed");
    if (target == source) return usage("--language and --source name the same language");
    if (paths.size() != 2) return usage("FOLDER and OUTDIR are needed");
    const std::u16string& folder = paths[0];
    const std::u16string& outdir = paths[1];

    const Catalogue src = ReadCatalogue(folder, source->code);
    if (src.state != CatalogueState::kRead) {
        err << "qxres pseudo: " << qx::ToUtf8(src.path) << ": cannot be read as a language file\n";
        return kStatusFileErrors;
    }
    const Catalogue dst = ReadCatalogue(folder, target->code);
    std::vector<Change> changes;
    for (const CatalogueEntry& e : src.entries)
        changes.push_back({e.key, Pseudo(e.text), src.name + ":" + std::to_string(e.line)});
    std::string bytes, error;
    bool changed = false;
    if (!ApplyChanges(dst, changes, bytes, changed, error)) {
        err << "qxres pseudo: " << error << "\n";
        return kStatusFileErrors;
    }

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(outdir), ec);
    if (ec) {
        err << "qxres pseudo: " << qx::ToUtf8(outdir) << ": cannot be made (" << ec.message()
            << ")\n";
        return kStatusFileErrors;
    }
    for (int32_t code = qx::kFirstLanguage; code <= qx::kLastLanguage; ++code) {
        const Catalogue c = ReadCatalogue(folder, code);
        const std::u16string to = JoinPath(outdir, qx::LanguageCatalogue(code).file_name);
        if (code != target->code && c.state == CatalogueState::kAbsent) continue;
        if (code != target->code && c.state != CatalogueState::kRead &&
            c.state != CatalogueState::kRefused) {
            err << "qxres pseudo: " << qx::ToUtf8(c.path) << ": cannot be read\n";
            return kStatusFileErrors;
        }
        if (!ReplaceFile(to, code == target->code && changed ? bytes : c.bytes, error)) {
            err << "qxres pseudo: " << error << "\n";
            return kStatusFileErrors;
        }
    }
    out << "qxres pseudo: " << changes.size() << " texts of " << src.name << " written into "
        << qx::ToUtf8(JoinPath(outdir, qx::LanguageCatalogue(target->code).file_name)) << "\n";
    return 0;
}

}  // namespace qxcheck
