// qxres import: translations from PO or XLIFF files written back into the
// language files. Every input is read, every entry held against the source
// file's current text and every change checked before the first file is
// staged; the files are then replaced all together or not at all.
#include <algorithm>
#include <map>
#include <set>

#include "api/codes.h"
#include "platform/file.h"
#include "platform/file_write.h"
#include "tools/catalogue.h"
#include "tools/check.h"
#include "tools/command_line.h"
#include "tools/display.h"
#include "tools/formats.h"
#include "tools/subcommands.h"
#include "tools/write_set.h"
#include "util/utf.h"

namespace qxtools {

// Goes to out for --help and, after the reason, to err when the command line cannot be used. The
// text repeats rules that the code below carries out, such as the exit statuses, the default
// format, the more-than-half finding and what --add-keys lets through, so a change to one of them
// has to be made here as well.
const char kImportUsage[] =
    "usage: qxres import [--format po|xliff] [--source LANGUAGE] [--dry-run] [--strict]\n"
    "                    [--add-keys] [--verbose] FOLDER INDIR\n"
    "\n"
    "Writes the translations of INDIR's files (*.po, or *.xlf and *.xliff) into the\n"
    "language files of FOLDER. Each file's language comes from its Language header\n"
    "(target-language in XLIFF), or else from its name (fr.po, zh_CN.po, zh-TW.xlf).\n"
    "\n"
    "What is written: a changed value replaces the value on its line and nothing\n"
    "else; a key the file lacks goes at the end of its first [STRINGTABLE] section\n"
    "(a file without one gets the section at its end; a missing language file is\n"
    "created); escapes are written so that GetResource gives exactly the translated\n"
    "text (a line break becomes \\n). No other key reads differently afterwards,\n"
    "through GetResource or GetResourceEX: each new file is checked with both.\n"
    "\n"
    "What is skipped, and counted in the summary: untranslated entries, fuzzy ones,\n"
    "obsolete ones (#~), XLIFF targets that are not final (state new or needs-...,\n"
    "approved=\"no\"), entries whose source text differs from the source file's\n"
    "text now (it changed since the export: \"source changed since export\", with\n"
    "both texts), and keys the source file lacks (unless --add-keys). The source\n"
    "language is the one the export recorded (X-Source-Language in PO,\n"
    "source-language in XLIFF), else --source, else English; FOLDER must hold its\n"
    "file. A file none of whose entries names a key of the source is refused.\n"
    "To carry old translations onto a changed source, merge them with gettext:\n"
    "msgmerge --previous -o new.po old.po qxres.pot marks them fuzzy for review.\n"
    "\n"
    "All or nothing: every input is read and checked first, and on any error no\n"
    "file is changed. Then each new file is staged beside the one it replaces\n"
    "(a new, unique name; written and flushed to disk, with the file's mode, owner\n"
    "and attributes) and only when all are staged are they renamed into place. A\n"
    "language file that is a symbolic link stays one: the file it leads to is\n"
    "replaced. A file the user may not write, or a read-only one, is refused.\n"
    "\n"
    "  --format po|xliff   po (the default) or xliff\n"
    "  --source LANGUAGE   the source language when a file does not record it\n"
    "  --dry-run           check everything and show what would change; write nothing\n"
    "  --strict            a finding (an entry skipped because its source changed or\n"
    "                      its key is unknown, or more than half of a file's values\n"
    "                      changed) stops the import: exit 1, no file changed\n"
    "  --add-keys          add the keys the source file lacks\n"
    "  --verbose           also list the untranslated, fuzzy, obsolete and unfinished\n"
    "                      entries\n"
    "\n"
    "LANGUAGE is 0 to 9, kor jpn eng chn deu rus fra cze cht, or a gettext or BCP 47\n"
    "code (fr, fr_FR, zh-Hant).\n"
    "\n"
    "Exit status: 0 imported (or nothing to do), 1 findings with --strict (no file\n"
    "changed), 2 an input or a language file that cannot be used (no file changed),\n"
    "3 a command line that cannot be used.\n";

namespace {

namespace qp = qx::platform;

// The size is tested first because the sizes are unsigned and their difference would wrap round
// for a name shorter than the tail. Case counts: "fr.po" ends in ".po", "FR.PO" does not.
bool Ends(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The changes of a summary shown before the rest is counted only.
constexpr size_t kShownChanges = 10;

// What became of one input's entries.
struct Tally {
    // An entry raises at most one of these counters, since ImportMain goes on to the next entry as
    // soon as it has counted one. Entries that become changes are not counted here: the summary
    // takes their number from the plan. unchanged stands apart from the others, as a value already
    // in the file is not a skipped one.
    size_t untranslated = 0, fuzzy = 0, obsolete = 0, unfinished = 0;
    size_t source_changed = 0, unknown_key = 0, unchanged = 0;
    size_t Skipped() const {
        return untranslated + fuzzy + obsolete + unfinished + source_changed + unknown_key;
    }
    void Add(const Tally& t) {
        untranslated += t.untranslated;
        fuzzy += t.fuzzy;
        obsolete += t.obsolete;
        unfinished += t.unfinished;
        source_changed += t.source_changed;
        unknown_key += t.unknown_key;
        unchanged += t.unchanged;
    }
    // Lists the counters that Skipped() adds up, leaving out the zero ones: 2 fuzzy and 1
    // source_changed give "2 fuzzy, 1 source changed since export". A new counter has to go into
    // Skipped(), Add() and here, or the total and its breakdown no longer agree.
    std::string Text() const {
        std::vector<std::string> parts;
        auto part = [&](size_t n, const char* what) {
            if (n) parts.push_back(std::to_string(n) + " " + what);
        };
        part(untranslated, "untranslated");
        part(fuzzy, "fuzzy");
        part(obsolete, "obsolete");
        part(unfinished, "not final");
        part(source_changed, "source changed since export");
        part(unknown_key, "not in the source");
        std::string s;
        for (size_t i = 0; i < parts.size(); ++i) s += (i ? ", " : "") + parts[i];
        return s;
    }
};

// One input file, read and held against the folder.
struct Input {
    std::u16string path;
    std::string name;  // as messages show it
    Catalog cat;
    // Null until a language is matched, and set back to null for a second file of the same
    // language. The later passes skip an input without one.
    const qx::Language* language = nullptr;
    const qx::Language* source = nullptr;
    Catalogue target;
    FilePlan plan;
    Tally tally;
    std::vector<std::string> listed;  // --verbose: the entries skipped without a finding
};

// The language whose file in `folder` is `path`'s file through a link (one
// of them a link to the other, or both to one file): writing `path` would
// change that language's texts too. 0 when there is none; other names of a
// file (hard links) keep the old text when `path` is replaced, and are
// only warned of.
int32_t LinkedLanguage(const std::u16string& folder, const std::u16string& path, int32_t own) {
    // SameFile alone does not settle it: hard links are one file too, and those must not count
    // here, so a link on one of the two sides is asked for as well. Languages are tried in code
    // order and the first match is returned.
    const bool linked = qp::FollowLinks(path).through_link;
    for (int32_t code = qx::kFirstLanguage; code <= qx::kLastLanguage; ++code) {
        if (code == own) continue;
        const std::u16string other = qp::JoinPath(folder, qx::LanguageCatalogue(code).file_name);
        if ((linked || qp::FollowLinks(other).through_link) && qp::SameFile(path, other))
            return code;
    }
    return 0;
}

// A text of a summary line: cut after 60 units.
std::string ShortText(const std::u16string& s) {
    return Visible(s, 60);
}

}  // namespace

// Runs in passes: read the inputs and settle their languages, hold the entries against source and
// target and plan each file, gather the files in a WriteSet, report, then commit. Errors are
// collected instead of returned at once, so one run shows the troubles of several inputs. Commit()
// is reached only with no errors, without --dry-run, and with no findings under --strict.
int ImportMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err) {
    std::string format = "po";
    const qx::Language* given_source = nullptr;
    auto usage = [&](const std::string& why) {
        err << "qxres import: " << why << "\n\n" << kImportUsage;
        return kStatusUsage;
    };
    // The callback answers an empty string for a value it accepts and the reason for one it
    // refuses, as TakeLanguage does. given_source stays null when --source is not given, which the
    // choice of the source language below relies on.
    const CommandLine line = ParseCommandLine(
        args, {u"--format", u"--source"}, {u"--dry-run", u"--strict", u"--add-keys", u"--verbose"},
        [&](const std::u16string& option, const std::u16string& v) {
            if (option == u"--source") {
                return TakeLanguage(v, "import", err, given_source);
            }
            format = Shown(v);
            return format == "po" || format == "xliff" ? std::string() : "unknown format " + format;
        });
    if (line.outcome == CommandLine::kHelp) {
        out << kImportUsage;
        return 0;
    }
    if (line.outcome == CommandLine::kUsage) return usage(line.why);
    const std::vector<std::u16string>& paths = line.paths;
    if (paths.size() < 2) return usage("FOLDER and INDIR are needed");
    if (paths.size() > 2) return usage("too many arguments: FOLDER and INDIR only");
    const bool dry_run = line.Has(u"--dry-run"), strict = line.Has(u"--strict"),
               add_keys = line.Has(u"--add-keys"), verbose = line.Has(u"--verbose");
    const std::u16string& folder = paths[0];
    const std::u16string& indir = paths[1];
    const bool xliff = format == "xliff";
    auto fail = [&](const std::string& what) {
        err << "qxres import: " << what << "\n";
        return kStatusFileErrors;
    };
    for (const std::u16string& f : {folder, indir})
        if (const std::string problem = FolderProblem(f); !problem.empty()) return fail(problem);

    std::vector<std::u16string> names;
    std::string why;
    if (!qp::ListFolder(indir, names, why))
        return fail(Shown(indir) + ": cannot be read (" + why + ")");
    // The order in which the folder was listed is not relied on: sorting makes the summary come
    // out in the same order on each run and settles which of two files for one language counts as
    // the second.
    std::sort(names.begin(), names.end());
    std::vector<Input> inputs;
    for (const std::u16string& n : names) {
        const std::string shown = Shown(n);
        if (xliff ? Ends(shown, ".xlf") || Ends(shown, ".xliff") : Ends(shown, ".po")) {
            Input in;
            in.path = qp::JoinPath(indir, n);
            in.name = Shown(in.path);
            inputs.push_back(std::move(in));
        }
    }
    // An INDIR with no matching file is an error and not an import of nothing, so that a forgotten
    // --format xliff does not end with status 0.
    if (inputs.empty()) return fail(Shown(indir) + ": no " + (xliff ? "XLIFF" : "PO") + " files");

    // Errors stop the import before anything is written. Findings are entries or files that look
    // doubtful: they are shown and the rest is imported, unless --strict turns them into a
    // refusal.
    std::vector<std::string> errors, findings;
    auto error = [&](const std::string& e) { errors.push_back(e); };

    // Each input read and its languages found; one input per language.
    std::map<int32_t, std::string> input_of;
    for (Input& in : inputs) {
        qp::ByteBuffer buffer;
        const qp::FileResult read =
            qp::ReadFile(in.path.c_str(), buffer, qp::FileSharing::kEveryone);
        if (read != qp::FileResult::kOk) {
            std::string kind;
            qp::KindOf(in.path, &kind);
            error(in.name + ": cannot be read" + (kind.empty() ? "" : " (" + kind + ")"));
            continue;
        }
        const std::string bytes(buffer.data(), buffer.size());
        std::string e;
        if (!(xliff ? ReadXliff(bytes, in.name, in.cat, e) : ReadPo(bytes, in.name, in.cat, e))) {
            error(e);
            continue;
        }
        std::string code = in.cat.language;
        if (code.empty()) {
            // Without a recorded language the file name up to its last dot serves: "zh-TW.xlf"
            // gives "zh-TW". The dot is there, as the extension was what let the file in.
            code = Shown(qp::NameOf(in.path));
            code = code.substr(0, code.rfind('.'));
        }
        const LanguageMatch m = MatchLanguage(code);
        if (!m.language) {
            error(in.name + ": " + LanguageRefusal(code, m));
            continue;
        }
        // A note and not a finding, so it does not stop a --strict run.
        if (m.regional)
            err << "qxres import: " << in.name << ": " << LanguageChoice(code, *m.language) << "\n";
        in.language = m.language;
        // The weaker choices come first and are overwritten below: --source or the default, then
        // the language the export recorded. An unknown recorded language is an error and does not
        // fall back to --source, because the entries' source texts might then be compared with the
        // wrong file.
        in.source = given_source ? given_source : &qx::LanguageCatalogue(3);
        if (!in.cat.source_language.empty()) {
            const LanguageMatch s = MatchLanguage(in.cat.source_language);
            if (!s.language) {
                error(in.name + ": its source " + LanguageRefusal(in.cat.source_language, s));
                continue;
            }
            if (given_source && given_source != s.language)
                err << "qxres import: " << in.name << ": its export recorded the source "
                    << s.language->gettext << ", which is used instead of --source "
                    << given_source->gettext << "\n";
            in.source = s.language;
        }
        if (in.source == in.language) {
            error(in.name + ": its language is its source language (" + in.language->gettext +
                  "): the source file is not imported into");
            continue;
        }
        auto [seen, fresh] = input_of.emplace(in.language->code, in.name);
        // emplace leaves the first file's name in place, which the message shows. Two inputs for
        // one language would each be planned from the same file on disk, and the later result
        // would lose the earlier one's changes.
        if (!fresh) {
            error(in.name + ": a second file for " + in.language->gettext + ", after " +
                  seen->second);
            in.language = nullptr;
        }
    }

    // Each entry held against the source and the target file.
    std::map<int32_t, Catalogue> sources;
    std::map<int32_t, std::unordered_map<std::string, std::u16string>> folded_keys;
    for (Input& in : inputs) {
        if (!in.language || !in.source) continue;
        // Inputs that share a source language share one reading of its file. References into a
        // std::map stay valid when other elements are inserted, so src can be held while the map
        // grows.
        auto found = sources.find(in.source->code);
        if (found == sources.end())
            found = sources.emplace(in.source->code, ReadCatalogue(folder, in.source->code)).first;
        const Catalogue& src = found->second;
        if (src.state != CatalogueState::kRead) {
            error(Shown(src.path) + ": " + StateText(src) + ": the source file (" +
                  in.source->gettext + ") is needed to check " + in.name + " against");
            continue;
        }
        in.target = ReadCatalogue(folder, in.language->code);
        if (in.target.state != CatalogueState::kRead &&
            in.target.state != CatalogueState::kAbsent) {
            error(Shown(in.target.path) + ": " + StateText(in.target) + "; it is not changed");
            continue;
        }
        // The source's keys by ASCII case, made when a key is first missed.
        std::unordered_map<std::string, std::u16string>& folded = folded_keys[in.source->code];
        std::vector<Change> changes;
        std::unordered_map<std::u16string, size_t> given;  // key -> line of its translation
        size_t known = 0;
        bool bad = false;
        auto list = [&](const std::string& where, const std::string& key, const char* what) {
            if (verbose)
                in.listed.push_back(where + ": " + Visible(qx::ToUtf16(key)) + ": " + what);
        };
        for (const Unit& u : in.cat.units) {
            const std::string where = in.name + ":" + std::to_string(u.at);
            // Tested before the texts are converted to UTF-16 and compared. The flag bad keeps
            // this input from being planned, but the loop goes on, so its other entries are still
            // checked and their errors shown in the same run.
            if (!ValidUtf8(u.key) || !ValidUtf8(u.target) || !ValidUtf8(u.source)) {
                error(where + ": text that is not UTF-8");
                bad = true;
                continue;
            }
            const std::u16string key = qx::ToUtf16(u.key);
            const CatalogueEntry* se = src.Find(key);
            // Counted before the skips below, so a file of known keys that is still wholly
            // untranslated passes the known == 0 test after the loop.
            known += se != nullptr;
            // The first test that holds decides the count: an entry that is both empty and fuzzy
            // is untranslated and adds one to the tally, not two.
            if (u.target.empty()) {
                ++in.tally.untranslated;
                list(where, u.key, "untranslated");
                continue;
            }
            if (u.fuzzy) {
                ++in.tally.fuzzy;
                list(where, u.key, "fuzzy");
                continue;
            }
            if (!u.unfinished.empty()) {
                ++in.tally.unfinished;
                list(where, u.key, ("not final (" + u.unfinished + ")").c_str());
                continue;
            }
            // Only a translation needs a key a line can hold: an untranslated
            // entry of an odd key the source has is no error.
            const std::string problem = KeyProblem(key);
            if (!problem.empty()) {
                error(where + ": " + Visible(key) + " cannot be a key (" + problem + ")");
                bad = true;
                continue;
            }
            const std::u16string text = qx::ToUtf16(u.target);
            if (!se && !add_keys) {
                ++in.tally.unknown_key;
                // Filled at the first miss and shared by the inputs with the same source; emplace
                // keeps the first of keys that fold alike. The lookup serves the hint alone: with
                // "Menu_Open" in the source, a missed "menu_open" is still not written, but the
                // message names the key it resembles.
                if (folded.empty())
                    for (const CatalogueEntry& e : src.entries)
                        folded.emplace(FoldedKey(e.key), e.key);
                auto like = folded.find(FoldedKey(key));
                findings.push_back(
                    where + ": " + Visible(key) + " is not a key of " + src.name +
                    (like != folded.end() ? " (it has " + Visible(like->second) + ")" : "") +
                    ": not added (--add-keys adds it)");
                continue;
            }
            // The comparison is exact: a source text that went from "Open file" to "Open files"
            // leaves the old translation out. A key let in by --add-keys has no source entry, so
            // se is null and there is nothing to compare.
            if (se && qx::ToUtf16(u.source) != se->text) {
                ++in.tally.source_changed;
                findings.push_back(where + ": " + Visible(key) +
                                   ": source changed since export: the entry translates " +
                                   ShortText(qx::ToUtf16(u.source)) + ", " + src.name +
                                   " now holds " + ShortText(se->text) + "; not written");
                continue;
            }
            // Two translations of one key: which is meant cannot be told,
            // even when one of them is the file's value already.
            auto [first, once] = given.emplace(key, u.at);
            // Entries skipped above were not put into given, so a fuzzy entry beside a final one
            // of the same key is no duplicate. The failed emplace keeps the first line number for
            // the message.
            if (!once) {
                error(where + ": the key " + Visible(key) + " is given twice (first at line " +
                      std::to_string(first->second) + ")");
                bad = true;
                continue;
            }
            const CatalogueEntry* te = in.target.Find(key);
            // An equal text stays out of the plan, and so out of the replaced values that the
            // more-than-half test below counts.
            if (te && te->text == text) {
                ++in.tally.unchanged;
                continue;
            }
            changes.push_back({key, text, where});
        }
        for (const Unit& u : in.cat.obsolete) {
            ++in.tally.obsolete;
            list(in.name + ":" + std::to_string(u.at), u.key, "obsolete");
        }
        if (bad) continue;
        // Guards against the wrong folder or source. It holds with --add-keys too: a file made up
        // of new keys alone is refused and not added wholesale. A file without units passes, as it
        // brings nothing to write.
        if (!in.cat.units.empty() && known == 0) {
            error(in.name + ": none of its " + Plural(in.cat.units.size(), "unit", "units") +
                  " names a key of " + src.name + ", the source (" + in.source->gettext +
                  "): is it for this folder?");
            continue;
        }
        std::string e;
        if (!PlanChanges(in.target, changes, in.plan, e)) {
            error(e);
            continue;
        }
        size_t replaced = 0;
        for (const PlannedChange& p : in.plan.changes) replaced += !p.added;
        // With 10 existing values, 5 replaced give 10 > 10 and pass, while 6 give 12 > 10 and a
        // finding. Added keys are left out of the count, so filling up an incomplete file does not
        // set it off.
        if (in.plan.existing > 0 && replaced * 2 > in.plan.existing)
            findings.push_back(in.name + " (" + in.language->gettext + ", " +
                               in.language->english_name + ") would change " +
                               std::to_string(replaced) + " of the " +
                               std::to_string(in.plan.existing) + " values of " + in.target.name +
                               ": is it that language's translation?");
    }

    // The files to write, checked before anything is written.
    WriteSet writes;
    // Points into inputs, which no longer grows once the folder has been listed, so the pointers
    // stay valid. It gets an element when the write set accepts a file, and is read after Commit()
    // to name what was written.
    std::vector<const Input*> written;
    if (errors.empty()) {
        for (const Input& in : inputs) {
            if (!in.language || !in.plan.changed) continue;
            // If the French file were a link to the German one, writing the French texts would
            // replace the German ones as well. Such a pair is refused even when only one of the
            // two languages is being imported.
            if (const int32_t other = LinkedLanguage(folder, in.target.path, in.language->code)) {
                error(in.target.name + " and " +
                      qx::ToUtf8(qx::LanguageCatalogue(other).file_name) +
                      " are one file through a link: writing " + in.language->gettext +
                      " there would change the texts of " + qx::LanguageCatalogue(other).gettext +
                      " too");
                continue;
            }
            std::string e;
            if (!writes.Add(in.target.path, in.plan.bytes, e))
                error(e);
            else
                written.push_back(&in);
        }
    }
    // The run ends here without showing the findings or the summary, which could rest on inputs
    // that were only partly checked.
    if (!errors.empty()) {
        for (const std::string& e : errors) err << "qxres import: " << e << "\n";
        err << "qxres import: " << Plural(errors.size(), "error", "errors")
            << ", no file changed\n";
        return kStatusFileErrors;
    }
    for (const std::string& f : findings) err << "qxres import: " << f << "\n";
    for (const std::string& w : writes.warnings()) err << "qxres import: warning: " << w << "\n";

    // What each file gets, the same for a dry run and a real one.
    Tally all;
    size_t changed = 0, added = 0;
    for (const Input& in : inputs) {
        if (!in.language) continue;
        all.Add(in.tally);
        size_t c = 0, a = 0;
        for (const PlannedChange& p : in.plan.changes) (p.added ? a : c) += 1;
        changed += c;
        added += a;
        std::string head = in.target.name + " from " + Shown(qp::NameOf(in.path)) + ": ";
        if (!in.plan.changed)
            head += "no change";
        else
            head += (in.plan.created ? "created, " : "") + Plural(c, "value", "values") +
                    " changed, " + Plural(a, "key", "keys") + " added";
        if (in.tally.unchanged) head += ", " + std::to_string(in.tally.unchanged) + " unchanged";
        if (in.tally.Skipped())
            head +=
                "; " + std::to_string(in.tally.Skipped()) + " skipped (" + in.tally.Text() + ")";
        out << "qxres import: " << head << "\n";
        for (size_t i = 0; i < in.plan.changes.size() && i < kShownChanges; ++i) {
            const PlannedChange& p = in.plan.changes[i];
            out << "  " << qx::ToUtf8(p.key) << ": "
                << (p.added ? std::string("(new)") : ShortText(p.old_text)) << " -> "
                << ShortText(p.new_text) << "\n";
        }
        if (in.plan.changes.size() > kShownChanges)
            out << "  ... and " << in.plan.changes.size() - kShownChanges << " more\n";
        for (const std::string& l : in.listed) out << "  " << l << "\n";
    }
    out << "qxres import: " << Plural(changed, "value", "values") << " changed and "
        << Plural(added, "key", "keys") << " added in " << Plural(writes.size(), "file", "files");
    if (all.unchanged) out << ", " << all.unchanged << " unchanged";
    if (all.Skipped()) out << "; " << all.Skipped() << " skipped (" << all.Text() << ")";
    out << "\n";
    // out and err are separate streams: the flush brings the summary out before the messages that
    // may follow on err.
    out.flush();

    // Placed after the summary, so the user sees what would have been written, and before the
    // dry-run exit, so --dry-run with --strict also returns the findings status.
    if (strict && !findings.empty()) {
        err << "qxres import: --strict: " << Plural(findings.size(), "finding", "findings")
            << ", no file changed\n";
        return kStatusFindings;
    }
    if (dry_run) {
        out << "qxres import: dry run, no file changed\n";
        return 0;
    }
    const size_t told = writes.warnings().size();
    const WriteSet::Outcome done = writes.Commit();
    // Those of the checks were told above; these came while writing.
    for (size_t i = told; i < writes.warnings().size(); ++i)
        err << "qxres import: warning: " << writes.warnings()[i] << "\n";
    // A failure can come before the first file is replaced or after some already are. none_changed
    // tells the two apart, and in the second case the replaced files are named, so that the user
    // knows which ones hold the new texts.
    if (!done.ok) {
        err << "qxres import: " << done.error << "\n";
        if (done.none_changed) {
            err << "qxres import: no file changed\n";
        } else {
            std::string list;
            for (const std::u16string& p : done.done) list += " " + Shown(p);
            err << "qxres import: replaced before the failure:" << list
                << "; the others are unchanged\n";
        }
        return kStatusFileErrors;
    }
    for (size_t i = 0; i < written.size(); ++i)
        out << "qxres import: " << (written[i]->plan.created ? "created " : "wrote ")
            << Shown(written[i]->target.path) << "\n";
    return 0;
}

}  // namespace qxtools
