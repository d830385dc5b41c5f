// The report's page: static HTML for what needs no script (the header, the
// bars), the check's JSON report and the grid's data as JSON, and the page's
// own style sheet and script. Every text from a file or the command line is
// escaped here; the script sets text only through textContent.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api/codes.h"
#include "tools/report.h"
#include "util/utf.h"

namespace qxtools {

namespace {

// Builds the report page as one string. ReportPage asks CoverageOf for the counts per language,
// writes the header and the bars as finished HTML, then the empty frames of the problems table and
// the grid, and last two JSON blocks and the script that reads them. Text takes one of two ways
// out: HtmlText for markup, or ScriptJson and AppendJsonText for JSON inside a script element.
// Much of the work relies on sorted keys, which let CoverageOf and AppendGridJson walk two lists
// side by side.
constexpr char kHex[] = "0123456789abcdef";

// Takes the four hex digits from the highest down and drops bits above the sixteenth, so larger
// code points must be split first.
void AppendHex4(std::string& out, char32_t unit) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 15];
}

// A JSON escape of one UTF-16 unit.
void AppendUnitEscape(std::string& out, char32_t unit) {
    out += "\\u";
    AppendHex4(out, unit);
}

// A JSON escape of a code point: a pair of escapes beyond the BMP.
void AppendCodeEscape(std::string& out, char32_t c) {
    if (c < 0x10000) return AppendUnitEscape(out, c);
    c -= 0x10000;
    AppendUnitEscape(out, 0xD800 + (c >> 10));
    AppendUnitEscape(out, 0xDC00 + (c & 0x3FF));
}

