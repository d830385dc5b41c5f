// qxres check on fixture files: each problem at its line, in the text and the
// JSON report, with the exit statuses; and its two inspections held against
// the library's own loader and profile service.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <tuple>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "inspect/entry_listing.h"
#include "inspect/profile_listing.h"
#include "loader/resource_file_loader.h"
#include "platform/file.h"
#include "profile/profile_service.h"
#include "profile/profile_string_reader.h"
#include "tools/catalogue.h"
#include "tools/check.h"
#include "tools/json.h"
#include "tools/run_check.h"
#include "tools/subcommands.h"
#include "unit/support.h"
#include "util/utf.h"

using qxtest::Json;
using qxtest::RunCheck;
using qxtest::U16;
using qxtools::FileEncoding;
using qxtools::Severity;

namespace {

constexpr Severity E = Severity::kError;
constexpr Severity W = Severity::kWarning;

struct Expected {
    size_t line;
    std::string kind;
    Severity severity;
    // An empty text places no demand on the message, because std::string::find of an empty string
    // returns 0 and not npos. Line and kind still have to match.
    std::string says = {};  // a part of the message
    // When this is empty the key is not compared. It is UTF-8, so the UTF-16 key of a problem goes
    // through ToUtf8 before the comparison, while the JSON text is compared as it is.
    std::string key = {};   // the key the problem names (UTF-8), when checked
};

using Triple = std::tuple<size_t, std::string, Severity>;

// Takes its argument by value, so the caller's list keeps its order. Tuples sort by line, then
// kind, then severity. Repeats are kept, so a problem reported twice where the table has it once
// makes two sorted lists unequal.
std::vector<Triple> Sorted(std::vector<Triple> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Drops the message and key of the expectation, leaving what can be compared as a whole list. The
// wording is looked for separately in the tests that use this.
std::vector<Triple> Triples(const std::vector<Expected>& e) {
    std::vector<Triple> v;
    for (const Expected& x : e) v.emplace_back(x.line, x.kind, x.severity);
    return Sorted(v);
}

// Warnings and errors; the notes on short values, which most files have, are
// tested on their own.
std::vector<Triple> Triples(const qxtools::FileReport& f) {
    std::vector<Triple> v;
    for (const qxtools::Problem& p : f.problems)
        if (p.severity != Severity::kNote) v.emplace_back(p.line, p.kind, p.severity);
    return Sorted(v);
}

std::string Fixture(const std::string& relative) {
    return qxtest::FixturePath("check/" + relative);
}

// Splits at LF. A final LF adds no empty element, so back() is the last line of the text, which
// the summary checks rely on. Empty lines in between are kept, and they mark the end of a table in
// TextColumnsLineUp.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// ---- One fixture per problem ---------------------------------------------

struct BrokenCase {
    // The name below check/broken. The part before the first dot also becomes the test's name
    // through CaseName, so two cases must differ there.
    const char* file;
    FileEncoding encoding;
    std::vector<Expected> problems;
};

// Runs the TEST_P bodies once for each BrokenCase. The report is built anew in each test, so the
// text, JSON and exit status checks do not depend on one another.
class Broken : public ::testing::TestWithParam<BrokenCase> {
protected:
    std::string path() const { return Fixture(std::string("broken/") + GetParam().file); }
    qxtools::Report Check() const {
        return qxtools::Check(qxtools::FileTargets({U16(path())}), "");
    }
    bool HasError() const {
        const auto& p = GetParam().problems;
        return std::any_of(p.begin(), p.end(), [](const Expected& x) { return x.severity == E; });
    }
};

TEST_P(Broken, ReportsEachProblemAtItsLine) {
    const qxtools::Report r = Check();
    // An ASSERT and not an EXPECT, because the next line would read past the end of an empty list.
    ASSERT_EQ(r.files.size(), 1u);
    const qxtools::FileReport& f = r.files[0];
    EXPECT_EQ(f.encoding, GetParam().encoding);
    // Compares whole sorted lists, so a problem too many fails just as one too few does. The order
    // in which the checker finds them is left open here.
    EXPECT_EQ(Triples(f), Triples(GetParam().problems));
    for (const Expected& x : GetParam().problems) {
        // The lists above show that the right kinds stand at the right lines, but not that their
        // messages and keys are right. This looks for one problem that fits in line, kind, text
        // and key together, so a fitting message on another problem does not count.
        auto it =
            std::find_if(f.problems.begin(), f.problems.end(), [&](const qxtools::Problem& p) {
                return p.line == x.line && p.kind == x.kind &&
                       p.message.find(x.says) != std::string::npos &&
                       (x.key.empty() || qx::ToUtf8(p.key) == x.key);
            });
        EXPECT_NE(it, f.problems.end()) << x.kind << " at line " << x.line << " saying " << x.says;
    }
}

TEST_P(Broken, TextShowsEachProblemOnOneLine) {
    const std::string text = qxtools::FormatText(Check(), {});
    const std::vector<std::string> lines = Lines(text);
    for (const Expected& x : GetParam().problems) {
        const std::string where =
            x.line ? path() + ":" + std::to_string(x.line) + " " : path() + " ";
        const std::string severity = x.severity == E ? "error " : "warning ";
        // rfind with position 0 tests whether the line begins with the severity. The parts must
        // stand in the same output line, so a message that was broken over two lines would fail.
        // The blanks around the kind keep it from matching inside a longer word.
        const bool shown = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind(severity, 0) == 0 && l.find(where) != std::string::npos &&
                   l.find(" " + x.kind + " ") != std::string::npos &&
                   l.find(x.says) != std::string::npos;
        });
        EXPECT_TRUE(shown) << x.kind << " at line " << x.line << " in\n" << text;
    }
}

