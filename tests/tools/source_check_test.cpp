// qxres check against the source language: the placeholder, accelerator and
// column rules on their own, then every key of the fixture folder in both
// encodings (each finding and each non-finding), the command line's
// --source and --max-length-ratio, and a 30,000-key folder in bounded time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <tuple>

#include "tools/check.h"
#include "tools/json.h"
#include "tools/run_check.h"
#include "tools/source_check.h"
#include "tools/subcommands.h"
#include "unit/support.h"
#include "util/utf.h"

using qxtest::Json;
using qxtest::RunCheck;
using qxtest::U16;

namespace {

// Checks the comparison of translations with their source at three levels: the rule functions on
// single texts, Check on files, and the command run through its arguments. This set of kinds is
// the filter the file-level tests share, separating the comparison's findings from whatever else a
// report lists. The key table drives the fixture tests in both directions: what it names must be
// found, and what is found must be named. A kind added here also needs a key in the fixture that
// triggers it, because the JSON test requires each of these kinds to occur.
const std::set<std::string> kSourceKinds = {
    "placeholders-differ", "accelerator-differs",      "line-breaks-differ", "ends-differ",
    "untranslated-copy",   "inconsistent-translation", "much-longer"};

// ---- The rules -----------------------------------------------------------

struct PlaceholderCase {
    const char* source;
    const char* translation;
    // Otherwise a part of the expected message; several differences are joined with "; " in one
    // string.
    const char* says;  // empty: the two agree
};

// Runs each pair of texts through PlaceholderDifferences. The rows without a message matter as
// much as the others, since they fix which changes a translator may make, such as reordering
// numbered placeholders.
TEST(SourcePlaceholders, DifferencesAreNamed) {
    const PlaceholderCase cases[] = {
        // printf: order, types, flags, width and precision count.
        {"%s of %d", "%s sur %d", ""},
        {"Cannot open %s.", "Ouverture impossible.", "\"%s\" missing"},
        {"%d files", "%s fichiers", "\"%s\" where the source has \"%d\""},
        {"Saved.", "Enregistré %s.", "\"%s\" added"},
        {"%s of %d", "%d sur %s", "\"%d\" where the source has \"%s\"; \"%s\" where"},
        {"%.2f MB", "%.1f Mo", "\"%.1f\" where the source has \"%.2f\""},
        {"%-10s|", "%10s|", "\"%10s\" where the source has \"%-10s\""},
        {"%ls in %S", "%ls dans %s", "\"%s\" where the source has \"%S\""},
        {"%I64d, %zu, %lu, %hs, %p, %c, %X", "%I64d ; %zu ; %lu ; %hs ; %p ; %c ; %X", ""},
        {"%I64d bytes", "%d octets", "\"%d\" where the source has \"%I64d\""},
        {"%zu items", "%u éléments", "\"%u\" where the source has \"%zu\""},
        // Positional forms may be reordered, and may stand for plain ones.
        {"%1$s to %2$s", "%2$s depuis %1$s", ""},
        {"Copy %s to %s", "Vers %2$s depuis %1$s", ""},
        {"%1$s to %2$d", "%2$s depuis %1$s", "\"%2$s\" where the source has \"%2$d\""},
        // "%%" is a literal; a stray "%" counts only in a printf format.
        {"%d%% done", "%d %% fait", ""},
        {"%d%% done", "%d fait", ""},
        {"%d%% full", "%d % plein", "\"%\" added, which starts no placeholder"},
        {"100% sure", "sûr à 100 %", ""},
        {"50%", "50 %", ""},
        // FormatMessage's inserts: numbered, so any order; !s! is the default.
        {"Move %1 to %2", "Vers %2 : %1", ""},
        {"Cannot find %1.", "Introuvable.", "\"%1\" missing"},
        {"%1!d! bytes", "%1!s! octets", "\"%1!s!\" where the source has \"%1!d!\""},
        {"%1!s! here", "%1 ici", ""},
        {"Line%nNext", "Ligne Suivante", "\"%n\" missing"},
        {"%12 and %3", "%3 et %12", ""},
        // {0}-style indices, "{{" a literal.
        {"Open {0} in {1}", "{1} で {0} を開く", ""},
        {"Delete {0}?", "Supprimer ?", "\"{0}\" missing"},
        {"{0:N2} MB", "{0:N1} Mo", "\"{0:N1}\" where the source has \"{0:N2}\""},
        {"{{0}} literally", "{{0}} littéralement", ""},
        {"{0, plural, one {# file} other {# files}}", "{0, plural, one {#} other {#}}", ""},
    };
    for (const PlaceholderCase& c : cases) {
        const std::string got = qxtools::PlaceholderDifferences(U16(c.source), U16(c.translation));
        // Agreement needs its own exact comparison: searching for an empty string succeeds in any
        // text, so the find below would accept a wrongly reported difference.
        if (!*c.says)
            EXPECT_EQ(got, "") << c.source << " -> " << c.translation;
        else
            EXPECT_NE(got.find(c.says), std::string::npos)
                << c.source << " -> " << c.translation << ": " << got;
    }
}

// Fixes which texts count as printf formats, on which the treatment of a stray "%" depends. A
// literal "%%" does not make one by itself, but "%d%%" is one because of its "%d". "100% sure"
// must stay out although "% s" could be read as a conversion with a space flag.
TEST(SourcePlaceholders, PrintfTextsAreThoseWithAConversion) {
    const std::pair<const char*, bool> cases[] = {
        {"%s", true},          {"%1$s", true},        {"%5.2f", true},  {"%I64d", true},
        {"100%% done", false}, {"%1 of %2", false},   {"%1!d!", false}, {"{0}", false},
        {"100% sure", false},  {"Line%nNext", false}, {"%d%%", true},   {"50%", false},
    };
    for (const auto& [text, printf_text] : cases)
        EXPECT_EQ(qxtools::HasPrintfPlaceholders(U16(text)), printf_text) << text;
}

// A doubled ampersand is a literal and is taken first, so in "&&&Open" the first two form a
// literal and the third marks the O. An ampersand before a blank or at the end of the text marks
// nothing.
TEST(SourceAccelerators, OneAmpersandBeforeACharacter) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"&File", {"&F"}},
        {"Fish && Chips", {}},
        {"ファイル(&F)", {"&F"}},
        {"&Enregi&strer", {"&E", "&s"}},
        {"R & D", {}},
        {"Save &As...", {"&A"}},
        {"End &", {}},
        {"&&&Open", {"&O"}},
    };
    for (const auto& [text, want] : cases) {
        std::vector<std::string> got;
        // Turned back into UTF-8 so that a failure prints readable text. The lists are compared in
        // order, so "&Enregi&strer" must give "&E" before "&s".
        for (const std::u16string& a : qxtools::Accelerators(U16(text)))
            got.push_back(qx::ToUtf8(a));
        EXPECT_EQ(got, want) << text;
    }
}