// Code points HTML's parser reports as errors wherever they stand, even as
// character references: controls other than the blanks, and noncharacters.
bool UnfitForHtml(char32_t c) {
    // A carriage return counts as unfit, since only tab, line feed and form feed are let through.
    // The last test ignores the lowest bit and everything above the low 16 bits, so it catches the
    // final two code points of every plane, such as U+FFFE and U+1FFFF.
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\f') || (c >= 0x7F && c <= 0x9F) ||
           (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Also what a <script> element cannot hold safely: what could end it or open
// a comment in it, and the line separators older script engines refuse.
bool UnfitForScript(char32_t c) {
    // Inside a script element character references are not decoded, so these characters need JSON
    // escapes and not the references that HtmlText writes.
    return c == u'<' || c == u'>' || c == u'&' || c == 0x2028 || c == 0x2029 || UnfitForHtml(c);
}

// The next code point of UTF-8 `s` at `i` (advanced past it); U+FFFD for an
// ill-formed sequence (the library's rule, util/utf.h), which is then skipped
// one byte at a time.
char32_t NextCodePoint(const std::string& s, size_t& i) {
    // The callers loop while `i` is below the size, so there is at least one byte to read here.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const size_t n =
        qx::Utf8SequenceLength(p, reinterpret_cast<const unsigned char*>(s.data()) + s.size());
    // Moving on by a single byte guarantees progress, so the callers' loops end on malformed input
    // too.
    if (n == 0) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. The bytes C3 A9 give 3, then 3 * 64 + 0x29, which is 0xE9.
    char32_t c = n == 1 ? p[0] : static_cast<char32_t>(p[0] & (0x7Fu >> n));
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (p[k] & 0x3F);
    i += n;
    return c;
}

std::string Thousands(size_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes wherever the digits still to come are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5. Testing `i` first keeps "123" from starting with a
        // comma.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string Plural(size_t n, const char* one, const char* many) {
    return Thousands(n) + " " + (n == 1 ? one : many);
}

// Tenths of a unit as SVG takes them ("12.5"); integers only, so that both
// builds print the same digits.
std::string Tenths(size_t tenths) {
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// The BCP 47 tag of a file's language, for the grid's lang attributes.
std::string LanguageTag(const FileReport& f) {
    // A target with no known language gets an empty tag.
    const qx::Language* l = LanguageOf(f.target);
    return l ? l->bcp47 : "";
}

// Decides which problems move a key from present to "with problems" in CoverageOf. Notes do not,
// and a problem without a key has no key to move.
bool Flags(const Problem& p) {
    return p.severity != Severity::kNote && !p.key.empty();
}

// The row of `key` in the sorted `keys`, or -1.
long RowOf(const std::vector<std::u16string>& keys, const std::u16string& key) {
    // Needs `keys` in the order of u16string's operator<, as lower_bound compares that way; in
    // another order, keys that are there could be missed.
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    return it != keys.end() && *it == key ? static_cast<long>(it - keys.begin()) : -1;
}

// Brings its own leading space and quotes, so calls can be chained inside a tag. Only the value is
// escaped; the name must be a plain literal.
std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + HtmlText(value) + "\"";
}

// The bars, drawn: one row per file, its segments as wide as their counts.
std::string Bars(const Report& report, const std::vector<Coverage>& bars, size_t total) {
    // Units of the 1000 wide viewBox: the track runs from 130 to 990, and each file takes a row 40
    // high. Nine files give a height of 370.
    constexpr size_t kRow = 40, kLeft = 130, kWidth = 860, kHeight = 14;
    const size_t height = kRow * report.files.size() + 10;
    std::string svg = "<svg class=\"bars\" viewBox=\"0 0 1000 " + std::to_string(height) +
                      "\" role=\"img\" aria-labelledby=\"coverage-title\">\n";
    for (size_t i = 0; i < report.files.size(); ++i) {
        const FileReport& f = report.files[i];
        // `bars` must run parallel to report.files, as CoverageOf returns it.
        const Coverage& c = bars[i];
        const size_t y = kRow * i + 6;
        // The exact counts go into data attributes, since the drawn widths are rounded.
        svg += "<g class=\"bar\"" + Attribute("data-language", f.target.language) +
               Attribute("data-file", f.target.name) + " data-present=\"" +
               std::to_string(c.present) + "\" data-problems=\"" + std::to_string(c.problems) +
               "\" data-missing=\"" + std::to_string(c.missing) + "\" data-extra=\"" +
               std::to_string(c.extra) + "\" data-total=\"" + std::to_string(total) + "\">\n";
        svg += "<text class=\"lang\" x=\"0\" y=\"" + std::to_string(y + 13) + "\">" +
               HtmlText(f.target.language.empty() ? "-" : f.target.language) + "</text>";
        svg += "<text class=\"file\" x=\"0\" y=\"" + std::to_string(y + 29) + "\">" +
               HtmlText(f.target.name) + "</text>\n";
        svg += "<rect class=\"track\" x=\"" + std::to_string(kLeft) + "\" y=\"" +
               std::to_string(y) + "\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
               std::to_string(kHeight) + "\"/>\n";
        // Each segment from the rounded end of the one before, so they meet.
        const struct {
            const char* name;
            size_t count;
            const char* label;
        } segments[] = {{"present", c.present, "present"},
                        {"problems", c.problems, "with problems"},
                        {"missing", c.missing, "missing"}};
        // Both run along the bar: `done` in keys, `from` in tenths of a unit.
        size_t done = 0, from = 0;
        for (const auto& s : segments) {
            done += s.count;
            // Rounding the running sum, and not each width, keeps the error from adding up. With
            // one key in each of three segments the ends are 2866, 5733 and 8600 tenths, so the
            // widths are 286.6, 286.7 and 286.7 and fill the 860 exactly. A total of 0 draws no
            // segment.
            const size_t to = total ? done * kWidth * 10 / total : 0;
            // Skips segments without width: empty ones, and those too small to reach the next
            // tenth, such as 1 key of 9000. Their counts still stand in the label.
            if (to > from)
                svg += std::string("<rect class=\"") + s.name + "\" x=\"" +
                       Tenths(kLeft * 10 + from) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                       Tenths(to - from) + "\" height=\"" + std::to_string(kHeight) + "\"><title>" +
                       HtmlText(Thousands(s.count) + " " + s.label) + "</title></rect>\n";
            from = to;
        }
        std::string label;
        // For such a file CoverageOf counts the whole measure as missing, so that number is the
        // total.
        if (!f.usable) {
            label = "not read (" + std::string(EncodingText(f.encoding)) + "): all " +
                    Thousands(c.missing) + " missing";
        } else {
            label = Thousands(c.present) + " present \xC2\xB7 " + Thousands(c.problems) +
                    " with problems \xC2\xB7 " + Thousands(c.missing) + " missing";
            if (c.extra) label += " \xC2\xB7 " + Thousands(c.extra) + " not in the source";
        }
        svg += "<text class=\"counts\" x=\"" + std::to_string(kLeft) + "\" y=\"" +
               std::to_string(y + 29) + "\">" + HtmlText(label) + "</text>\n</g>\n";
    }
    return svg + "</svg>\n";
}

// A JSON string of `s` (JsonText) at the end of `out`.
void AppendJsonText(std::string& out, const std::u16string& s) {
    // Room for the worst case, six bytes a unit (\uXXXX), then cut to size.
    const size_t start = out.size();
    // The two extra bytes are the quotes. No branch below writes more than six bytes for a unit:
    // plain BMP text takes at most three, and an unfit pair twelve for its two units. A new branch
    // has to keep to this, because `p` writes without a bounds check. Nothing may resize `out`
    // before the end either, or `p` would dangle.
    out.resize(start + 6 * s.size() + 2);
    char* p = &out[start];
    auto escape = [&p](char32_t unit) {
        *p++ = '\\';
        *p++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4) *p++ = kHex[(unit >> shift) & 15];
    };
    *p++ = '"';
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // ASCII is settled here in full, so the code further down sees only units from 0x80 up.
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\' && c != u'<' && c != u'>' && c != u'&' &&
                c != 0x7F) {
                *p++ = static_cast<char>(c);
            } else if (c == u'"' || c == u'\\') {
                *p++ = '\\';
                *p++ = static_cast<char>(c);
            } else if (c == u'\n' || c == u'\t' || c == u'\r') {
                *p++ = '\\';
                *p++ = c == u'\n' ? 'n' : c == u'\t' ? 't' : 'r';
            } else {
                // What is left are "<", ">", "&", DEL and the controls without a short form above.
                escape(c);
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate counts as half of a pair only when a low one follows; the length is
            // tested before the next unit is read.
            if (c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                const char32_t low = s[++i];
                // Joins the pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                // UnfitForHtml is enough here, because the characters UnfitForScript adds all lie
                // in the BMP.
                if (UnfitForHtml(c)) {
                    // `i` already stands on the low surrogate, so the high one is a step back.
                    escape(s[i - 1]);
                    escape(low);
                    continue;
                }
            } else {
                // UTF-8 has no form for a lone surrogate, so an escape is the only way to keep the
                // unit.
                escape(c);  // a lone surrogate: the page shows it
                continue;
            }
        } else if (UnfitForScript(c)) {
            escape(c);
            continue;
        }
        // Two, three or four bytes by size; the last byte has the same form in each case and is
        // written once, after the branches.
        if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    *p++ = '"';
    // Cuts off the unused part of the worst case room; `p` stands just past the closing quote.
    out.resize(static_cast<size_t>(p - out.data()));
}

