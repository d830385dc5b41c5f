// A language file as the qxres command reads it (keys, values, lines and the
// comments above them, through the loader's own pieces) and the writer that
// changes values in the file's own bytes and nothing else.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "loader/text_decoder.h"
#include "tools/display.h"
#include "tools/languages.h"

namespace qxtools {

struct CatalogueEntry {
    std::u16string key;
    std::u16string text;  // as GetResource gives the key's own value, without its line break
    std::u16string raw;   // as written after "=", without the line break
    size_t line;
    std::vector<std::u16string> comments;  // comment lines right above, without ";"
};

enum class CatalogueState {
    kRead,
    kAbsent,       // no such file
    kUnreadable,   // exists, but cannot be read or is no regular file
    kRefused,      // begins with FE FF, which the loader refuses
    kNoMark,       // 8-bit text without EF BB BF: the loader reads it as UTF-16LE
    kPathTooLong,  // folder and name exceed 259 units: the library opens nothing
};

struct Catalogue {
    std::u16string path;
    std::string name;  // the file name, for messages and references
    CatalogueState state = CatalogueState::kAbsent;
    std::string why;  // kUnreadable: the reason, in words
    qx::Encoding encoding = qx::Encoding::kUtf8;
    std::string bytes;
    std::vector<CatalogueEntry> entries;  // in the order of the file; a key's first line only
    std::unordered_map<std::u16string, size_t> index;

    const CatalogueEntry* Find(const std::u16string& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second];
    }
};

// Bytes with no zero byte at all are no UTF-16 text (every UTF-16 line break
// and "=" has one): 8-bit text that the loader, without EF BB BF, takes for
// UTF-16LE (kNoMark; check's utf8-without-bom).
bool LooksEightBit(const char* bytes, size_t size);

// The file of `language` in `folder`, read with the loader's own pieces.
Catalogue ReadCatalogue(const std::u16string& folder, int32_t language);
// The same for bytes already read; `name` is the file's name for messages.
Catalogue CatalogueFromBytes(const std::string& bytes, const std::string& name);
// Why a file that is not kRead gives a host nothing, in words ("no such
// file", ...).
std::string StateText(const Catalogue& c);

// One value to write: `where` names the input that asks for it in messages.
struct Change {
    std::u16string key;
    std::u16string text;
    std::string where;
};

// What a plan does to one key.
struct PlannedChange {
    std::u16string key;
    std::u16string old_text;  // empty for an added key
    std::u16string new_text;
    bool added = false;
    std::string where;
    // Its line ends with a line break, which the loader adds to the value
    // (false only for a file's last line without one).
    bool line_end = true;
};

struct FilePlan {
    std::string bytes;  // the file's new bytes
    bool changed = false;
    bool created = false;  // the file did not exist
    std::vector<PlannedChange> changes;
    size_t existing = 0;  // keys the file held before
};

// The new bytes of `c` with `changes` written: a changed value replaces the
// value on its line and nothing else; a key the file lacks goes at the end of
// its first [STRINGTABLE] section (before a last line that has no line end;
// a file without that section gets one at its end, an absent or empty file
// becomes a new UTF-8 file). False with `error` when a change cannot be
// written so that the loader reads back exactly its text and every other key
// reads as before through both readers (the loader, and the profile view of
// GetResourceEX and the cross-language functions); then nothing is to be
// written.
bool PlanChanges(const Catalogue& c, const std::vector<Change>& changes, FilePlan& plan,
                 std::string& error);

// `key` in UTF-8 with A..Z as a..z: one string for all the keys the profile
// view (GetResourceEX) takes for one.
std::string FoldedKey(const std::u16string& key);

// Why `key` cannot be a key the loader and the profile view both find; empty
// when it can.
std::string KeyProblem(const std::u16string& key);

}  // namespace qxtools