// Columns are neither bytes nor UTF-16 units. The eight characters of the Japanese text take 16
// columns, and the last escaped text is a single character, U+20000, which takes 2 although UTF-16
// needs two units for it. An accelerator's ampersand takes no column, so "&File" is 4, and "&&"
// takes one, so "Fish && Chips" is 4 + 1 + 1 + 1 + 5 = 12.
TEST(SourceColumns, WideCharactersCountTwo) {
    const std::pair<const char*, size_t> cases[] = {
        {"Save", 4},      {"名前を付けて保存", 16}, {"저장", 4}, {"ＡＢ", 4},
        {"&File", 4},     {"Fish && Chips", 12},    {"Déjà", 4}, {"\xF0\xA0\x80\x80", 2},
        {"Сохранить", 9},
    };
    for (const auto& [text, columns] : cases)
        EXPECT_EQ(qxtools::DisplayColumns(U16(text)), columns) << text;
}

// ---- The fixture folder, in both encodings -------------------------------

const char* const kFiles[] = {"QXResEng.ini", "QXResFra.ini", "QXResDeu.ini", "QXResJpn.ini",
                              "QXResCht.ini"};

// One expectation about one key in one language's file. A key may have several rows, one for each
// language it is tried in.
struct KeyCase {
    const char* language;
    const char* key;
    const char* kind;  // empty: no problem of the source's kinds on the key
    // A part of the message. On a row that names a kind, leaving it empty would check only that
    // the problem exists, because an empty string is found in any message.
    const char* says = "";
};

