// The report as aligned text for a terminal, and as JSON for other programs.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/check.h"
#include "tools/display.h"
#include "util/utf.h"

namespace qxtools {

namespace {

// Columns two spaces apart; numbers right-aligned; the last column unpadded.
class Table {
public:
    explicit Table(std::vector<std::string> header, std::vector<bool> right = {})
        : right_(std::move(right)) {
        rows_.push_back(std::move(header));
    }
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

    // Two passes: the first finds each column's width over all rows, the header among them, and
    // the second writes the lines. Rows may differ in length, as the width list grows to the
    // longest one. With rows {"LANG", "FILE"} and {"ko", "a.txt"} the widths are 4 and 5, so "ko"
    // is followed by two spaces of padding and two of gap.
    std::string Render(const std::string& indent = "") const {
        std::vector<size_t> width;
        for (const auto& row : rows_) {
            width.resize(std::max(width.size(), row.size()));
            for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], Columns(row[c]));
        }
        std::string out;
        for (const auto& row : rows_) {
            std::string line = indent;
            for (size_t c = 0; c < row.size(); ++c) {
                // Cannot wrap below zero: the first pass made the width at least as large as this
                // cell's.
                const size_t pad = width[c] - Columns(row[c]);
                const bool right = c < right_.size() && right_[c];
                if (right) line.append(pad, ' ');
                line += row[c];
                // A right-aligned cell already has its padding in front, so only the gap follows.
                // In a column 7 wide, "12" gets 5 spaces before it and 2 after.
                if (c + 1 < row.size()) line.append((right ? 0 : pad) + 2, ' ');
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + "\n";
        }
        return out;
    }

private:
    // Terminal columns: one per code point (UTF-8 continuation bytes take none).
    static size_t Columns(const std::string& s) {
        size_t n = 0;
        // Continuation bytes have 10 as their top bits. The two bytes C3 A9 count once: C3 masks
        // to C0 and is counted, A9 masks to 80 and is not.
        for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    }

