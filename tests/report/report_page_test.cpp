// The report page's pieces: each escape against markup, controls and
// surrogates, the date, the bars' counts on fixture folders, and that no
// value can end the script element its JSON stands in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/check.h"
#include "tools/json.h"
#include "tools/report.h"
#include "unit/support.h"

namespace {

struct TextCase {
    const char* in;
    const char* out;
};

TEST(ReportEscapes, HtmlText) {
    const TextCase cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & b \"c\" 'd'", "a &amp; b &quot;c&quot; &#39;d&#39;"},
        {"&amp;", "&amp;amp;"},
        {"\xED\x95\x9C\xEA\xB8\x80 tab\there\nnext", "\xED\x95\x9C\xEA\xB8\x80 tab\there\nnext"},
        // Controls and noncharacters, which HTML cannot hold even as references.
        {"a\x01"
         "b\x7f"
         "c\r",
         "a\\x01b\\x7fc\\x0d"},
        {"\xC2\x85", "\\x85"},                     // U+0085
        {"\xEF\xBF\xBE", "\\ufffe"},               // U+FFFE
        {"\xEF\xB7\x90", "\\ufdd0"},               // U+FDD0
        {"\xF0\x9F\xBF\xBF", "\\u{1ffff}"},        // U+1FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600 stays
        {"\xFF"
         "x",
         "\xEF\xBF\xBDx"},  // ill-formed: U+FFFD
    };
    for (const TextCase& c : cases) EXPECT_EQ(qxtools::HtmlText(c.in), c.out) << c.in;
}

TEST(ReportEscapes, JsonText) {
    struct Case {
        std::u16string in;
        const char* out;
    };
    const Case cases[] = {
        {u"</script><!--", "\"\\u003c/script\\u003e\\u003c!--\""},
        {u"a&b", "\"a\\u0026b\""},
        {u"\"\\", "\"\\\"\\\\\""},
        {u"\t\n\r\x01\x7f", "\"\\t\\n\\r\\u0001\\u007f\""},
        {u"\x0085\x2028\x2029", "\"\\u0085\\u2028\\u2029\""},
        {u"\xFDD0\xFFFE", "\"\\ufdd0\\ufffe\""},
        // Lone surrogates stay as escapes; a pair is one UTF-8 character, a
        // noncharacter pair two escapes.
        {u"\xD800x\xDC00", "\"\\ud800x\\udc00\""},
        {u"\xD83D\xDE00", "\"\xF0\x9F\x98\x80\""},
        {u"\xD83F\xDFFE", "\"\\ud83f\\udffe\""},
        {u"\xD55C\xAE00", "\"\xED\x95\x9C\xEA\xB8\x80\""},
    };
    for (const Case& c : cases) EXPECT_EQ(qxtools::JsonText(c.in), c.out) << c.out;
}

TEST(ReportEscapes, ScriptJson) {
    const TextCase cases[] = {
        {"{\"m\": \"</script><!-- & >\"}",
         "{\"m\": \"\\u003c/script\\u003e\\u003c!-- \\u0026 \\u003e\"}"},
        {"[\"\xE2\x80\xA8\", \"\xC2\x85\"]", "[\"\\u2028\", \"\\u0085\"]"},
        {"[\"\xF0\x9F\xBF\xBE\"]", "[\"\\ud83f\\udffe\"]"},
        {"{\"a\": [1, true, null, \"\xED\x95\x9C\"]}",
         "{\"a\": [1, true, null, \"\xED\x95\x9C\"]}"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(qxtools::ScriptJson(c.in), c.out) << c.in;
}

TEST(ReportEscapes, UtcDate) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "1970-01-01 00:00 UTC"},
        {1767225600, "2026-01-01 00:00 UTC"},
        {951782400 + 3600 * 13 + 60 * 7, "2000-02-29 13:07 UTC"},
        {4107542399, "2100-02-28 23:59 UTC"},
        {-1, "1969-12-31 23:59 UTC"},
    };
    for (const auto& c : cases) EXPECT_EQ(qxtools::UtcDate(c.first), c.second) << c.first;
}

qxtools::Report CheckFolder(const std::string& relative) {
    const std::string folder = qxtest::FixturePath(relative);
    return qxtools::Check(qxtools::FolderTargets(qxtest::U16(folder)), folder);
}

