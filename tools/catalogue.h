// The pieces `qxres get`, `export`, `import` and `pseudo` share: the nine
// languages' names, a language file as the loader reads it (keys, values,
// lines and the comments above them), and the writer that changes values in a
// file's own bytes and nothing else.
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "loader/text_decoder.h"
#include "util/utf.h"

namespace qxcheck {

struct LanguageName {
    int32_t code;         // 1 .. 9
    const char* abbrev;   // "kor", as in the file names
    const char* gettext;  // "ko", "zh_CN": PO file names and Language headers
    const char* bcp47;    // "ko", "zh-CN": XLIFF's language attributes
};
// By number ("0" to "9", 0 meaning 1) or by abbreviation, any case; null for
// anything else.
const LanguageName* FindLanguage(const std::u16string& name);
const LanguageName& Language(int32_t code);  // 1 .. 9
// By gettext code or BCP 47 tag ("zh_CN", "zh-CN", "ZH_cn"); null when none.
const LanguageName* FindLanguageByCode(const std::string& code);

struct CatalogueEntry {
    std::u16string key;
    std::u16string text;  // as GetResource gives the key's own value, without its line break
    std::u16string raw;   // as written after "=", without the line break
    size_t line;
    std::vector<std::u16string> comments;  // comment lines right above, without ";"
};

enum class CatalogueState { kRead, kAbsent, kUnreadable, kRefused };

struct Catalogue {
    std::u16string path;
    std::string name;  // the file name, for messages and references
    CatalogueState state = CatalogueState::kAbsent;
    qx::Encoding encoding = qx::Encoding::kUtf8;
    std::string bytes;
    std::vector<CatalogueEntry> entries;  // in the order of the file; a key's first line only
    std::unordered_map<std::u16string, size_t> index;

    const CatalogueEntry* Find(const std::u16string& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second];
    }
};

// The file of `language` in `folder`, read with the loader's own pieces.
Catalogue ReadCatalogue(const std::u16string& folder, int32_t language);

// One value to write: `where` names the input that asks for it in messages.
struct Change {
    std::u16string key;
    std::u16string text;
    std::string where;
};

// The new bytes of `c` with `changes` written: a changed value replaces the
// value on its line and nothing else; a key the file lacks goes at the end of
// its [STRINGTABLE] section (an absent file becomes a new UTF-8 file). False
// with `error` set when a change cannot be written so that the loader reads
// back exactly its text; then nothing is to be written. `changed` tells
// whether any byte differs.
bool ApplyChanges(const Catalogue& c, const std::vector<Change>& changes, std::string& bytes,
                  bool& changed, std::string& error);

// Why `key` cannot be a key the loader and the profile view both find; empty
// when it can.
std::string KeyProblem(const std::u16string& key);

// Writes `bytes` beside `path` and renames it over `path`, so a reader sees
// the old file or the new one. False with `error` set on failure.
bool ReplaceFile(const std::u16string& path, const std::string& bytes, std::string& error);
bool WriteNewFile(const std::u16string& path, const std::string& bytes, std::string& error);

// A text as a message shows it: quoted, line breaks and control characters
// spelled out.
std::string Visible(const std::u16string& s);
// Folder and file name joined with the platform's separator.
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name);

// The qxres command line (the arguments without the program name): writes
// results to `out` and usage and complaints to `err`; gives the exit status.
int Main(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);

// The subcommands: the arguments after the subcommand's name.
int GetMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);
int ExportMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);
int ImportMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);
int PseudoMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);
extern const char kGetUsage[];
extern const char kExportUsage[];
extern const char kImportUsage[];
extern const char kPseudoUsage[];

// One subcommand's command line: options that take a value (each handed to
// `take`, which gives an error text or an empty string), --help or -h, and
// the rest as paths. kUsage comes with the reason in `why`.
struct CommandLine {
    enum { kRun, kHelp, kUsage } outcome = kRun;
    std::string why;
    std::vector<std::u16string> paths;
};
CommandLine ParseCommandLine(const std::vector<std::u16string>& args,
                             const std::vector<std::u16string>& value_options,
                             const std::function<std::string(const std::u16string& option,
                                                             const std::u16string& value)>& take);

constexpr int kStatusFindings = 1;
constexpr int kStatusFileErrors = 2;
constexpr int kStatusUsage = 3;

}  // namespace qxcheck