TEST_P(Broken, JsonListsEachProblem) {
    const qxtools::Report r = Check();
    const std::string json = qxtools::FormatJson(r, {});
    // Declared before the parse because the assignment happens inside ASSERT_NO_THROW, whose own
    // scope would end the variable's life.
    Json doc;
    ASSERT_NO_THROW(doc = Json::Parse(json)) << json;
    std::vector<Triple> got;
    for (const Json& p : doc["problems"].items) {
        // Stands before the skip below, so the notes too must name the right file.
        EXPECT_EQ(p["file"].text, path());
        if (p["severity"].text == "note") continue;
        // Maps whatever is not "error" to a warning. A misspelt severity would pass as one, which
        // is why the next line checks the word itself.
        got.emplace_back(p["line"].count(), p["kind"].text, p["severity"].text == "error" ? E : W);
        EXPECT_TRUE(p["severity"].text == "error" || p["severity"].text == "warning");
        EXPECT_FALSE(p["message"].text.empty());
    }
    EXPECT_EQ(Sorted(got), Triples(GetParam().problems));
    for (const Expected& x : GetParam().problems) {
        if (x.key.empty()) continue;
        const bool named = std::any_of(
            doc["problems"].items.begin(), doc["problems"].items.end(), [&](const Json& p) {
                return p["line"].count() == x.line && !p["key"].is_null() && p["key"].text == x.key;
            });
        EXPECT_TRUE(named) << "key of " << x.kind << " at line " << x.line;
    }
    EXPECT_EQ(doc["files"].items.size(), 1u);
    EXPECT_EQ(doc["files"].items[0]["encoding"].text, qxtools::EncodingId(GetParam().encoding));
    // The counters of the report are the measure here. That they match the listed problems is
    // shown by SummaryCountsWhatTheListHolds.
    EXPECT_EQ(doc["summary"]["errors"].count(), r.errors);
    EXPECT_EQ(doc["summary"]["warnings"].count(), r.warnings);
}

// A section name is shown as the file holds it, perhaps in a code page: the
// JSON report shows such bytes as U+FFFD and stays UTF-8.
TEST(CheckJson, BytesThatAreNoUtf8ShowAsReplacement) {
    const std::string json = qxtools::FormatJson(
        qxtools::Check(qxtools::FileTargets({U16(Fixture("broken/non_utf8_section.ini"))}), ""),
        {});
    Json doc;
    ASSERT_NO_THROW(doc = Json::Parse(json)) << json;
    const auto& problems = doc["problems"].items;
    auto it = std::find_if(problems.begin(), problems.end(),
                           [](const Json& p) { return p["kind"].text == "outside-section"; });
    ASSERT_NE(it, problems.end()) << json;
    // EF BF BD is U+FFFD in UTF-8, so the one stray byte must become exactly one replacement
    // between "Fen" and "tre". In the literal the last hex escape ends at "t", which is no hex
    // digit.
    EXPECT_NE((*it)["message"].text.find("[Fen\xEF\xBF\xBDtre]"), std::string::npos)
        << (*it)["message"].text;
}

TEST_P(Broken, ExitStatusFollowsTheWorstProblem) {
    // Warnings leave the plain status at 0 and raise the strict one to 1; an error gives 2 either
    // way. So quoted_value.ini, with two warnings, gives 0 and then 1, and empty.ini, with an
    // error, gives 2 and 2.
    const int plain = HasError() ? 2 : 0;
    const int strict = HasError() ? 2 : GetParam().problems.empty() ? 0 : 1;
    std::string out, err;
    EXPECT_EQ(RunCheck({path()}, out, err), plain);
    EXPECT_EQ(RunCheck({"--strict", path()}, out, err), strict);
    EXPECT_EQ(RunCheck({"--json", "--strict", path()}, out, err), strict);
    // The same string went through three runs, and it must now hold the output of the last one
    // alone, the run with --json. The cast matches the unsigned count.
    EXPECT_EQ(Json::Parse(out)["summary"]["exit_status"].count(), static_cast<size_t>(strict));
}