const KeyCase kKeyCases[] = {
    // Placeholders.
    {"FRA", "FMT_SAME", ""},
    {"JPN", "FMT_SAME", ""},
    {"FRA", "FMT_MISSING", "placeholders-differ", "\"%s\" missing (ENG: \"Cannot open %s.\")"},
    {"FRA", "FMT_CHANGED", "placeholders-differ", "\"%s\" where the source has \"%d\""},
    {"FRA", "FMT_ADDED", "placeholders-differ", "\"%s\" added"},
    {"FRA", "FMT_SWAPPED", "placeholders-differ", "\"%d\" where the source has \"%s\""},
    {"FRA", "FMT_POSITIONAL", ""},
    {"JPN", "FMT_POSITIONAL", ""},
    {"FRA", "FMT_MADE_POSITIONAL", ""},
    {"JPN", "FMT_MADE_POSITIONAL", ""},
    {"FRA", "FMT_PRECISION", "placeholders-differ", "\"%.1f\" where the source has \"%.2f\""},
    {"FRA", "FMT_WIDE", "placeholders-differ", "\"%s\" where the source has \"%S\""},
    {"DEU", "FMT_WIDE", ""},
    {"FRA", "FMT_SIZES", ""},
    {"FRA", "FMT_PERCENT", ""},
    {"CHT", "FMT_PERCENT", ""},
    {"FRA", "FMT_STRAY", "placeholders-differ", "\"%\" added, which starts no placeholder"},
    {"FRA", "FMT_INSERT", ""},
    {"FRA", "FMT_INSERT_SWAPPED", ""},
    {"JPN", "FMT_INSERT_SWAPPED", ""},
    {"FRA", "FMT_INSERT_MISSING", "placeholders-differ", "\"%1\" missing"},
    {"JPN", "FMT_BRACE", ""},
    {"FRA", "FMT_BRACE_MISSING", "placeholders-differ", "\"{0}\" missing"},
    // Accelerators.
    {"FRA", "ACC_SAME", ""},
    {"JPN", "ACC_SAME", ""},
    {"FRA", "ACC_MISSING", "accelerator-differs", "no accelerator where the source has \"&O\""},
    {"DEU", "ACC_MISSING", ""},
    {"CHT", "ACC_MISSING", ""},
    {"FRA", "ACC_ADDED", "accelerator-differs", "an accelerator \"&F\" the source does not have"},
    {"FRA", "ACC_TWO", "accelerator-differs", "2 accelerators (\"&E\", \"&s\")"},
    {"FRA", "ACC_LITERAL", ""},
    {"JPN", "ACC_LITERAL", ""},
    {"JPN", "ACC_CJK", ""},
    {"CHT", "ACC_CJK", ""},
    // Line breaks.
    {"FRA", "LB_SAME", ""},
    {"FRA", "LB_DIFFER", "line-breaks-differ", "0 line breaks where the source has 1"},
    {"JPN", "LB_DIFFER", ""},
    // Ends.
    {"FRA", "END_COLON", ""},
    {"JPN", "END_COLON", ""},
    {"DEU", "END_COLON", "ends-differ", "no \":\" at the end, which the source has"},
    {"FRA", "END_ELLIPSIS", ""},
    {"JPN", "END_ELLIPSIS", ""},
    {"FRA", "END_QUESTION", "ends-differ", "ends with \".\" where the source has \"?\""},
    {"JPN", "END_QUESTION", ""},
    {"CHT", "END_QUESTION", ""},
    {"JPN", "END_PERIOD", ""},
    {"FRA", "END_LEADING", ""},
    {"DEU", "END_LEADING", "ends-differ", "no blank at the start where the source has \" \""},
    {"FRA", "END_TRAILING", ""},
    {"JPN", "END_TRAILING", ""},
    {"DEU", "END_TRAILING", "ends-differ", "no blank at the end where the source has \" \""},
    // Copies.
    {"FRA", "COPY_SAME", "untranslated-copy", "the same text as the ENG source, \"Document\""},
    {"FRA", "COPY_SHORT", ""},
    {"FRA", "COPY_NO_LETTERS", ""},
    {"FRA", "PRODUCT_NAME", ""},
    {"FRA", "COPY_EMPTY", "untranslated-copy", "empty, where the ENG source has \"Help\""},
    {"FRA", "ONLY_SOURCE", ""},
    // Consistency.
    {"FRA", "SAME_TEXT_A", ""},
    {"FRA", "SAME_TEXT_B", ""},
    {"FRA", "SAME_TEXT_C", "inconsistent-translation",
     "translated \"Ouvre\" here and \"Ouvrir\" under \"SAME_TEXT_A\" (line 45) and 1 more key"},
    {"DEU", "SAME_TEXT_C", ""},
    // Lengths.
    {"FRA", "LONG", "much-longer", "42 columns, 14.0 times the source's 3"},
    {"FRA", "LONG_ONE", "much-longer", "7 columns, 7.0 times the source's 1"},
    {"JPN", "LONG_WIDE", "much-longer", "16 columns, 4.0 times the source's 4"},
    {"CHT", "LONG_WIDE", ""},
    {"DEU", "LONG_WIDE", ""},
    {"DEU", "LONG_FINE", ""},
};

