// qxres report: one self-contained HTML page of a folder for the people who
// look after its nine languages, drawn from the same Report as `qxres check`
// (one pass over the files gives both): the check's counts, a bar per
// language against the source language, the problems table and a grid of
// every key's value in every language as GetResource gives it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/check.h"

namespace qxtools {

// One language's bar: its keys against the source language's.
struct Coverage {
    size_t present = 0;   // source keys it has, with no error or warning on them
    size_t problems = 0;  // source keys it has, with an error or a warning on them
    size_t missing = 0;   // source keys it lacks (all of them for a file it cannot use)
    size_t extra = 0;     // keys it has that the source lacks
};

// The bars of every file of `report`, in its order, against the keys of
// report.files[source]; against all keys together when that file gives
// none (`fallback` says so).
std::vector<Coverage> CoverageOf(const Report& report, size_t source, bool& fallback);

struct PageOptions {
    size_t source = 0;  // index into report.files of the source language
    std::string date;   // as the header shows it
};

// The page's bytes: the same for the same report on every platform.
std::string ReportPage(const Report& report, const PageOptions& options);

// Text for HTML element content and quoted attribute values: markup
// characters as references, control characters and noncharacters (which
// HTML may not hold even as references) spelled out as \xHH or \uXXXX.
std::string HtmlText(const std::string& utf8);
// JSON text (UTF-8) that can stand inside a <script> element: "<", ">" and
// "&" and the characters HTML may not hold become \u escapes. Valid only for
// JSON, where such characters stand inside strings alone.
std::string ScriptJson(const std::string& json);
// A JSON string of `s`, already fit for a <script> element; lone surrogates
// stay as \uD800-style escapes, so the page can show them.
std::string JsonText(const std::u16string& s);
// "YYYY-MM-DD HH:MM UTC" of seconds since 1970.
std::string UtcDate(int64_t seconds);

// The page's style sheet and script, tools/report_page.css and
// tools/report_page.js as they stand, compiled in by the build.
extern const char kReportStyle[];
extern const char kReportScript[];

// `qxres report`'s command line (the arguments after "report").
int ReportMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err);
extern const char kReportUsage[];

}  // namespace qxtools