// Google Test takes only letters, digits and underscores in the name of a parameterised test, and
// wants each name once. "refused_fe_ff.ini" becomes "refused_fe_ff". A name without a dot stays
// whole, since substr then gets npos as its length.
std::string CaseName(const ::testing::TestParamInfo<BrokenCase>& info) {
    std::string name = info.param.file;
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Each row must list all warnings and errors of its file, as the tests compare complete lists;
// notes are left out. A file added to the broken folder is also picked up by the tests that walk
// that folder, SummaryCountsWhatTheListHolds and the two inspections, even when it has no row
// here.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, Broken,
    ::testing::Values(
        // Files the library cannot use at all.
        BrokenCase{"refused_fe_ff.ini", FileEncoding::kRefused, {{1, "cannot-open", E, "FE FF"}}},
        BrokenCase{
            "no_such_file.ini", FileEncoding::kAbsent, {{0, "cannot-open", E, "no such file"}}},
        BrokenCase{"utf8_without_bom.ini",
                   FileEncoding::kUtf16Le,
                   {{1, "utf8-without-bom", E, "finds 0 entries"}}},
        BrokenCase{"empty.ini", FileEncoding::kUtf16Le, {{0, "no-entries", E}}},
        // The profile view sees nothing.
        BrokenCase{
            "no_section.ini", FileEncoding::kUtf8Bom, {{0, "no-section", E, "for all 2 keys"}}},
        BrokenCase{"utf16le_bom.ini",
                   FileEncoding::kUtf16LeBom,
                   {{0, "no-section", E, "UTF-16 file as bytes"}}},
        BrokenCase{"utf16le_no_mark.ini",
                   FileEncoding::kUtf16Le,
                   {{0, "no-section", E, "for all 3 keys"}}},
        // Keys only one reader sees, or sees twice.
        BrokenCase{"outside_section.ini",
                   FileEncoding::kUtf8Bom,
                   {{1, "outside-section", W, "before the first section", "BEFORE_KEY"},
                    {6, "outside-section", W, "in section [Other] at line 5", "OTHER_KEY"},
                    {8, "outside-section", W, "second [STRINGTABLE] at line 7", "SECOND_KEY"}}},
        BrokenCase{"non_utf8_section.ini",
                   FileEncoding::kUtf8Bom,
                   {{5, "outside-section", W, "in section [Fen", "LOCAL_KEY"}}},
        BrokenCase{"duplicate_key.ini",
                   FileEncoding::kUtf8Bom,
                   {{5, "duplicate-key", W, "GetResource gives the value of line 4", "BTN_OK"},
                    {7, "duplicate-key", W, "value of line 6 for both", "BTN_CANCEL"},
                    {8, "duplicate-key", W, "first at line 1", "EARLY"}}},
        BrokenCase{"ctrl_z.ini",
                   FileEncoding::kUtf8Bom,
                   {{4, "ctrl-z", W}, {5, "profile-only-key", W, "U+001A of line 4", "BTN_AFTER"}}},
        BrokenCase{"non_ascii_key.ini",
                   FileEncoding::kUtf8Bom,
                   {{3, "non-ascii-key", W, "ANSI code page", "확인"}}},
        // Keys the loader keeps blanks in.
        BrokenCase{"blank_in_key.ini",
                   FileEncoding::kUtf8Bom,
                   {{3, "blank-in-key", E, "GetResource(\"BTN_OK\") finds nothing", "BTN_OK "},
                    {4, "blank-in-key", E, "a tab", "BTN_CANCEL\t"},
                    {5, "blank-in-key", E, "begins with a blank", " BTN_HELP"}}},
        // Lines too long for one reader.
        BrokenCase{"long_line.ini",
                   FileEncoding::kUtf8Bom,
                   {{3, "long-line", E, "only the first 2047 units"},
                    {3, "long-value", W, "2109 bytes"},
                    {4, "long-line", E, "without its line break"},
                    {4, "long-value", W},
                    {5, "long-value", W, "2041 bytes"}}},
        BrokenCase{"long_value.ini",
                   FileEncoding::kUtf8Bom,
                   {{4, "long-value", W, "1024 bytes", "VALUE_1024"}}},
        // Values the two readers give differently.
        BrokenCase{"escape_difference.ini",
                   FileEncoding::kUtf8Bom,
                   {{3, "escape-difference", W, "\\n"}, {4, "escape-difference", W, "\\\\"}}},
        BrokenCase{"quoted_value.ini",
                   FileEncoding::kUtf8Bom,
                   {{3, "quoted-value", W}, {4, "quoted-value", W}}},
        BrokenCase{"blank_around_value.ini",
                   FileEncoding::kUtf8Bom,
                   {{3, "blank-around-value", W, "before it"},
                    {4, "blank-around-value", W, "StrStrAllLang see the value trimmed too"}}},
        BrokenCase{"cr_in_line.ini",
                   FileEncoding::kUtf8Bom,
                   {{3, "cr-in-line", E, "CR without LF"},
                    {3, "profile-only-key", W, "", "BTN_NO"},
                    {4, "cr-in-line", W, "ends with a CR"}}},
        BrokenCase{"nul_in_line.ini", FileEncoding::kUtf8Bom, {{3, "nul-in-line", W, "unit 10"}}},
        // Lines that make no entry, and titles without a product name.
        BrokenCase{"stray_line.ini",
                   FileEncoding::kUtf8Bom,
                   {{3, "stray-line", W, "no \"=\""},
                    {4, "stray-line", W, "begins with \"=\""},
                    {5, "stray-line", W, "makes the key"}}},
        BrokenCase{"title_without_product_name.ini",
                   FileEncoding::kUtf8Bom,
                   {{3, "title-without-product-name", E, "2 title keys", "MAIN_TITLE"}}}),
    CaseName);

// ---- Folders -------------------------------------------------------------