using Finding = std::tuple<std::string, std::string, std::string>;  // language, key, kind

// Reduces a report to the findings of the source's kinds. Being a set, it ignores their order and
// counts two problems of one kind on the same key once.
std::set<Finding> SourceFindings(const qxtools::Report& r) {
    std::set<Finding> out;
    for (const qxtools::FileReport& f : r.files)
        for (const qxtools::Problem& p : f.problems)
            if (kSourceKinds.count(p.kind))
                out.insert({f.target.language, qx::ToUtf8(p.key), p.kind});
    return out;
}

// Returns the first problem that fits the row, or null. For a row without a kind, a problem of any
// source kind fits, so null then means that the comparison found nothing on that key; problems of
// other kinds are passed over. The pointer leads into the report, which must outlive it.
const qxtools::Problem* FindProblem(const qxtools::Report& r, const KeyCase& c) {
    for (const qxtools::FileReport& f : r.files)
        for (const qxtools::Problem& p : f.problems)
            if (f.target.language == c.language && qx::ToUtf8(p.key) == c.key &&
                (*c.kind ? p.kind == c.kind : kSourceKinds.count(p.kind) > 0))
                return &p;
    return nullptr;
}

// The fixture's files as given, or copied as UTF-16LE with FF FE.
class SourceFixture : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the encoding: false gives the fixture files where they are, true gives
    // converted copies in the temporary folder. The names stay the same, so each copy is still
    // recognised as the same language's file.
    std::vector<std::u16string> Paths() {
        std::vector<std::u16string> paths;
        for (const char* name : kFiles) {
            const std::string relative = std::string("check/source/") + name;
            if (!GetParam()) {
                paths.push_back(U16(qxtest::FixturePath(relative)));
                continue;
            }
            const std::string bytes = qxtest::ReadFixture(relative);
            // The mark must be there because the next line cuts off three bytes unseen; without
            // it, real text would be lost. This is EXPECT rather than ASSERT because gtest's
            // ASSERT macros return without a value and so cannot be used in a function that
            // returns one.
            EXPECT_EQ(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0) << name;
            dir_.Write(name, "\xFF\xFE" + qxtest::Utf16Le(U16(bytes.substr(3))));
            paths.push_back(dir_.WPath(name));
        }
        return paths;
    }
    qxtools::Report Check() {
        const std::vector<std::u16string> paths = Paths();
        return qxtools::Check(qxtools::FileTargets(paths), "");
    }

private:
    // A member, so the copies' folder lasts as long as the test and not just for the call that
    // fills it.
    qxtest::TempDir dir_;
};

