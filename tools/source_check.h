// qxres check's comparison of each translation with its source language: the
// checks translators' tools make (placeholders, accelerators, line breaks,
// ends, copies, consistency, length), on the texts as GetResource gives them.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace qxtools {

struct Report;

// One place a host's formatting function fills in or acts on.
struct Placeholder {
    enum Kind {
        kPrintf,     // %s %5.2f %ls %I64d, and positional %1$s
        kInsert,     // FormatMessage's %1 ... %99 and %1!d!
        kLineBreak,  // FormatMessage's %n
        kBrace,      // {0}, {1:N2}, {0,-10}
        kStray,      // a "%" that starts none of these (and is no "%%")
    };
    Kind kind;
    size_t argument;            // 1-based; the place in the text for printf without N$; 0 when none
    std::u16string text;        // as written
    std::u16string conversion;  // what must agree at that argument: "5.2f" for %5.2f and %2$5.2f
};

// Every placeholder of `text`, in order; "%%", "{{" and "}}" are literals.
std::vector<Placeholder> FindPlaceholders(const std::u16string& text);
// The text has a printf conversion: it is meant for a printf-style function.
bool HasPrintfPlaceholders(const std::u16string& text);
// What differs between the placeholders of a translation and its source's, in
// words ("\"%s\" missing", "\"%d\" where the source has \"%s\""), joined by
// "; "; empty when they agree. Stray "%" signs count only when the source has
// printf conversions (then the text is a printf format, where a stray "%" is
// undefined).
std::string PlaceholderDifferences(const std::u16string& source, const std::u16string& translation);

// The accelerators of a menu text: each "&" before a character that is no
// blank ("&&" is a literal "&"), with the character: "&F".
std::vector<std::u16string> Accelerators(const std::u16string& text);

// Terminal columns of `text`: an East Asian wide or full-width character
// counts two, an accelerator's "&" none (and "&&" one), every other one.
size_t DisplayColumns(const std::u16string& text);

// Adds the problems of every translation against the source language's file
// to `report` (before its counts are made): the file of `source_suffix`
// ("ENG") among the usable files, compared with every other usable file of
// a known language. Records in `report` what was compared. The translations
// are compared side by side by at most `threads` threads.
void CompareWithSource(Report& report, const std::string& source_suffix, double max_length_ratio,
                       size_t threads);

}  // namespace qxtools