TEST(CheckFolder, CleanFolderHasNoProblem) {
    const qxtools::Report r =
        qxtools::Check(qxtools::FolderTargets(U16(Fixture("clean"))), Fixture("clean"));
    ASSERT_EQ(r.files.size(), 9u);
    // The order of the files in a folder's report. Other tests depend on it by index, such as
    // items[1] for JPN in the coverage test.
    const char* codes[] = {"KOR", "JPN", "ENG", "CHN", "DEU", "RUS", "FRA", "CZE", "CHT"};
    for (size_t i = 0; i < 9; ++i) {
        const qxtools::FileReport& f = r.files[i];
        EXPECT_EQ(f.target.language, codes[i]);
        EXPECT_EQ(f.encoding, FileEncoding::kUtf8Bom);
        EXPECT_EQ(f.entries, 5u) << f.target.name;
        EXPECT_EQ(f.profile_keys, 5u) << f.target.name;
        for (const qxtools::Problem& p : f.problems) {
            if (p.kind == "short-value") continue;
            EXPECT_EQ(p.kind + " " + f.target.language + ":" + std::to_string(p.line),
                      "much-longer " + std::string(codes[i]) + ":" + (i == 0 || i == 1 ? "7" : "4"))
                << p.message;
        }
        EXPECT_TRUE(f.missing.empty());
    }
    // The translations against English: "Saved." is 2.5 times as long in
    // Korean columns, " - Main" three times as long in French.
    size_t longer = 0;
    // A bool adds 0 or 1. The loop above permits much-longer notes without asking for them; this
    // total makes sure that the expected five are there.
    for (const qxtools::FileReport& f : r.files)
        for (const qxtools::Problem& p : f.problems) longer += p.kind == "much-longer";
    EXPECT_EQ(longer, 5u);
    EXPECT_EQ(r.all_keys, 5u);
    // Strict mode is asked for, and the status is still 0: notes weigh nothing even there.
    EXPECT_EQ(qxtools::ExitStatus(r, true), 0);
    const std::string text = qxtools::FormatText(r, {});
    EXPECT_EQ(Lines(text).back(), "qxres check: 9 files, 0 errors, 0 warnings, " +
                                      std::to_string(r.notes) +
                                      " notes, shown with --notes: clean");
}

// What a host meets through the cross-language functions: a value so short
// that StrStrAllLang finds it almost anywhere, and a lower language's value
// standing inside a higher one's, which StrStrAllLang reports first.
TEST(CheckFolder, NotesOnWhatTheCrossLanguageFunctionsFind) {
    const qxtools::Report r =
        qxtools::Check(qxtools::FolderTargets(U16(Fixture("cross"))), Fixture("cross"));
    struct Note {
        const char* language;
        size_t line;
        const char* kind;
        const char* says;
    };
    // The figures are widths in columns divided by the source's width. "m" is 1 column wide, so 5
    // columns give 5.0 times; "Congo" is 5, so 19 columns give 3.8 times. The rows stand in the
    // order in which the report must give them.
    const Note expected[] = {
        {"ENG", 5, "short-value", "\"m\", 1 character"},
        {"DEU", 5, "much-longer", "5 columns, 5.0 times the source's 1 (ENG: \"m\")"},
        {"FRA", 3, "value-inside-other-language", "the ENG value of \"COUNTRY\", \"Congo\""},
        {"FRA", 3, "much-longer", "19 columns, 3.8 times the source's 5"},
        {"FRA", 5, "much-longer", "5 columns, 5.0 times the source's 1"},
    };
    std::vector<std::tuple<std::string, size_t, std::string>> got, want;
    for (const qxtools::FileReport& f : r.files)
        for (const qxtools::Problem& p : f.problems)
            if (p.severity == Severity::kNote) got.emplace_back(f.target.language, p.line, p.kind);
    for (const Note& n : expected) {
        want.emplace_back(n.language, n.line, n.kind);
        const auto f = std::find_if(r.files.begin(), r.files.end(),
                                    [&](const auto& x) { return x.target.language == n.language; });
        ASSERT_NE(f, r.files.end());
        // Looks for the wording at the line without regard to the kind. The comparison of the full
        // lists after the loop settles the kinds.
        const bool said = std::any_of(f->problems.begin(), f->problems.end(), [&](const auto& p) {
            return p.line == n.line && p.message.find(n.says) != std::string::npos;
        });
        EXPECT_TRUE(said) << n.language << ":" << n.line << " " << n.says;
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(r.notes, want.size());
    EXPECT_EQ(qxtools::ExitStatus(r, false), 2);  // six files are absent; notes change nothing
}

// The text lists the notes only with --notes; its headline and summary count
// them either way. The JSON lists every problem whatever the option.
TEST(CheckFolder, NotesAreListedOnlyWhenAskedFor) {
    struct Case {
        const char* folder;
        bool notes;
        const char* headline;  // the PROBLEMS line
        const char* summary;   // the last line
    };
    // The headline counts what is listed. For "cross" that is 6 errors without the option and 6 +
    // 5 = 11 with it, while the summary states 5 notes both times. The word "clean" ends the
    // summary where there are neither errors nor warnings, whatever the number of notes.
    const Case cases[] = {
        {"cross", false, "PROBLEMS: 6 (5 notes, shown with --notes)",
         "qxres check: 9 files, 6 errors, 0 warnings, 5 notes, shown with --notes"},
        {"cross", true, "PROBLEMS: 11", "qxres check: 9 files, 6 errors, 0 warnings, 5 notes"},
        {"clean", false, "PROBLEMS: none (17 notes, shown with --notes)",
         "qxres check: 9 files, 0 errors, 0 warnings, 17 notes, shown with --notes: clean"},
        {"clean", true, "PROBLEMS: 17",
         "qxres check: 9 files, 0 errors, 0 warnings, 17 notes: clean"},
        {"broken/quoted_value.ini", false, "PROBLEMS: 2 (2 notes, shown with --notes)",
         "qxres check: 1 file, 0 errors, 2 warnings, 2 notes, shown with --notes"},
        // Without notes, --notes changes nothing.
        {"broken/escape_difference.ini", false, "PROBLEMS: 2",
         "qxres check: 1 file, 0 errors, 2 warnings"},
        {"broken/escape_difference.ini", true, "PROBLEMS: 2",
         "qxres check: 1 file, 0 errors, 2 warnings"},
    };
    for (const Case& c : cases) {
        const std::string path = Fixture(c.folder);
        // With an error code the query returns false for a path that does not exist instead of
        // throwing, so such a path would be checked as a file.
        std::error_code ec;
        const bool folder = std::filesystem::is_directory(path, ec);
        const qxtools::Report r = qxtools::Check(
            folder ? qxtools::FolderTargets(U16(path)) : qxtools::FileTargets({U16(path)}),
            folder ? path : "");
        qxtools::OutputOptions options;
        options.notes = c.notes;
        const std::vector<std::string> lines = Lines(qxtools::FormatText(r, options));
        // Counts rows by their beginning, so the word "notes" inside the headline or summary is
        // not taken for a listed note.
        const auto listed = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("note ", 0) == 0;
        });
        EXPECT_EQ(listed, c.notes ? r.notes : 0) << c.folder << " notes " << c.notes;
        // Compares complete lines. A search for a part would let "PROBLEMS: 6" pass where the hint
        // about --notes must follow.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.headline), lines.end())
            << c.folder << " notes " << c.notes << ": no line " << c.headline;
        EXPECT_EQ(lines.back(), c.summary) << c.folder << " notes " << c.notes;

        const std::string json = qxtools::FormatJson(r, options);
        // The default options have notes off, so equality in both settings shows that the option
        // leaves no trace in the JSON.
        EXPECT_EQ(json, qxtools::FormatJson(r, {})) << c.folder;
        const Json doc = Json::Parse(json);
        size_t notes = 0;
        for (const Json& p : doc["problems"].items) notes += p["severity"].text == "note";
        EXPECT_EQ(notes, r.notes) << c.folder;
    }
}