// Walks the key table and gathers the findings it names, then compares them with everything the
// report holds. The first part gives a precise failure for a single row, the last catches findings
// that no row mentions.
TEST_P(SourceFixture, EachFindingAndEachNonFinding) {
    const qxtools::Report r = Check();
    ASSERT_EQ(r.files.size(), 5u);
    EXPECT_EQ(r.source.state, qxtools::SourceComparison::kCompared);
    EXPECT_EQ(r.source.language, "ENG");
    // The five files less the source itself.
    EXPECT_EQ(r.source.translations, 4u);
    std::set<Finding> want;
    for (const KeyCase& c : kKeyCases) {
        const qxtools::Problem* p = FindProblem(r, c);
        // The row says the key is fine, so there is nothing to add to the expected set and no
        // message or severity to check.
        if (!*c.kind) {
            EXPECT_EQ(p, nullptr) << c.language << " " << c.key << ": " << (p ? p->message : "");
            continue;
        }
        want.insert({c.language, c.key, c.kind});
        // ASSERT, since the lines below read through the pointer.
        ASSERT_NE(p, nullptr) << c.language << " " << c.key << " " << c.kind;
        EXPECT_NE(p->message.find(c.says), std::string::npos) << p->message;
        // Differing placeholders are errors, differing accelerators and line breaks are warnings,
        // and the remaining kinds are notes. A new kind is expected to be a note unless it is
        // named here.
        EXPECT_EQ(p->severity, std::string(c.kind) == "placeholders-differ"
                                   ? qxtools::Severity::kError
                               : std::string(c.kind) == "accelerator-differs" ||
                                       std::string(c.kind) == "line-breaks-differ"
                                   ? qxtools::Severity::kWarning
                                   : qxtools::Severity::kNote)
            << c.kind;
    }
    // Nothing else: the source itself is never compared, and no key holds
    // a finding the table does not name.
    EXPECT_EQ(SourceFindings(r), want);
}

TEST_P(SourceFixture, TextAndJsonShowTheComparison) {
    const qxtools::Report r = Check();
    qxtools::OutputOptions options;
    const std::string text = qxtools::FormatText(r, options);
    // The line is checked in two pieces, around the folder part of the path, which changes with
    // the encoding being tested. The leading line break makes sure that the heading starts a line.
    EXPECT_NE(text.find("\nSOURCE: ENG ("), std::string::npos) << text;
    EXPECT_NE(text.find("QXResEng.ini), 4 translations compared with it\n"), std::string::npos);
    // Notes stay behind --notes; errors and warnings are listed.
    EXPECT_EQ(text.find(" untranslated-copy "), std::string::npos);
    EXPECT_NE(text.find(" placeholders-differ "), std::string::npos);
    EXPECT_NE(text.find(" accelerator-differs "), std::string::npos);
    // The same report is formatted again, which shows that the option affects only what is listed:
    // the notes were in the report all along.
    options.notes = true;
    EXPECT_NE(qxtools::FormatText(r, options).find(" untranslated-copy "), std::string::npos);

    // Parse throws on malformed output, which gtest reports as a failure, so this line already
    // tests the output's syntax.
    const Json doc = Json::Parse(qxtools::FormatJson(r, {}));
    EXPECT_EQ(doc["source"]["language"].text, "ENG");
    EXPECT_EQ(doc["source"]["state"].text, "compared");
    EXPECT_EQ(doc["source"]["translations"].count(), 4u);
    // The summary counts each kind as the list holds it.
    std::map<std::string, size_t> counted;
    for (const Json& p : doc["problems"].items) ++counted[p["kind"].text];
    const Json& kinds = doc["summary"]["kinds"];
    // Looking up a kind the summary lacks throws. Together with the equal sizes checked next, this
    // shows that the summary and the list name exactly the same kinds.
    for (const auto& [kind, n] : counted) EXPECT_EQ(kinds[kind].count(), n) << kind;
    EXPECT_EQ(kinds.members.size(), counted.size());
    // Has to come after the size comparison: indexing the map adds an entry of 0 for a kind that
    // is missing, which would change its size.
    for (const std::string& kind : kSourceKinds) EXPECT_GT(counted[kind], 0u) << kind;
    EXPECT_EQ(qxtools::ExitStatus(r, false), 2);  // placeholders that differ are errors
}