// The grid's data: the keys, each file's cells (the value as GetResource gives
// it, null where the file lacks the key, the result code where GetResource
// gives no text), the lines they come from, and for each problem of the
// check's report, in its order, the cell it concerns.
void AppendGridJson(std::string& out, const Report& report, size_t source, bool fallback) {
    // This order fixes the row numbers: each file's cells and the problems' rows below refer to
    // positions in it.
    const std::vector<std::u16string>& keys = report.keys;
    out += "{\"source\":" + std::to_string(source) +
           ",\"fallback\":" + (fallback ? "true" : "false") + ",\n\"keys\":[";
    for (size_t r = 0; r < keys.size(); ++r) {
        if (r) out += ',';
        AppendJsonText(out, keys[r]);
    }
    out += "],\n\"files\":[";
    for (size_t i = 0; i < report.files.size(); ++i) {
        const FileReport& f = report.files[i];
        out += std::string(i ? "," : "") +
               "{\"language\":" + JsonText(qx::ToUtf16(f.target.language)) +
               ",\"tag\":" + JsonText(qx::ToUtf16(LanguageTag(f))) +
               ",\"file\":" + JsonText(qx::ToUtf16(f.target.name)) +
               ",\"usable\":" + (f.usable ? "true" : "false") +
               ",\"state\":" + JsonText(qx::ToUtf16(EncodingText(f.encoding))) +
               ",\"keys\":" + std::to_string(f.keys.size()) + "}";
    }
    // Each file's cells, then the lines they come from: f.keys is sorted
    // like keys, so one walk per file finds them.
    for (const bool values : {true, false}) {
        // Each pass first closes the array written before it: "files" for the values, "values" for
        // the lines.
        out += values ? "],\n\"values\":[" : "],\n\"lines\":[";
        for (size_t i = 0; i < report.files.size(); ++i) {
            const FileReport& f = report.files[i];
            out += i ? ",\n[" : "\n[";
            // Next key of this file not yet matched. It moves only on a match, so every key of the
            // file has to occur in `keys`, in the same order and once; a key absent there would
            // hold `j` back and turn the rest of the row into nulls.
            size_t j = 0;
            for (size_t r = 0; r < keys.size(); ++r) {
                if (r) out += ',';
                if (j < f.keys.size() && f.keys[j] == keys[r]) {
                    // `values` runs parallel to f.keys, so one index serves both. The kind of JSON
                    // value tells the cells apart: a string is text, a number a result code, null
                    // a key the file lacks.
                    const FileReport::HostValue& v = f.values[j++];
                    if (!values)
                        out += std::to_string(v.line);
                    else if (v.result == qx::kOk)
                        AppendJsonText(out, v.text);
                    else
                        out += std::to_string(v.result);
                } else {
                    // In the lines array 0 marks a key that the file lacks.
                    out += values ? "null" : "0";
                }
            }
            out += ']';
        }
    }
    out += "],\n\"cells\":[";
    // A file may have no problems, so the file index cannot tell whether a comma is due.
    bool any = false;
    for (size_t i = 0; i < report.files.size(); ++i)
        for (const Problem& p : report.files[i].problems) {
            // Each entry is a file index and a row, with -1 where the problem names no key or one
            // not in `keys`. Nothing in it names the problem, so only its position ties it to one;
            // the loops must keep their order.
            out += std::string(any ? "," : "") + "[" + std::to_string(i) + "," +
                   std::to_string(p.key.empty() ? -1 : RowOf(keys, p.key)) + "]";
            any = true;
        }
    out += "]}";
}

}  // namespace