// A program that reads --json counts the list by severity: the summary must
// state those counts, and the exit status the README's table gives for them.
TEST(CheckJson, SummaryCountsWhatTheListHolds) {
    // The folders are named by hand and checked as folders. The broken files are gathered from the
    // disk and checked one at a time, so a new fixture there is covered without an edit.
    std::vector<std::string> targets = {"clean", "coverage", "cross"};
    for (const auto& e : std::filesystem::directory_iterator(Fixture("broken")))
        targets.push_back("broken/" + e.path().filename().string());
    size_t all_errors = 0, all_warnings = 0, all_notes = 0;
    for (const std::string& t : targets) {
        const std::string path = Fixture(t);
        const bool folder = std::filesystem::is_directory(path);
        const qxtools::Report r = qxtools::Check(
            folder ? qxtools::FolderTargets(U16(path)) : qxtools::FileTargets({U16(path)}),
            folder ? path : "");
        // One report is formatted twice. Strictness goes in through the output options, so it may
        // change the exit status in the summary but none of the counts.
        for (const bool strict : {false, true}) {
            SCOPED_TRACE(t + (strict ? " --strict" : ""));
            qxtools::OutputOptions options;
            options.strict = strict;
            const Json doc = Json::Parse(qxtools::FormatJson(r, options));
            size_t errors = 0, warnings = 0, notes = 0;
            for (const Json& p : doc["problems"].items) {
                const std::string& s = p["severity"].text;
                errors += s == "error";
                warnings += s == "warning";
                notes += s == "note";
            }
            const Json& summary = doc["summary"];
            // Fails if the list holds a severity other than the three words, since such an item
            // would be in the size but in no count.
            EXPECT_EQ(errors + warnings + notes, doc["problems"].items.size());
            EXPECT_EQ(summary["errors"].count(), errors);
            EXPECT_EQ(summary["warnings"].count(), warnings);
            EXPECT_EQ(summary["notes"].count(), notes);
            EXPECT_EQ(summary["files"].count(), doc["files"].items.size());
            // Errors win over strictness. With 0 errors and 2 warnings this is 0 in the plain pass
            // and 1 in the strict one; with an error it is 2 in both.
            EXPECT_EQ(summary["exit_status"].count(), errors ? 2u : (strict && warnings ? 1u : 0u));
            // Both passes see the same problems, so adding them up in one pass is enough.
            if (!strict) {
                all_errors += errors;
                all_warnings += warnings;
                all_notes += notes;
            }
        }
    }
    // The fixtures hold every severity, so no count is only ever compared as 0.
    EXPECT_GT(all_errors, 0u);
    EXPECT_GT(all_warnings, 0u);
    EXPECT_GT(all_notes, 0u);
}

