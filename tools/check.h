// qxres check: what the library makes of a folder of resource files, and where
// its two readers part: the loader behind GetResource and the profile view
// ("STRINGTABLE") behind GetResourceEX. Both readings are the library's own
// code (inspect/entry_listing.h, inspect/profile_listing.h); what is made of
// them, compared and counted here, is the command's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "api/languages.h"

namespace qxtools {

// Notes tell what a host may meet through the cross-language functions,
// depending on the keys it passes them; they never change the exit status.
enum class Severity { kNote, kWarning, kError };

struct Problem {
    size_t line;  // 1-based; 0 for the file as a whole
    Severity severity;
    std::string kind;     // a stable name, listed in tools/README.md
    std::u16string key;   // the key concerned as the loader holds it; empty when none
    std::string message;  // one line: what a host would see
};

enum class FileEncoding {
    kUtf8Bom,      // EF BB BF
    kUtf16LeBom,   // FF FE
    kUtf16Le,      // no mark: the loader reads UTF-16LE
    kRefused,      // FE FF
    kAbsent,       // no such file
    kUnreadable,   // exists, but cannot be read or is no regular file
    kPathTooLong,  // folder and name exceed 259 characters: the library opens nothing
};
const char* EncodingId(FileEncoding e);    // "utf-8-bom", ... as in the JSON output
const char* EncodingText(FileEncoding e);  // "UTF-8 (EF BB BF)", ...

// One file to check.
struct Target {
    std::u16string path;   // as the library would open it
    std::string name;      // as the report shows it (UTF-8)
    std::string language;  // "KOR" ... "CHT", or "" for a file not named like a language's
};

// The language whose key suffix is `t.language`; null for a file not named
// like a language's.
const qx::Language* LanguageOf(const Target& t);

struct FileReport {
    Target target;
    FileEncoding encoding = FileEncoding::kAbsent;
    bool opened = false;
    size_t entries = 0;                // entries the loader loads
    size_t profile_keys = 0;           // keys the profile view answers with a value
    bool usable = false;               // its keys count in the coverage
    std::vector<std::u16string> keys;  // keys a host can ask GetResource for, sorted
    // What GetResource gives for each of `keys`, in the same order, with this
    // language loaded alone: what the report's grid shows.
    struct HostValue {
        int32_t result;       // QXRES_OK, or the code GetResource gives (a title it cannot compose)
        std::u16string text;  // with QXRES_OK: the value or title, its line break included
        size_t line;          // the line the loader takes the key from
        // The key's own value as the loader holds it, its line break included
        // (a title's without PRODUCT_NAME): what translators translate.
        std::u16string value;
    };
    std::vector<HostValue> values;
    std::vector<std::u16string> missing;  // keys of the other files that it lacks, sorted
    std::vector<Problem> problems;        // by line

    // Each key's value as the cross-language functions read it, with the
    // line it comes from: for the checks across languages.
    struct CrossValue {
        std::u16string key;
        size_t line;
        std::u16string value;
    };
    std::vector<CrossValue> cross;
};

// What the translations were compared with (check --source).
struct SourceComparison {
    enum State {
        kCompared,  // the source language's file was read and compared with the others
        kNotRead,   // its file is among the targets, but gives no keys
        kNotGiven,  // no target is that language's file
    };
    std::string language = "ENG";  // its key suffix
    std::string file;              // the file compared with, as the report names it
    State state = kNotGiven;
    size_t translations = 0;  // files compared with it
    double max_length_ratio = 2.0;
};

struct Report {
    std::string folder;  // as given; empty when files were given
    SourceComparison source;
    std::vector<FileReport> files;
    std::vector<std::u16string> keys;  // keys of all usable files together, sorted
    size_t all_keys = 0;               // their number
    size_t errors = 0;
    size_t warnings = 0;
    size_t notes = 0;
};

// The nine language files of `folder`, Korean to Traditional Chinese.
std::vector<Target> FolderTargets(const std::u16string& folder);
// Files given one by one; a file named like a language file gets its language.
std::vector<Target> FileTargets(const std::vector<std::u16string>& paths);

// Called before each file is read.
using Progress = std::function<void(size_t index, size_t count, const Target& target)>;

// What the files are compared with.
struct CheckOptions {
    int32_t source = QXRES_LANG_ENGLISH;  // the language translators translate from
    double max_length_ratio = 2.0;        // a translation longer than this times its source's
};

Report Check(const std::vector<Target>& targets, const std::string& folder,
             const Progress& progress = {}, const CheckOptions& options = {});
// The files are checked, and then the translations compared with their
// source, side by side by at most this many threads; 0 (the default) means
// one per core.
void SetCheckThreads(size_t threads);

// 2 with errors; 1 with warnings only when `strict`; else 0.
int ExitStatus(const Report& report, bool strict);

struct OutputOptions {
    bool missing = false;  // list each lacking key
    bool strict = false;   // for the exit status the JSON states
    bool notes = false;    // list the notes in the text (the JSON always lists them)
};
std::string FormatText(const Report& report, const OutputOptions& options);
std::string FormatJson(const Report& report, const OutputOptions& options);

// `qxres check`'s command line (the arguments after "check"): writes the
// report to `out` and usage, progress and complaints to `err`; gives the exit
// status (3 for a command line it cannot use).
int CheckMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);
extern const char kCheckUsage[];

}  // namespace qxtools