// Runs each SourceFixture test twice, once for each encoding.
INSTANTIATE_TEST_SUITE_P(Encodings, SourceFixture, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& encoding) {
                             // These names become part of the test names, where gtest accepts no
                             // hyphen, so "UTF-16LE" could not be used as it is.
                             return encoding.param ? std::string("Utf16Le") : std::string("Utf8");
                         });

// ---- The command line ----------------------------------------------------

std::vector<std::string> FixtureFiles() {
    // The same files as the fixture tests use, as UTF-8 paths, because RunCheck converts its
    // arguments itself.
    std::vector<std::string> files;
    for (const char* name : kFiles)
        files.push_back(qxtest::FixturePath(std::string("check/source/") + name));
    return files;
}

// Runs the whole command once for each row and checks its exit status and a part of each output
// stream. Language codes, a number and file-name codes must lead to the same source; bad values
// must end with status 3 and a message.
TEST(SourceCommandLine, SourceTakesEveryLanguageName) {
    struct Case {
        std::vector<std::string> options;
        int status;
        // An empty string here or in the next field leaves that stream unchecked, since it is
        // found in any output; it does not demand that the stream be empty.
        const char* out_has;
        const char* err_has;
    };
    const Case cases[] = {
        {{}, 2, "SOURCE: ENG (", ""},
        {{"--source", "fr"}, 2, "SOURCE: FRA (", ""},
        {{"--source", "7"}, 2, "SOURCE: FRA (", ""},
        {{"--source", "FRA"}, 2, "SOURCE: FRA (", ""},
        {{"--source", "fr_CA"}, 2, "SOURCE: FRA (", "\"fr_CA\" taken as fr (French, QXResFra.ini)"},
        {{"--source", "zh-Hant"}, 2, "SOURCE: CHT (", ""},
        {{"--source", "zh"}, 3, "", "ambiguous language \"zh\""},
        {{"--source", "xx"}, 3, "", "unknown language \"xx\""},
        {{"--source"}, 3, "", "--source needs a value"},
        // A language none of the files is: nothing is compared, and it says so.
        {{"--source", "kor"}, 0, "SOURCE: KOR: no such file among those checked", ""},
        {{"--max-length-ratio", "5"}, 2, "SOURCE: ENG", ""},
        {{"--max-length-ratio", "1.5"}, 2, "SOURCE: ENG", ""},
        {{"--max-length-ratio", "0"}, 3, "", "--max-length-ratio takes a number above 0"},
        {{"--max-length-ratio", "-2"}, 3, "", "--max-length-ratio takes a number above 0"},
        {{"--max-length-ratio", "2.5.1"}, 3, "", "--max-length-ratio takes a number above 0"},
        {{"--max-length-ratio", "two"}, 3, "", "--max-length-ratio takes a number above 0"},
    };
    for (const Case& c : cases) {
        // The options after the files: "--source" alone at the end has no value.
        std::vector<std::string> args = FixtureFiles();
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string out, err, joined;
        // Only for failure messages, to show which row went wrong.
        for (const std::string& o : c.options) joined += o + " ";
        EXPECT_EQ(RunCheck(args, out, err), c.status) << joined << "\n" << err;
        EXPECT_NE(out.find(c.out_has), std::string::npos) << joined << "\n" << out;
        EXPECT_NE(err.find(c.err_has), std::string::npos) << joined << "\n" << err;
    }
}