#ifndef _WIN32
// A FIFO, a folder or a device named like a resource file is an error that
// names the file, reported without blocking (the child's alarm fails a stall).
TEST(CheckFolder, NonRegularFilesAreErrorsAndNeverStall) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    qxtest::TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
    // file type has to be found out before such an open.
    ASSERT_EQ(mkfifo((dir.path() + "/QXResEng.ini").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.path() + "/QXResJpn.ini");
    // Reached through a link, this device gives zero bytes without end, so reading it to its end
    // would not finish.
    std::filesystem::create_symlink("/dev/zero", dir.path() + "/QXResDeu.ini");
    // The check runs in a child process so that a stall can be ended from outside. In the
    // threadsafe style the child starts the test again from the top and so makes the special files
    // for itself. A failed expectation in the child would not reach the parent, so the findings
    // are folded into the exit code. If the alarm goes off, its signal ends the child, and that is
    // no exit with code 0.
    EXPECT_EXIT(
        {
            alarm(10);
            const qxtools::Report r = qxtools::Check(qxtools::FolderTargets(dir.wpath()), "");
            int refused = 0;
            for (const qxtools::FileReport& f : r.files) {
                // The other six languages are absent from the folder and have problems of their
                // own, so they are passed over. The three left must be refused in the same way,
                // which gives the count of 3 tested at the end.
                if (f.target.language != "ENG" && f.target.language != "JPN" &&
                    f.target.language != "DEU")
                    continue;
                // Exactly one problem is required, so a refused file must not also be reported as
                // having no entries or no section.
                const bool named =
                    f.encoding == FileEncoding::kUnreadable && f.problems.size() == 1 &&
                    f.problems[0].kind == "cannot-open" &&
                    f.problems[0].message.find("not a regular file") != std::string::npos;
                refused += named;
            }
            const std::string text = qxtools::FormatText(r, {});
            bool listed = false;
            for (const std::string& l : Lines(text))
                listed |= l.find("QXResEng.ini") != std::string::npos &&
                          l.find("not a regular file") != std::string::npos;
            _exit(refused == 3 && listed && qxtools::ExitStatus(r, false) == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

// The demo's own folder must stay clean too, once it exists.
TEST(CheckFolder, ExampleResourcesAreClean) {
    const std::string folder = QXRES_EXAMPLE_RESOURCES;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) GTEST_SKIP() << folder << " does not exist yet";
    std::string out, err;
    // Under --strict a warning is enough to fail. The report is printed with the failure, as the
    // status alone would not tell which line caused it.
    EXPECT_EQ(RunCheck({"--strict", folder}, out, err), 0) << out;
}

TEST(CheckFolder, CoverageCountsWhatEachLanguageLacks) {
    const std::string folder = Fixture("coverage");
    const qxtools::Report r = qxtools::Check(qxtools::FolderTargets(U16(folder)), folder);
    ASSERT_EQ(r.files.size(), 9u);
    // Chinese is read as UTF-16 (no mark), so its keys do not count.
    EXPECT_EQ(r.all_keys, 5u);
    // What one language must show: how many keys were read, whether the file could be used, and
    // which of the folder's keys it lacks.
    struct Row {
        size_t keys;
        bool usable;
        std::vector<std::u16string> missing;
    };
    // In alphabetical order, because the lists are compared element by element and the report must
    // give its missing keys sorted.
    const std::vector<std::u16string> all = {u"BTN_CANCEL", u"BTN_HELP", u"BTN_OK", u"MAIN_TITLE",
                                             u"PRODUCT_NAME"};
    const Row rows[] = {
        {4, true, {u"BTN_HELP"}},                                // KOR
        {2, true, {u"BTN_CANCEL", u"BTN_HELP", u"MAIN_TITLE"}},  // JPN
        {5, true, {}},                                           // ENG
        {0, false, all},                                         // CHN: UTF-8 without mark
        {0, false, all},
        {0, false, all},
        {0, false, all},  // DEU, RUS, FRA: absent
        {0, false, all},
        {0, false, all},  // CZE, CHT: absent
    };
    // Where a file is usable, keys and missing add up to the five of the folder: KOR has 4 + 1,
    // JPN 2 + 3, ENG 5 + 0. A file that is not usable has 0 keys and lacks all five.
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(r.files[i].keys.size(), rows[i].keys) << r.files[i].target.name;
        EXPECT_EQ(r.files[i].usable, rows[i].usable) << r.files[i].target.name;
        EXPECT_EQ(r.files[i].missing, rows[i].missing) << r.files[i].target.name;
    }
    EXPECT_EQ(r.errors, 6u);  // five absent files and the unmarked one

    std::string out, err;
    EXPECT_EQ(RunCheck({"--missing", folder}, out, err), 2);
    const std::vector<std::string> lines = Lines(out);
    // The rows are compared as whole lines, blanks included, so a change of column widths has to
    // be made here too. A language that was read gets a line for each key it lacks; one that was
    // not gets a single line saying so.
    for (const char* row :
         {"JPN   QXResJpn.ini  BTN_CANCEL", "JPN   QXResJpn.ini  MAIN_TITLE",
          "KOR   QXResKor.ini  BTN_HELP", "DEU   QXResDeu.ini  (not read: all of them)",
          "DEU   QXResDeu.ini     -      5  not read"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), row), lines.end()) << row << "\n" << out;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("JPN   ", 0) == 0; }),
              1 + 1 + 3);  // the file table, the coverage table, three lacking keys

    EXPECT_EQ(RunCheck({"--json", "--missing", folder}, out, err), 2);
    const Json doc = Json::Parse(out);
    EXPECT_EQ(doc["folder"].text, folder);
    EXPECT_EQ(doc["all_keys"].count(), 5u);
    const Json& jpn = doc["files"].items[1];
    EXPECT_EQ(jpn["language"].text, "JPN");
    EXPECT_EQ(jpn["lacks"].count(), 3u);
    ASSERT_EQ(jpn["missing"].items.size(), 3u);
    EXPECT_EQ(jpn["missing"].items[0].text, "BTN_CANCEL");
    // Index 3 is CHN. It is present but was not read properly, so being there is not enough to
    // make a file usable.
    EXPECT_FALSE(doc["files"].items[3]["usable"].boolean);
}