std::string HtmlText(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        // Remembers where the sequence starts, since NextCodePoint moves `i` past it.
        const size_t at = i;
        const char32_t c = NextCodePoint(utf8, i);
        switch (c) {
            case u'&':
                out += "&amp;";
                break;
            case u'<':
                out += "&lt;";
                break;
            case u'>':
                out += "&gt;";
                break;
            case u'"':
                out += "&quot;";
                break;
            case u'\'':
                out += "&#39;";
                break;
            default:
                if (c == 0xFFFD) {
                    // A genuine U+FFFD and an ill-formed byte both come out as these three bytes,
                    // so broken input still gives valid UTF-8.
                    out += "\xEF\xBF\xBD";  // also for an ill-formed sequence
                } else if (!UnfitForHtml(c)) {
                    out.append(utf8, at, i - at);  // well-formed: its own bytes
                } else if (c < 0x100) {
                    // Written as visible text and not as a reference: byte 07 shows as a
                    // backslash, an x and 07.
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else if (c < 0x10000) {
                    out += "\\u";
                    AppendHex4(out, c);
                } else {
                    char spelled[16];
                    std::snprintf(spelled, sizeof spelled, "\\u{%x}", static_cast<unsigned>(c));
                    out += spelled;
                }
        }
    }
    return out;
}