    // The header is row 0 and is measured and aligned like the others, so a table without data
    // still renders one line.
    std::vector<std::vector<std::string>> rows_;
    // May be shorter than a row: columns past its end are left-aligned.
    std::vector<bool> right_;
};

std::string Label(const FileReport& f) {
    return f.target.language.empty() ? "-" : f.target.language;
}

std::string Where(const FileReport& f, const Problem& p) {
    return p.line ? f.target.name + ":" + std::to_string(p.line) : f.target.name;
}

const char* SeverityName(Severity s) {
    return s == Severity::kError ? "error" : s == Severity::kWarning ? "warning" : "note";
}

// A JSON string of `s`. Text taken from a file as it stands (a section name in
// a code page) may be no UTF-8: it goes through the library's decoder, so each
// ill-formed sequence shows as one U+FFFD and the output stays valid JSON.
std::string JsonString(const std::string& raw) {
    std::string out = "\"";
    for (const char byte : qx::ToUtf8(qx::ToUtf16(raw))) {
        // The comparison with 0x20 below needs an unsigned value. Where char is signed, the bytes
        // of a multi-byte character would be negative and each be escaped as a control character.
        const unsigned char c = static_cast<unsigned char>(byte);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\u%04X", c);
                    out += hex;
                } else {
                    // Bytes from 0x80 up pass unchanged, so a multi-byte character reaches the
                    // output whole.
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The keys keep their order, and an empty list gives "[]".
std::string JsonKeys(const std::vector<std::u16string>& keys) {
    std::string out = "[";
    for (size_t i = 0; i < keys.size(); ++i)
        out += (i ? ", " : "") + JsonString(qx::ToUtf8(keys[i]));
    return out + "]";
}

const char* SourceState(SourceComparison::State s) {
    return s == SourceComparison::kCompared  ? "compared"
           : s == SourceComparison::kNotRead ? "not-read"
                                             : "not-given";
}

// The first two states return from inside the switch. The last return serves kNotGiven, and stands
// after the switch so that every path gives a string.
std::string SourceLine(const SourceComparison& s) {
    switch (s.state) {
        case SourceComparison::kCompared:
            return s.language + " (" + s.file + "), " +
                   Plural(s.translations, "translation", "translations") + " compared with it";
        case SourceComparison::kNotRead:
            return s.language + " (" + s.file + ") gives no keys: no translation compared";
        case SourceComparison::kNotGiven:
            break;
    }
    return s.language + ": no such file among those checked: no translation compared";
}

}  // namespace

// Builds the whole report in memory: files, source, problems, coverage, the missing keys on
// request, and a summary line. The totals come from the report's own counters while the rows come
// from each file's problem list, so whoever fills the report must keep the two in step.
std::string FormatText(const Report& report, const OutputOptions& options) {
    std::string out =
        "qxres check: " +
        (report.folder.empty() ? Plural(report.files.size(), "file", "files") : report.folder) +
        "\n\n";

    Table files({"LANG", "FILE", "ENCODING", "ENTRIES", "PROFILE KEYS"},
                {false, false, false, true, true});
    // A file that could not be opened shows "-" for its counts, which keeps it apart from one that
    // was opened and holds 0 entries.
    for (const FileReport& f : report.files)
        files.Add({Label(f), f.target.name, EncodingText(f.encoding),
                   f.opened ? std::to_string(f.entries) : "-",
                   f.opened ? std::to_string(f.profile_keys) : "-"});
    out += files.Render() + "\n";
    out += "SOURCE: " + SourceLine(report.source) + "\n\n";

    // Notes (on real catalogues mostly two-letter CJK names) would drown the
    // warnings: without --notes they are only counted.
    const bool hide_notes = report.notes && !options.notes;
    const std::string notes =
        Plural(report.notes, "note", "notes") + (hide_notes ? ", shown with --notes" : "");
    // With 1 error, 2 warnings and 5 notes this is 3 when notes are hidden, with the 5 named in
    // brackets, and 8 when they are shown.
    const size_t problems = report.errors + report.warnings + (hide_notes ? 0 : report.notes);
    if (!problems) {
        // Hidden notes do not count as problems here, but are still mentioned, so "none" can be
        // followed by a count of notes.
        out += "PROBLEMS: none" + (hide_notes ? " (" + notes + ")" : "") + "\n\n";
    } else {
        out +=
            "PROBLEMS: " + std::to_string(problems) + (hide_notes ? " (" + notes + ")" : "") + "\n";
        Table list({"SEVERITY", "WHERE", "KIND", "WHAT A HOST SEES"});
        // The filter below has to match the count above: a note is left out of the rows exactly
        // when it was left out of the total.
        for (const FileReport& f : report.files)
            for (const Problem& p : f.problems)
                if (!hide_notes || p.severity != Severity::kNote)
                    list.Add({SeverityName(p.severity), Where(f, p), p.kind, p.message});
        out += list.Render() + "\n";
    }

    out += "COVERAGE: " + Plural(report.all_keys, "key", "keys") + " in all\n";
    // The fifth column has no heading and is filled only for files that were not read. Render
    // strips trailing spaces, so the other lines end at LACKS.
    Table cover({"LANG", "FILE", "KEYS", "LACKS", ""}, {false, false, true, true});
    for (const FileReport& f : report.files)
        cover.Add({Label(f), f.target.name, f.usable ? std::to_string(f.keys.size()) : "-",
                   std::to_string(f.missing.size()), f.usable ? "" : "not read"});
    out += cover.Render() + "\n";

    if (options.missing) {
        Table missing({"LANG", "FILE", "LACKS"});
        // Counted apart because the table holds its header from the start and cannot tell whether
        // a row was added.
        size_t rows = 0;
        for (const FileReport& f : report.files) {
            // An unusable file gets one row in place of a row for each key.
            if (!f.usable) {
                missing.Add({Label(f), f.target.name, "(not read: all of them)"});
                ++rows;
                continue;
            }
            for (const std::u16string& key : f.missing) {
                missing.Add({Label(f), f.target.name, qx::ToUtf8(key)});
                ++rows;
            }
        }
        out += rows ? "MISSING\n" + missing.Render() + "\n" : "MISSING: none\n\n";
    }

    // Errors and warnings decide whether the line ends in "clean"; notes are listed but do not
    // prevent it.
    out += "qxres check: " + Plural(report.files.size(), "file", "files") + ", " +
           Plural(report.errors, "error", "errors") + ", " +
           Plural(report.warnings, "warning", "warnings") + (report.notes ? ", " + notes : "") +
           (report.errors + report.warnings ? "" : ": clean") + "\n";
    return out;
}

// Writes the JSON by hand, so each string that comes from the report has to pass through
// JsonString, and each separator is placed by the loops. Notes are listed whatever the notes
// option says; the options read here are `missing` and `strict`.
std::string FormatJson(const Report& report, const OutputOptions& options) {
    std::string out = "{\n  \"folder\": ";
    out += report.folder.empty() ? "null" : JsonString(report.folder);
    out += ",\n  \"files\": [";
    for (size_t i = 0; i < report.files.size(); ++i) {
        const FileReport& f = report.files[i];
        // The comma goes before each element but the first, so none trails the last one, which
        // JSON forbids.
        out += i ? ",\n    {" : "\n    {";
        out +=
            "\"language\": " + (f.target.language.empty() ? "null" : JsonString(f.target.language));
        out += ", \"file\": " + JsonString(f.target.name);
        out += ", \"opened\": " + std::string(f.opened ? "true" : "false");
        out += ", \"encoding\": " + JsonString(EncodingId(f.encoding));
        out += ", \"entries\": " + std::to_string(f.entries);
        out += ", \"profile_keys\": " + std::to_string(f.profile_keys);
        out += ", \"usable\": " + std::string(f.usable ? "true" : "false");
        out += ", \"keys\": " + std::to_string(f.keys.size());
        out += ", \"lacks\": " + std::to_string(f.missing.size());
        // The count in "lacks" is written in any case; the keys themselves only on request, and
        // the member is then present even when its list is empty.
        if (options.missing) out += ", \"missing\": " + JsonKeys(f.missing);
        out += "}";
    }
    out += report.files.empty() ? "],\n" : "\n  ],\n";

    out += "  \"problems\": [";
    // The problems of all files form one flat array, so the loop indexes cannot tell which is the
    // first: the first files may have none. This flag carries that over from file to file.
    bool any = false;
    for (const FileReport& f : report.files) {
        for (const Problem& p : f.problems) {
            out += any ? ",\n    {" : "\n    {";
            any = true;
            out += "\"file\": " + JsonString(f.target.name);
            out += ", \"language\": " +
                   (f.target.language.empty() ? "null" : JsonString(f.target.language));
            // A problem without a line is written as 0 here, where the text report leaves the
            // number out.
            out += ", \"line\": " + std::to_string(p.line);
            out += ", \"severity\": " + JsonString(SeverityName(p.severity));
            out += ", \"kind\": " + JsonString(p.kind);
            out += ", \"key\": " + (p.key.empty() ? "null" : JsonString(qx::ToUtf8(p.key)));
            out += ", \"message\": " + JsonString(p.message);
            out += "}";
        }
    }
    out += any ? "\n  ],\n" : "],\n";

    out += "  \"source\": {\"language\": " + JsonString(report.source.language) +
           ", \"file\": " + (report.source.file.empty() ? "null" : JsonString(report.source.file)) +
           ", \"state\": " + JsonString(SourceState(report.source.state)) +
           ", \"translations\": " + std::to_string(report.source.translations) + "},\n";
    out += "  \"all_keys\": " + std::to_string(report.all_keys) + ",\n";
    out += "  \"summary\": {\"files\": " + std::to_string(report.files.size()) +
           ", \"errors\": " + std::to_string(report.errors) +
           ", \"warnings\": " + std::to_string(report.warnings) +
           ", \"notes\": " + std::to_string(report.notes) +
           ", \"strict\": " + (options.strict ? "true" : "false") +
           ", \"exit_status\": " + std::to_string(ExitStatus(report, options.strict));
    // Each kind's count, by name, so that a CI job can gate on one kind.
    std::map<std::string, size_t> kinds;
    // A kind seen for the first time starts at zero. Notes are counted too, and a kind that did
    // not occur has no member, so a reader must take a lacking name as 0. The map is sorted, so
    // the order does not depend on the order of the files.
    for (const FileReport& f : report.files)
        for (const Problem& p : f.problems) ++kinds[p.kind];
    out += ", \"kinds\": {";
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        out += (it == kinds.begin() ? "" : ", ") + JsonString(it->first) + ": " +
               std::to_string(it->second);
    // Closes "kinds", then "summary", then the outermost object.
    out += "}}\n}\n";
    return out;
}

}  // namespace qxtools