TEST(CheckFolder, TextColumnsLineUp) {
    std::string out, err;
    // The status is not looked at, as only the layout matters here. The coverage folder serves
    // because it mixes read, unread and absent files and so fills the columns with entries of
    // different widths.
    RunCheck({Fixture("coverage")}, out, err);
    const std::vector<std::string> lines = Lines(out);
    // The file table runs from its header to the first empty line; its last
    // columns are right-aligned, so every row is as wide as the header.
    auto head = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("LANG  FILE", 0) == 0; });
    ASSERT_NE(head, lines.end());
    for (auto it = head + 1; it != lines.end() && !it->empty(); ++it)
        EXPECT_EQ(it->size(), head->size()) << *it;
    // Problems: the kind column starts at the same place in each row.
    auto problems = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("SEVERITY", 0) == 0; });
    ASSERT_NE(problems, lines.end());
    // The header gives the column. It begins with SEVERITY, so this is greater than 0 and the
    // index one before it is valid.
    const size_t kind = problems->find("KIND");
    for (auto it = problems + 1; it != lines.end() && !it->empty(); ++it) {
        // A blank just before the column and none at it means that nothing from the column before
        // runs into it and that the kind is not shifted to the right.
        EXPECT_EQ((*it)[kind - 1], ' ') << *it;
        EXPECT_NE((*it)[kind], ' ') << *it;
    }
}

// ---- The command line ----------------------------------------------------

struct UsageCase {
    // One call of the tool: its arguments, the status it must end with, and a part that must be
    // found in each of its two outputs. An empty part is found in any output and so asks for
    // nothing.
    std::vector<std::string> args;
    int status;
    const char* out_has;
    const char* err_has;
};

TEST(CheckCommandLine, UsageAndOptions) {
    const std::string clean = Fixture("clean");
    // Wrong usage gives 3, apart from the 0 to 2 that a check can end with, so a script can tell a
    // bad call from a bad file. Asking for help is no mistake and gives 0.
    const UsageCase cases[] = {
        {{}, 3, "", "usage: qxres check"},
        {{"--bogus", clean}, 3, "", "unknown option --bogus"},
        {{"--help"}, 0, "--strict", ""},
        {{clean}, 0, ": clean", ""},
        {{"--", clean}, 0, ": clean", ""},
        {{"--strict", "--json", clean}, 0, "\"exit_status\": 0", ""},
        {{"--notes", clean}, 0, "\nnote      QXRes", ""},
        {{"--notes", "--json", clean}, 0, "\"severity\": \"note\"", ""},
        // Files one by one: the language comes from the name, in any case.
        {{Fixture("clean/QXResEng.ini"), Fixture("clean/QXResJpn.ini")}, 0, "ENG ", ""},
        {{Fixture("broken/quoted_value.ini")}, 0, "-     ", ""},
    };
    for (const UsageCase& c : cases) {
        // Fresh strings for each case, so no text of an earlier call can satisfy a later one.
        std::string out, err;
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(RunCheck(c.args, out, err), c.status) << joined;
        EXPECT_NE(out.find(c.out_has), std::string::npos) << joined << "\n" << out;
        EXPECT_NE(err.find(c.err_has), std::string::npos) << joined << "\n" << err;
    }
}

TEST(CheckCommandLine, ProgressOnlyForLargeFolders) {
    qxtest::TempDir dir;
    std::string big = "\xEF\xBB\xBF[STRINGTABLE]\r\nPRODUCT_NAME=QX Suite\r\n";
    // Grows the file to at least 5 << 20 = 5,242,880 bytes. A line such as "KEY_12345=" with 60
    // letters and CR LF takes 72 bytes, so this makes some 73,000 lines. The running number keeps
    // the keys different and so avoids a flood of duplicate-key warnings.
    for (int i = 0; big.size() < (5u << 20); ++i)
        big += "KEY_" + std::to_string(i) + "=" + std::string(60, 'x') + "\r\n";
    dir.Write("QXResKor.ini", big);
    std::string out, err;
    EXPECT_EQ(RunCheck({"--quiet", dir.path()}, out, err), 2);  // eight files are absent
    // Quiet concerns the progress lines on the error stream. The status is still 2, so the result
    // of the check is not hushed up.
    EXPECT_EQ(err, "");
    EXPECT_EQ(RunCheck({dir.path()}, out, err), 2);
    // The count runs over the nine targets, absent ones included: only the Korean file exists, yet
    // 9/9 must be reached.
    EXPECT_NE(err.find("qxres check: reading QXResKor.ini (1/9)"), std::string::npos) << err;
    EXPECT_NE(err.find("(9/9)"), std::string::npos) << err;

    // Separate strings, since err still holds the progress of the large folder.
    std::string small_out, small_err;
    RunCheck({Fixture("clean")}, small_out, small_err);
    EXPECT_EQ(small_err, "");
}