TEST(ReportCoverage, AgainstTheSourceLanguage) {
    // check/coverage: Korean and English hold most keys, Japanese two, the
    // Chinese file has no mark (not read), the rest are absent.
    const qxtools::Report r = CheckFolder("check/coverage");
    struct Case {
        size_t source;
        bool fallback;
        std::vector<size_t> present, missing, extra;  // KOR JPN ENG CHN, then the absent ones
    };
    const Case cases[] = {
        {0, false, {4, 2, 4, 0, 0}, {0, 2, 0, 4, 4}, {0, 0, 1, 0, 0}},
        {2, false, {4, 2, 5, 0, 0}, {1, 3, 0, 5, 5}, {0, 0, 0, 0, 0}},
        // The Chinese file gives no keys: all keys together are the measure.
        {3, true, {4, 2, 5, 0, 0}, {1, 3, 0, 5, 5}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        bool fallback = !c.fallback;
        const std::vector<qxtools::Coverage> bars = qxtools::CoverageOf(r, c.source, fallback);
        ASSERT_EQ(bars.size(), 9u);
        EXPECT_EQ(fallback, c.fallback) << c.source;
        for (size_t i = 0; i < bars.size(); ++i) {
            const size_t at = std::min<size_t>(i, 4);
            EXPECT_EQ(bars[i].present, c.present[at]) << c.source << " " << i;
            EXPECT_EQ(bars[i].problems, 0u) << c.source << " " << i;
            EXPECT_EQ(bars[i].missing, c.missing[at]) << c.source << " " << i;
            EXPECT_EQ(bars[i].extra, c.extra[at]) << c.source << " " << i;
        }
    }
}

TEST(ReportCoverage, ProblemsCountOncePerKey) {
    // report/markup: English gives BTN_OK twice and BTN_CANCEL with a blank
    // before it, and MSG_CONTROL's \n reads differently; Korean only that.
    const qxtools::Report r = CheckFolder("report/markup");
    bool fallback = true;
    const std::vector<qxtools::Coverage> bars = qxtools::CoverageOf(r, 0, fallback);
    EXPECT_FALSE(fallback);
    EXPECT_EQ(bars[0].problems, 1u);
    EXPECT_EQ(bars[2].problems, 3u);
    EXPECT_EQ(bars[2].present + bars[2].problems + bars[2].missing, r.files[0].keys.size());
    EXPECT_EQ(bars[2].extra, 1u);  // ENG_ONLY
}

TEST(ReportPage, JsonCannotEndItsElement) {
    const qxtools::Report r = CheckFolder("report/markup");
    qxtools::PageOptions options;
    options.date = "<now>";
    const std::string page = qxtools::ReportPage(r, options);
    // Three script elements, opened and closed once each, whatever the values hold.
    size_t opened = 0, closed = 0;
    for (size_t at = page.find("<script"); at != std::string::npos;
         at = page.find("<script", at + 1))
        ++opened;
    for (size_t at = page.find("</script"); at != std::string::npos;
         at = page.find("</script", at + 1))
        ++closed;
    EXPECT_EQ(opened, 3u);
    EXPECT_EQ(closed, 3u);
    EXPECT_EQ(page.find("<now>"), std::string::npos);
    EXPECT_NE(page.find("&lt;now&gt;"), std::string::npos);
    // The check's report inside is check --json's.
    const std::string open = "<script type=\"application/json\" id=\"qxres-check\">\n";
    const size_t from = page.find(open) + open.size();
    const std::string inside = page.substr(from, page.find("\n</script>", from) - from);
    const qxtest::Json doc = qxtest::Json::Parse(inside);
    const qxtest::Json want = qxtest::Json::Parse(qxtools::FormatJson(r, {}));
    EXPECT_EQ(doc["summary"]["errors"].count(), want["summary"]["errors"].count());
    EXPECT_EQ(doc["problems"].items.size(), want["problems"].items.size());
    for (size_t i = 0; i < want["problems"].items.size(); ++i)
        EXPECT_EQ(doc["problems"].items[i]["message"].text,
                  want["problems"].items[i]["message"].text);
}

}  // namespace