std::string ScriptJson(const std::string& json) {
    std::string out;
    out.reserve(json.size() + json.size() / 16);
    for (size_t i = 0; i < json.size();) {
        const unsigned char b = static_cast<unsigned char>(json[i]);
        // Copies plain ASCII byte by byte, JSON's own punctuation and line breaks included; only
        // the rest needs decoding.
        if (b < 0x80 && b != '<' && b != '>' && b != '&') {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const size_t at = i;
        const char32_t c = NextCodePoint(json, i);
        if (UnfitForScript(c))
            AppendCodeEscape(out, c);
        else
            out.append(json, at, i - at);
    }
    return out;
}

std::string JsonText(const std::u16string& s) {
    std::string out;
    AppendJsonText(out, s);
    return out;
}

std::string UtcDate(int64_t seconds) {
    int64_t days = seconds / 86400, rest = seconds % 86400;
    // Division rounds toward zero, so times before 1970 are moved to the day they fall in: -1
    // becomes day -1 with 86399 seconds, which is 1969-12-31 23:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to the civil date, in 400-year eras of 146097 days.
    days += 719468;
    // After the shift by 719468 the count starts at 1 March of year 0. Years that start in March
    // have their leap day last, so it never displaces a later month. The adjustment for negative
    // days makes the division round down.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    // Day of the era, 0 to 146096. For 2000-02-29, day 11016 since 1970, the shifted count is
    // 730484, which gives era 4 and day 146096.
    const int64_t doe = days - era * 146097;
    // Takes out the leap days before dividing by 365; the example gives 145999 / 365, so year 399
    // of the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Day of the year counted from 1 March, 0 to 365; the example gives 146096 - 145731 = 365.
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on have 153 days, a pattern that repeats from August. Month 0 is
    // March, and day 365 falls in month 11, February.
    const int64_t mp = (5 * doy + 2) / 153;
    // Subtracts the days before that month: 365 - 337 + 1 = 29.
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began in March, so they belong to the next civil
    // year: 399 + 1600 + 1 = 2000.
    const int64_t year = yoe + era * 400 + (month <= 2);
    auto two = [](int64_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    return std::to_string(year) + "-" + two(month) + "-" + two(day) + " " + two(rest / 3600) + ":" +
           two(rest % 3600 / 60) + " UTC";
}

std::vector<Coverage> CoverageOf(const Report& report, size_t source, bool& fallback) {
    const FileReport* src = source < report.files.size() ? &report.files[source] : nullptr;
    // A false `fallback` therefore means that `src` is set, usable and has keys; the next line and
    // ReportPage depend on this before they follow the pointer.
    fallback = !src || !src->usable || src->keys.empty();
    const std::vector<std::u16string>& measure = fallback ? report.keys : src->keys;
    std::vector<Coverage> bars;
    for (const FileReport& f : report.files) {
        Coverage c;
        if (!f.usable) {
            // The other counts stay 0, so the bar shows the full measure as missing.
            c.missing = measure.size();
            bars.push_back(c);
            continue;
        }
        std::vector<std::u16string> flagged;
        for (const Problem& p : f.problems)
            if (Flags(p)) flagged.push_back(p.key);
        // binary_search below needs the order. A key with several problems appears more than once,
        // which does no harm, as only its presence is asked.
        std::sort(flagged.begin(), flagged.end());
        size_t a = 0, b = 0;
        // Merges two sorted lists. With a measure of A, B, D and a file of B, C, D, A is missing,
        // C is extra, and B and D are present or with problems. Each key of the measure adds to
        // exactly one of missing, present and problems, so the three sum to the measure's size and
        // Bars can fill the track.
        while (a < measure.size() || b < f.keys.size()) {
            // The end of a list is tested before its element is read, here and in the next branch.
            if (b == f.keys.size() || (a < measure.size() && measure[a] < f.keys[b])) {
                ++c.missing;
                ++a;
            } else if (a == measure.size() || f.keys[b] < measure[a]) {
                ++c.extra;
                ++b;
            } else {
                // Picks the counter by whether the key is flagged, then increments it.
                ++(std::binary_search(flagged.begin(), flagged.end(), f.keys[b]) ? c.problems
                                                                                 : c.present);
                ++a;
                ++b;
            }
        }
        bars.push_back(c);
    }
    return bars;
}

std::string ReportPage(const Report& report, const PageOptions& options) {
    bool fallback = false;
    // Has to come first: it sets `fallback`, which decides below whether `src` may be followed.
    const std::vector<Coverage> bars = CoverageOf(report, options.source, fallback);
    const FileReport* src =
        options.source < report.files.size() ? &report.files[options.source] : nullptr;
    const size_t total = fallback ? report.keys.size() : src->keys.size();
    // Taken as strict whatever the options, to match the command named in the header.
    const int strict = ExitStatus(report, true);
    // The folder's text is empty when files were checked one by one.
    const std::string folder = report.folder.empty() ? "(files)" : report.folder;

    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        // Nothing may be fetched, whatever a value might hold.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n"
        "<meta name=\"generator\" content=\"qxres report\">\n<title>qxres report: " +
        HtmlText(folder) + "</title>\n<style>\n" + kReportStyle + "</style>\n</head>\n<body>\n";

    page += "<header class=\"top\">\n<h1>qxres report</h1>\n<dl class=\"facts\">\n";
    page += "<div><dt>Folder</dt><dd id=\"folder\">" + HtmlText(folder) + "</dd></div>\n";
    page += "<div><dt>Written</dt><dd id=\"date\">" + HtmlText(options.date) + "</dd></div>\n";
    // An index out of range leaves `src` null, and the field shows a dash.
    page += "<div><dt>Source language</dt><dd id=\"source\">" +
            HtmlText(src ? src->target.language + " (" + src->target.name + ", " +
                               Plural(src->keys.size(), "key", "keys") + ")"
                         : "-") +
            "</dd></div>\n";
    page += "<div><dt>Keys</dt><dd id=\"keys\">" +
            HtmlText(Thousands(report.all_keys) + " in " +
                     Plural(report.files.size(), "file", "files")) +
            "</dd></div>\n</dl>\n";
    page += "<ul class=\"counts\">\n";
    const struct {
        const char* id;
        size_t count;
        const char* one;
        const char* many;
    } counts[] = {{"errors", report.errors, "error", "errors"},
                  {"warnings", report.warnings, "warning", "warnings"},
                  {"notes", report.notes, "note", "notes"}};
    // A count of zero gets the extra class "none", so the style sheet can tell it apart.
    for (const auto& c : counts)
        page += std::string("<li class=\"count ") + c.id + (c.count ? "" : " none") +
                "\"><strong data-count=\"" + c.id + "\">" + Thousands(c.count) + "</strong> " +
                (c.count == 1 ? c.one : c.many) + "</li>\n";
    page += "<li class=\"count status s" + std::to_string(strict) +
            "\"><code>qxres check --strict</code> exits with <strong data-count=\"strict\">" +
            std::to_string(strict) + "</strong> " +
            (strict == 2   ? "(errors)"
             : strict == 1 ? "(warnings)"
                           : "(clean)") +
            "</li>\n</ul>\n</header>\n<main>\n";

    // Uses the same choice of measure as CoverageOf, so the heading, the total and the bars agree.
    page += "<section id=\"coverage\">\n<h2 id=\"coverage-title\">Coverage against " +
            HtmlText(fallback ? "all keys together" : src->target.language) + " (" +
            Plural(total, "key", "keys") + ")</h2>\n";
    if (fallback)
        page += "<p class=\"notice\">The source language's file " +
                HtmlText(src ? src->target.name : "") +
                " gives no keys, so every language is measured against the keys of all "
                "files together.</p>\n";
    page +=
        "<ul class=\"legend\"><li class=\"present\">present</li><li class=\"problems\">with "
        "an error or a warning</li><li class=\"missing\">missing</li></ul>\n" +
        Bars(report, bars, total) + "</section>\n";

    // The lists and the table body are left empty here; the script fills them from the JSON
    // blocks.
    page +=
        "<section id=\"problems\">\n<h2>Problems</h2>\n<div class=\"controls\">\n"
        "<label>Severity <select id=\"p-severity\"></select></label>\n"
        "<label>Kind <select id=\"p-kind\"></select></label>\n"
        "<label>Language <select id=\"p-language\"></select></label>\n"
        "<span id=\"p-count\" class=\"tally\"></span>\n</div>\n"
        "<table id=\"p-table\">\n<thead><tr>"
        "<th data-sort=\"severity\"><button type=\"button\">Severity</button></th>"
        "<th data-sort=\"language\"><button type=\"button\">Language</button></th>"
        "<th data-sort=\"where\"><button type=\"button\">Where</button></th>"
        "<th data-sort=\"kind\"><button type=\"button\">Kind</button></th>"
        "<th data-sort=\"key\"><button type=\"button\">Key</button></th>"
        "<th data-sort=\"message\"><button type=\"button\">What a host sees</button></th>"
        "</tr></thead>\n<tbody id=\"p-body\"></tbody>\n</table>\n"
        "<div class=\"pager\"><button type=\"button\" id=\"p-prev\">Previous</button> "
        "<span id=\"p-page\"></span> <button type=\"button\" id=\"p-next\">Next</button></div>\n"
        "</section>\n";

    page +=
        "<section id=\"grid\">\n<h2>Strings: every key in every language, as GetResource "
        "gives it</h2>\n<div class=\"controls\">\n"
        "<label>Filter <input type=\"search\" id=\"g-filter\" placeholder=\"key or text\" "
        "autocomplete=\"off\" spellcheck=\"false\"></label>\n"
        "<label><input type=\"checkbox\" id=\"g-missing\"> missing only</label>\n"
        "<label><input type=\"checkbox\" id=\"g-problems\"> problems only</label>\n"
        "<label>in <select id=\"g-language\"></select></label>\n"
        "<span id=\"g-count\" class=\"tally\"></span>\n</div>\n"
        "<div id=\"g-detail\" class=\"detail\" hidden></div>\n"
        "<div id=\"g-viewport\" class=\"viewport\" tabindex=\"0\">\n"
        "<div id=\"g-head\" class=\"row head\"></div>\n<div id=\"g-body\" class=\"body\"></div>\n"
        "</div>\n</section>\n</main>\n"
        "<noscript><p class=\"notice\">The problems table and the grid are drawn by the "
        "page's script; the counts and bars above are complete without it.</p></noscript>\n";

    std::string json = FormatJson(report, OutputOptions{});
    // The page adds its own line break after the block, so a closing one is dropped.
    if (!json.empty() && json.back() == '\n') json.pop_back();
    json = ScriptJson(json);
    // The grid's data is most of the page: room for all of it at once.
    size_t units = 0;
    // Only an estimate, counted in UTF-16 units with a little extra for punctuation and line
    // numbers. At three bytes a unit plus 64 KiB it should avoid repeated copying; a wrong guess
    // costs a reallocation and nothing else.
    for (const FileReport& f : report.files)
        for (const FileReport::HostValue& v : f.values) units += v.text.size() + 8;
    for (const std::u16string& k : report.keys) units += k.size() + 4 * report.files.size() + 4;
    page.reserve(page.size() + json.size() + 3 * units + (1 << 16));
    // Typed as JSON, so browsers keep the block as data and do not run it.
    page += "<script type=\"application/json\" id=\"qxres-check\">\n" + json +
            "\n</script>\n<script type=\"application/json\" id=\"qxres-grid\">\n";
    // Both data blocks must stand before the script: an inline script runs as soon as it is parsed
    // and finds only the elements above it.
    AppendGridJson(page, report, options.source, fallback);
    page += "\n</script>\n<script>\n";
    // Goes in unescaped, like the style sheet, so it must not contain a closing script tag.
    page += kReportScript;
    page += "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace qxtools