// ---- The inspections agree with the library ------------------------------

std::vector<std::string> AllFixtureFiles() {
    // Feeds both inspection tests. The files come straight from the folders, so each one exists
    // and can be read in full; no_such_file.ini has a case above but no place here.
    std::vector<std::string> files;
    for (const char* folder : {"broken", "clean", "coverage"})
        for (const auto& e : std::filesystem::directory_iterator(Fixture(folder)))
            files.push_back(e.path().string());
    // directory_iterator gives no fixed order. Sorting makes the tests go through the files in the
    // same order on each machine.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Inspection, LoaderInspectionLoadsWhatTheLoaderLoads) {
    for (const std::string& file : AllFixtureFiles()) {
        const std::u16string path = U16(file);
        // One table is filled by the library's loader from the path, the other by the inspection
        // from the bytes of the same file. The test holds if the two cannot be told apart.
        qx::StringTable loaded, inspected;
        const int32_t result = qx::ResourceFileLoader(loaded, path.c_str());
        qx::platform::ByteBuffer bytes;
        ASSERT_TRUE(qx::platform::ReadWholeFile(path.c_str(), bytes)) << file;
        const qx::LoaderInspection li = qx::InspectLoader(bytes.data(), bytes.size(), inspected);
        EXPECT_EQ(li.decoded, result == 0) << file;
        // The same size, together with the comparison of each entry's key and value below, shows
        // that the loader has no entry the inspection missed.
        EXPECT_EQ(inspected.size(), loaded.size()) << file;
        // Each read's line, counted again from the decoded text.
        std::vector<char16_t> text;
        qx::DecodeText(bytes.data(), bytes.size(), text);
        // Where the current read begins in the decoded text, in UTF-16 units.
        size_t offset = 0;
        for (const qx::LoaderRead& r : li.reads) {
            const size_t line =
                1 + static_cast<size_t>(std::count(
                        text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), u'\n'));
            EXPECT_EQ(r.line, line) << file << " at unit " << offset;
            // Has to come before the skip below: reads that make no entry take up text too, and
            // leaving them out would shift the lines of what follows.
            offset += r.units;
            if (!r.is_entry) continue;
            const std::optional<std::u16string_view> a = loaded.Find(r.key);
            const std::optional<std::u16string_view> b = inspected.Find(r.key);
            // Both lookups must succeed before they are dereferenced. For a key that occurs twice
            // they give what the finished tables hold, so both sides must have settled on the same
            // value.
            ASSERT_TRUE(a && b) << file << " line " << r.line;
            EXPECT_EQ(*a, *b) << file << " line " << r.line;
        }
        // The reads must cover the decoded text from end to end, with nothing left over and
        // nothing counted twice.
        EXPECT_EQ(offset, text.size()) << file;
    }
}

TEST(Inspection, ProfileInspectionAnswersWhatTheServiceAnswers) {
    // One service answers for all the files, so its answers must stay tied to the path it is given
    // when the files change.
    qx::ProfileService service;
    for (const std::string& file : AllFixtureFiles()) {
        const std::u16string path = U16(file);
        qx::platform::ByteBuffer bytes;
        ASSERT_TRUE(qx::platform::ReadWholeFile(path.c_str(), bytes)) << file;
        const qx::ProfileInspection pi =
            qx::InspectProfile(bytes.data(), bytes.size(), "STRINGTABLE");
        // Besides the keys found in the file, it asks for one that should be absent, one with
        // blanks around it and one in lower case. No fixed answer is expected; the two sides only
        // have to agree.
        std::vector<std::string> asked = {"NO_SUCH_KEY", "  btn_ok  ", "product_name"};
        for (const auto& k : pi.keys) asked.push_back(k.key);
        size_t answering = 0;
        for (const auto& k : pi.keys) answering += k.answers && k.has_value;
        // A key counts in the view only if it both answers and has a value. One that is shadowed
        // or has no "=" must stay out of the number.
        EXPECT_EQ(pi.view_keys, answering) << file;
        for (const std::string& key : asked) {
            // c_str() would end at the NUL for the service, while Answer gets the whole string.
            // The two would be asked about different keys.
            if (key.find('\0') != std::string::npos) continue;
            char got[qx::kProfileReadBytes];
            // The default is a control character, so that a key not found can be told from one
            // found with an empty value. An empty default would make the two look alike.
            const size_t n = service.GetString(path.c_str(), "STRINGTABLE", key.c_str(), "\x01",
                                               got, sizeof got);
            const size_t at = pi.Answer(key);
            // The index must be tested before it is used, as kNoIndex is no position in the list.
            // Where there is a value, it is passed on with the size of the buffer above, so that a
            // long value is held to the same limit on both sides.
            const std::string want = at == qx::kNoIndex || !pi.keys[at].has_value
                                         ? "\x01"
                                         : qx::ProfileValue(pi.keys[at].value, sizeof got);
            // Builds the string from the returned length and not up to the first NUL, so a wrong
            // length is caught as well as wrong text.
            EXPECT_EQ(std::string(got, n), want) << file << " key " << key;
        }
    }
}

}  // namespace