// French as the source: English is the translation now, and the French
// copy of "Document" is an English copy of the French.
TEST(SourceCommandLine, AnotherSourceTurnsTheComparisonRound) {
    // With French as the source, the findings change sides. The French text of FMT_MISSING has no
    // "%s" and the English one has, so the placeholder now counts as added in English.
    std::vector<std::string> args = {"--json", "--source", "fra"};
    for (const std::string& f : FixtureFiles()) args.push_back(f);
    std::string out, err;
    // ASSERT, because after a failed run the output need not be JSON and parsing it would hide the
    // error text.
    ASSERT_EQ(RunCheck(args, out, err), 2) << err;
    const Json doc = Json::Parse(out);
    EXPECT_EQ(doc["source"]["language"].text, "FRA");
    std::set<std::tuple<std::string, std::string, std::string>> got;
    // The JSON lists other kinds of problem too, so they are filtered out as SourceFindings does
    // for a report.
    for (const Json& p : doc["problems"].items)
        if (kSourceKinds.count(p["kind"].text))
            got.insert({p["language"].text, p["key"].text, p["kind"].text});
    EXPECT_TRUE(got.count({"ENG", "FMT_MISSING", "placeholders-differ"}));  // "%s" added
    EXPECT_TRUE(got.count({"ENG", "COPY_SAME", "untranslated-copy"}));
    EXPECT_TRUE(got.count({"DEU", "FMT_CHANGED", "placeholders-differ"}));  // "%d" against "%s"
    // The French file is the source now, so it must no longer be compared with anything.
    EXPECT_FALSE(got.count({"FRA", "FMT_MISSING", "placeholders-differ"}));
    // Keys the source lacks are not compared: French has no ONLY_SOURCE.
    for (const auto& g : got) EXPECT_NE(std::get<1>(g), "ONLY_SOURCE");
}

// Moves the limit past the fixture's ratios one by one. LONG is 14.0 times its source, LONG_ONE
// 7.0 and the Japanese LONG_WIDE 4.0, so a limit of 2 reports all three, 5 drops the Japanese one,
// 10 leaves only LONG and 20 leaves nothing.
TEST(SourceCommandLine, TheRatioMovesTheLengthNotes) {
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {"2", {"FRA LONG", "FRA LONG_ONE", "JPN LONG_WIDE"}},
        {"5", {"FRA LONG", "FRA LONG_ONE"}},
        {"10", {"FRA LONG"}},
        {"20", {}},
    };
    for (const auto& [ratio, want] : cases) {
        std::vector<std::string> args = {"--json", "--max-length-ratio", ratio};
        for (const std::string& f : FixtureFiles()) args.push_back(f);
        std::string out, err;
        RunCheck(args, out, err);
        std::set<std::string> got;
        // Kept in a variable because the loop below runs over a part of it; looping straight over
        // the result of Parse could leave the loop with a destroyed document.
        const Json doc = Json::Parse(out);
        for (const Json& p : doc["problems"].items)
            if (p["kind"].text == "much-longer")
                got.insert(p["language"].text + " " + p["key"].text);
        EXPECT_EQ(got, want) << ratio;
    }
}

// A folder whose source file is missing: that file's own error, and no
// comparison; a translation's keys are still checked on their own.
TEST(SourceFolder, MissingSourceFileComparesNothing) {
    // Holds the French file alone, so the folder has a translation and nothing to compare it with.
    qxtest::TempDir dir;
    dir.Write("QXResFra.ini", qxtest::ReadFixture("check/source/QXResFra.ini"));
    const qxtools::Report r = qxtools::Check(qxtools::FolderTargets(dir.wpath()), dir.path());
    EXPECT_EQ(r.source.state, qxtools::SourceComparison::kNotRead);
    // The missing file is still named, so that the message can tell the reader which one gave no
    // keys.
    EXPECT_EQ(r.source.file, "QXResEng.ini");
    EXPECT_TRUE(SourceFindings(r).empty());
    EXPECT_NE(qxtools::FormatText(r, {}).find(
                  "SOURCE: ENG (QXResEng.ini) gives no keys: no translation compared"),
              std::string::npos);
}

// Files given one by one: the first usable file of the source language is
// the source; another of that language, and a file not named like a
// language's, are compared with nothing.
TEST(SourceFolder, WhichFilesAreCompared) {
    qxtest::TempDir dir;
    // The French texts under a name that does not follow the language files' pattern. They would
    // give plenty of findings if compared, so finding none shows that the file was left out.
    dir.Write("fr.ini", qxtest::ReadFixture("check/source/QXResFra.ini"));
    const std::vector<std::u16string> paths = {
        U16(qxtest::FixturePath("check/source/QXResEng.ini")),
        U16(qxtest::FixturePath("check/clean/QXResEng.ini")),
        U16(qxtest::FixturePath("check/source/QXResFra.ini")), dir.WPath("fr.ini")};
    const qxtools::Report r = qxtools::Check(qxtools::FileTargets(paths), "");
    EXPECT_EQ(r.source.state, qxtools::SourceComparison::kCompared);
    // Both English files could serve as the source; the path shows that the first one given was
    // taken.
    EXPECT_EQ(r.source.file, qxtest::FixturePath("check/source/QXResEng.ini"));
    // Of the four files, only QXResFra.ini is compared.
    EXPECT_EQ(r.source.translations, 1u);
    // The positions in the list of paths, without 2, the one file that is compared.
    for (size_t i : {0u, 1u, 3u})
        for (const qxtools::Problem& p : r.files[i].problems)
            EXPECT_EQ(kSourceKinds.count(p.kind), 0u) << r.files[i].target.name << " " << p.kind;
    // Shows that the comparison did run; without it, the zeros above would also hold if nothing
    // had been compared.
    EXPECT_TRUE(SourceFindings(r).count({"FRA", "FMT_MISSING", "placeholders-differ"}));
}

// 30,000 keys under one source text, each translated differently: the worst
// case for the consistency check, and every text compared once.
TEST(SourceFolder, ThirtyThousandKeysInBoundedTime) {
    qxtest::TempDir dir;
    // Both files start with the same byte order mark and section line; the second string copies
    // the first before any keys are added.
    std::string eng = "\xEF\xBB\xBF[STRINGTABLE]\r\n", fra = eng;
    for (int i = 0; i < 30000; ++i) {
        const std::string key = "KEY_" + std::to_string(i);
        eng += key + "=Open %s &now\r\n";
        // The remainder cycles through 0 to 6, so the 30,000 keys share seven different
        // translations of a single source text.
        fra += key + "=Ouvrir %s &maintenant " + std::to_string(i % 7) + "\r\n";
    }
    dir.Write("QXResEng.ini", eng);
    dir.Write("QXResFra.ini", fra);
    // A steady clock, so that a change of the system time cannot distort the measurement. Building
    // and writing the files is already done and is not counted.
    const auto start = std::chrono::steady_clock::now();
    const qxtools::Report r = qxtools::Check(
        qxtools::FileTargets({dir.WPath("QXResEng.ini"), dir.WPath("QXResFra.ini")}), "");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t inconsistent = 0;
    for (const qxtools::Problem& p : r.files[1].problems)
        inconsistent += p.kind == "inconsistent-translation";
    // 30,000 is 7 times 4,285 with 5 left over, so the endings 0 to 4 have 4,286 keys each and 5
    // and 6 have 4,285. The leading translation has 4,286 keys, which leaves 25,714 to report:
    // 30,000 - 4,285 - 1.
    EXPECT_EQ(inconsistent, 30000u - 30000u / 7 - 1);  // all but the leading translation's keys
    EXPECT_LT(seconds, 20.0);
}

// Keys pair as GetResource finds them, exactly: a translation's "msg_open" is
// not the source's "MSG_OPEN" (GetResource does not find one by the other),
// so its text is not compared; "AAA" in both is.
TEST(SourceFolder, KeysPairExactly) {
    qxtest::TempDir dir;
    // Both source texts hold a "%s" that neither French text has, so any pair of keys that is
    // compared gives a finding.
    dir.Write("QXResEng.ini",
              "\xEF\xBB\xBF[STRINGTABLE]\r\nAAA=Save %s\r\nMSG_OPEN=Cannot open %s.\r\n");
    dir.Write("QXResFra.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nAAA=Sauver\r\nmsg_open=Ouverture\r\n");
    const qxtools::Report r = qxtools::Check(
        qxtools::FileTargets({dir.WPath("QXResEng.ini"), dir.WPath("QXResFra.ini")}), "");
    std::set<std::u16string> differ;
    for (const qxtools::Problem& p : r.files[1].problems)
        if (p.kind == "placeholders-differ") differ.insert(p.key);
    // If keys were matched without regard to case, msg_open would be in this set as well. AAA has
    // to be there, which shows that the file was compared at all.
    EXPECT_EQ(differ, std::set<std::u16string>{u"AAA"});
}

}  // namespace
