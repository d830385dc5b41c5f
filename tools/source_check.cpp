// Each translation against its source: one merge of two sorted key lists per
// language and a hash map per language for the consistency check, so a
// folder's time grows with its size.
#include "tools/source_check.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "tools/check.h"
#include "tools/display.h"

namespace qxtools {

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// printf's conversions, the wide forms Windows' runtime adds (%S %C)
// included; %n is FormatMessage's line break here, as UI texts use it.
bool IsConversion(char16_t c) {
    // The 19 passed to find is the number of letters here, without the terminator, so a letter
    // added to the string needs that count raised too.
    static const char16_t kConversions[] = u"diouxXeEfFgGaAcCsSp";
    return c && std::char_traits<char16_t>::find(kConversions, 19, c) != nullptr;
}

// The length of a printf conversion after its "%" (or after "N$") at `at`:
// flags, width, precision, length, conversion; 0 when there is none.
size_t PrintfConversionLength(const std::u16string& s, size_t at) {
    // `at` may equal s.size() but not exceed it, because compare below throws on a position past
    // the end; every step here stops at the end, so that holds. For "5.2f" the digits, the point
    // and "2" move i to 3, "f" is a conversion, and the result is 4.
    size_t i = at;
    auto has = [&](size_t k) { return k < s.size(); };
    // A blank flag is left out: "100% sure" is text far more often than "% s".
    while (has(i) &&
           (s[i] == u'-' || s[i] == u'+' || s[i] == u'#' || s[i] == u'0' || s[i] == u'\''))
        ++i;
    // "*" stands in place of digits, so a width is either one star or a run of digits, not both;
    // the precision below follows the same rule.
    if (has(i) && s[i] == u'*')
        ++i;
    else
        while (has(i) && IsDigit(s[i])) ++i;
    if (has(i) && s[i] == u'.') {
        ++i;
        if (has(i) && s[i] == u'*')
            ++i;
        else
            while (has(i) && IsDigit(s[i])) ++i;
    }
    static const char16_t* const kLengths[] = {u"I64", u"I32", u"hh", u"ll", u"h", u"l", u"L",
                                               u"q",   u"j",   u"z",  u"t",  u"I", u"w"};
    // A length prefix counts only when a conversion follows it, so "h" does not match in "hhd" and
    // the order of the list does not matter. At most one prefix is taken.
    for (const char16_t* l : kLengths) {
        const size_t n = std::char_traits<char16_t>::length(l);
        if (s.compare(i, n, l) == 0 && has(i + n) && IsConversion(s[i + n])) {
            i += n;
            break;
        }
    }
    return has(i) && IsConversion(s[i]) ? i + 1 - at : 0;
}

size_t Digits(const std::u16string& s, size_t at) {
    size_t n = 0;
    while (at + n < s.size() && IsDigit(s[at + n])) ++n;
    return n;
}

// The n characters from `at` must be digits, as counted by Digits beforehand; nothing is checked
// here. With n at 0 the result is 0.
size_t Number(const std::u16string& s, size_t at, size_t n) {
    size_t v = 0;
    for (size_t k = 0; k < n; ++k) v = v * 10 + static_cast<size_t>(s[at + k] - u'0');
    return v;
}

// Reads what starts at the "%" at s[i], adds at most one placeholder and leaves i behind what it
// used, always at least one character further, which FindPlaceholders needs to come to an end. The
// order of the attempts decides ambiguous texts: "%5d" is a printf conversion because that is
// tried before the plain insert, while in "%1 of %2" no conversion follows the digits and both are
// inserts.
void Percent(const std::u16string& s, size_t& i, size_t& sequence, std::vector<Placeholder>& out) {
    const size_t at = i;
    if (at + 1 < s.size() && s[at + 1] == u'%') {
        i += 2;
        return;
    }
    const size_t digits = Digits(s, at + 1);
    const size_t after = at + 1 + digits;
    // %1$s: a printf conversion of argument 1.
    if (digits && after < s.size() && s[after] == u'$') {
        // When no conversion follows the "$", nothing has been consumed and the text goes on to
        // the attempts below, where "%1$" can still become the insert %1.
        if (const size_t n = PrintfConversionLength(s, after + 1)) {
            out.push_back({Placeholder::kPrintf, Number(s, at + 1, digits),
                           s.substr(at, after + 1 + n - at), s.substr(after + 1, n)});
            i = after + 1 + n;
            return;
        }
    }
    // FormatMessage's inserts take one or two digits, %1 to %99.
    const size_t insert = std::min<size_t>(digits, 2);
    const bool numbered = insert && s[at + 1] != u'0';
    // The form with a format needs all its digits within the insert, so three digits before the
    // "!" rule it out. The format must also be closed and not empty; otherwise "%1!" falls through
    // and is read as %1 with a "!" after it.
    if (numbered && insert == digits && after < s.size() && s[after] == u'!') {
        const size_t close = s.find(u'!', after + 1);
        if (close != std::u16string::npos && close > after + 1) {
            std::u16string conversion = s.substr(after, close + 1 - after);
            // Emptied so that "%1!s!" and "%1" have equal conversions and a translation may use
            // either. Other formats keep their exclamation marks, as in "!d!".
            if (conversion == u"!s!") conversion.clear();  // the default
            out.push_back({Placeholder::kInsert, Number(s, at + 1, digits),
                           s.substr(at, close + 1 - at), conversion});
            i = close + 1;
            return;
        }
    }
    if (const size_t n = PrintfConversionLength(s, at + 1)) {
        // Only conversions without a number advance the sequence. "%s %d" gives arguments 1 and 2,
        // the same as "%1$s %2$d", so the two spellings can be matched.
        out.push_back({Placeholder::kPrintf, ++sequence, s.substr(at, n + 1), s.substr(at + 1, n)});
        i = at + 1 + n;
        return;
    }
    if (numbered) {
        out.push_back(
            {Placeholder::kInsert, Number(s, at + 1, insert), s.substr(at, insert + 1), u""});
        i = at + 1 + insert;
        return;
    }
    if (at + 1 < s.size() && s[at + 1] == u'n') {
        out.push_back({Placeholder::kLineBreak, 0, u"%n", u""});
        i = at + 2;
        return;
    }
    // Reached by a "%" at the end of the text or before something unusable, as in "100% sure".
    // Only the sign itself is consumed, so what follows is scanned as usual.
    out.push_back({Placeholder::kStray, 0, u"%", u""});
    ++i;
}

// Takes "{", digits, an optional part starting with "," or ":", and "}". "{1:N2}" gives argument 1
// and conversion ":N2". The number is kept as written, so "{0}" has argument 0.
void Brace(const std::u16string& s, size_t& i, std::vector<Placeholder>& out) {
    const size_t at = i;
    if (at + 1 < s.size() && s[at + 1] == u'{') {
        i += 2;
        return;
    }
    // Moving past the "{" first lets each early return below treat it as plain text, with the scan
    // going on right behind it.
    ++i;
    const size_t digits = Digits(s, at + 1);
    if (!digits) return;
    const size_t close = s.find(u'}', at + 1 + digits);
    if (close == std::u16string::npos) return;
    const size_t after = at + 1 + digits;
    if (close != after && s[after] != u',' && s[after] != u':') return;
    // Another "{" before the closing brace means this one is not a simple placeholder; the scan
    // then reaches the inner one by itself. Without such a brace find returns npos, which is
    // larger than any position, so the test fails as wanted.
    if (s.find(u'{', after) < close) return;
    out.push_back({Placeholder::kBrace, Number(s, at + 1, digits), s.substr(at, close + 1 - at),
                   s.substr(after, close - after)});
    i = close + 1;
}

std::string Q(const std::u16string& s) {
    return Visible(s, 40);
}

// The no-break space (U+00A0) and the ideographic space (U+3000) count too. Both the comparison of
// ends and the search for accelerators rely on this set.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x00A0 || c == 0x3000;
}

// Letters of any script, roughly as Unicode's general category L: enough to
// tell "Cancel" or "取消" from "100 %", "--" or "%s".
bool IsLetter(char16_t c) {
    // Setting bit 0x20 folds capitals onto small letters, so one range covers both cases.
    if (c < 0x80) return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c == 0xD7 || c == 0xF7) return false;
    if (c < 0x2000) return !(c >= 0x0300 && c <= 0x036F);  // combining marks are no letters
    if (c < 0x2C00) return false;                          // punctuation, symbols, arrows
    if (c >= 0x3000 && c <= 0x303F) return false;          // CJK punctuation
    if (c >= 0xFF00 && c <= 0xFF65)                        // full-width forms: only the letters
        return (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
    if (c >= 0xFE30 && c <= 0xFE6F) return false;  // CJK compatibility and small forms
    if (c >= 0xE000 && c <= 0xF8FF) return false;  // private use
    // The test sees single UTF-16 units, and surrogates pass it: a character outside the Basic
    // Multilingual Plane counts as a letter.
    return c < 0xFFF0;
}

bool HasLetter(const std::u16string& s) {
    return std::any_of(s.begin(), s.end(), IsLetter);
}

// Takes whole code points, so a surrogate pair has to be joined before the call, as DisplayColumns
// does. The full-width range stops at U+FF60, because the half-width katakana after it take one
// column.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A CJK translation gives its accelerator as "(&F)" at the end; the ends
// are compared without it.
std::u16string WithoutCjkAccelerator(const std::u16string& s) {
    size_t end = s.size();
    while (end && IsBlank(s[end - 1])) --end;
    // The length test comes first, since it keeps the indexes from running below zero. "打开...(&O)"
    // becomes "打开...", whose end can then be compared with that of "Open...". Trailing blanks are
    // put back so that they are still compared.
    if (end >= 4 && s[end - 1] == u')' && s[end - 3] == u'&' && s[end - 4] == u'(' &&
        !IsBlank(s[end - 2]))
        return s.substr(0, end - 4) + s.substr(end);
    return s;
}

// The terminal punctuation a translation must keep, its full-width CJK form
// taken as the same; empty for none.
std::u16string Terminal(const std::u16string& s, size_t end) {
    // `end` is the length of the text without its trailing blanks, so that "Name: " is still seen
    // to end with a colon.
    auto ends = [&](const char16_t* tail) {
        const size_t n = std::char_traits<char16_t>::length(tail);
        return end >= n && s.compare(end - n, n, tail) == 0;
    };
    // The ellipsis has to be tested before the single characters, or "..." would be taken for a
    // full stop. The one-character form returns the same three dots, so the two spellings agree.
    if (ends(u"...") || ends(u"\u2026")) return u"...";
    if (!end) return u"";
    switch (s[end - 1]) {
        case u':':
        case 0xFF1A:
            return u":";
        case u'?':
        case 0xFF1F:
            return u"?";
        case u'!':
        case 0xFF01:
            return u"!";
        case u'.':
        case 0x3002:
        case 0xFF0E:
            return u".";
        default:
            return u"";
    }
}

// What differs at the ends, in words; empty when nothing does.
std::string EndsDiffer(const std::u16string& source, const std::u16string& translation) {
    const std::u16string s = WithoutCjkAccelerator(source), t = WithoutCjkAccelerator(translation);
    auto lead = [](const std::u16string& v) {
        size_t n = 0;
        while (n < v.size() && IsBlank(v[n])) ++n;
        return v.substr(0, n);
    };
    auto trail = [](const std::u16string& v) {
        size_t n = v.size();
        while (n && IsBlank(v[n - 1])) --n;
        return v.substr(n);
    };
    std::vector<std::string> parts;
    const std::u16string sl = lead(s), tl = lead(t);
    // This also covers an empty text. Past this point each text has a character that is no blank,
    // so its leading and trailing blanks cannot overlap.
    if (sl.size() == s.size() || tl.size() == t.size()) return "";  // blanks only: nothing to say
    const std::u16string st = trail(s), tt = trail(t);
    if (sl != tl)
        parts.push_back(tl.empty()   ? "no blank at the start where the source has " + Q(sl)
                        : sl.empty() ? "begins with " + Q(tl) + " where the source does not"
                                     : "begins with " + Q(tl) + " where the source has " + Q(sl));
    if (st != tt)
        parts.push_back(tt.empty()   ? "no blank at the end where the source has " + Q(st)
                        : st.empty() ? "ends with " + Q(tt) + " where the source does not"
                                     : "ends with " + Q(tt) + " where the source has " + Q(st));
    // The blanks were compared on their own above, so they are cut off here: "Name: " against
    // "Nom:" reports the missing blank but no difference in punctuation.
    const std::u16string sp = Terminal(s, s.size() - st.size());
    const std::u16string tp = Terminal(t, t.size() - tt.size());
    if (sp != tp)
        parts.push_back(tp.empty()   ? "no " + Q(sp) + " at the end, which the source has"
                        : sp.empty() ? "ends with " + Q(tp) + ", which the source does not"
                                     : "ends with " + Q(tp) + " where the source has " + Q(sp));
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
}

size_t LineBreaks(const std::u16string& s) {
    return static_cast<size_t>(std::count(s.begin(), s.end(), u'\n'));
}

// The text a translation is compared as: GetResource's value without the
// line break that ends its line, as export gives it to translators.
std::u16string Compared(const FileReport::HostValue& v) {
    std::u16string t = v.value;
    // Only one line break is removed. A value ending in two keeps the first, which LineBreaks then
    // counts.
    if (!t.empty() && t.back() == u'\n') t.pop_back();
    return t;
}

std::string Ratio(double r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", r);
    return buf;
}

struct Pair {
    size_t source;       // index into the source file's keys
    size_t translation;  // index into the translation's keys
};

// What every translation is measured against, worked out once per source key.
struct SourceText {
    std::u16string text;
    bool marked;  // holds "%" or "{": placeholders to compare
    std::vector<std::u16string> accelerators;
    size_t breaks;
    size_t columns;
    bool letters;
    size_t points;
};

// A cheap filter before the full scan: FindPlaceholders reacts to no other characters, so a text
// without them has no placeholders.
bool Marked(const std::u16string& s) {
    return s.find_first_of(u"%{") != std::u16string::npos;
}

std::vector<SourceText> SourceTexts(const FileReport& src) {
    std::vector<SourceText> out;
    out.reserve(src.values.size());
    for (const FileReport::HostValue& v : src.values) {
        std::u16string t = Compared(v);
        const bool marked = Marked(t);
        std::vector<std::u16string> accelerators = Accelerators(t);
        const size_t breaks = LineBreaks(t), columns = DisplayColumns(t), points = CodePoints(t);
        const bool letters = HasLetter(t);
        // The other members are worked out into locals beforehand because `t` is moved from here.
        out.push_back(
            {std::move(t), marked, std::move(accelerators), breaks, columns, letters, points});
    }
    return out;
}

// Works in two passes over the keys both files have: the first holds each translation against its
// source text, the second holds translations of one source text against each other. It writes only
// to `f`, which is what lets CompareWithSource run several calls at once.
void CompareOne(const FileReport& src, const std::vector<SourceText>& sources, FileReport& f,
                double max_ratio) {
    const std::string& lang = src.target.language;
    // Both key lists are sorted: one merge pairs them.
    std::vector<Pair> pairs;
    // The smaller key is skipped, so a key found in one file only forms no pair and is not
    // reported here. With source keys A, C and translation keys B, C, the only pair is (1, 1).
    // Unsorted keys would make it miss pairs.
    for (size_t a = 0, b = 0; a < src.keys.size() && b < f.keys.size();) {
        if (src.keys[a] < f.keys[b])
            ++a;
        else if (f.keys[b] < src.keys[a])
            ++b;
        else
            pairs.push_back({a++, b++});
    }
    auto add = [&](const Pair& p, Severity s, const char* kind, std::string message) {
        f.problems.push_back(
            {f.values[p.translation].line, s, kind, f.keys[p.translation], std::move(message)});
    };
    // Kept after the first loop because the second pass compares these texts. The vector has its
    // full size from the start, so references into it stay valid.
    std::vector<std::u16string> texts(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
        const Pair& p = pairs[k];
        const SourceText& st = sources[p.source];
        const std::u16string& source = st.text;
        const std::u16string& text = texts[k] = Compared(f.values[p.translation]);
        // A copy is legitimate for the product name, for texts without letters and for up to three
        // code points: "OK" passes, "Cancel" is noted. Two empty texts end here as well.
        if (text == source) {
            // A copy differs in nothing but being one.
            if (f.keys[p.translation] != u"PRODUCT_NAME" && st.letters && st.points > 3)
                add(p, Severity::kNote, "untranslated-copy",
                    "the same text as the " + lang + " source, " + Q(source) +
                        ": a host shows it untranslated");
            continue;
        }
        if (text.empty()) {
            // Not translated yet: nothing else to compare (gettext's tools
            // pass over an empty translation too).
            add(p, Severity::kNote, "untranslated-copy",
                "empty, where the " + lang + " source has " + Q(source) +
                    ": a host shows nothing (not translated yet?)");
            continue;
        }
        auto said = [&] { return " (" + lang + ": " + Q(source) + ")"; };

        // Both sides are tested, since a translation can add a placeholder to a source that has
        // none.
        if (st.marked || Marked(text)) {
            const std::string placeholders = PlaceholderDifferences(source, text);
            if (!placeholders.empty())
                add(p, Severity::kError, "placeholders-differ",
                    placeholders + said() +
                        ": a host that formats this text with the source's arguments prints "
                        "garbage or crashes");
        }

        const std::vector<std::u16string>& sa = st.accelerators;
        const std::vector<std::u16string> ta = Accelerators(text);
        // Tested first, so several accelerators give one warning whatever the source has. Which
        // character serves as accelerator is not compared: "&File" and "&Datei" agree.
        if (ta.size() > 1) {
            std::string all;
            for (const std::u16string& a : ta) all += (all.empty() ? "" : ", ") + Q(a);
            add(p, Severity::kWarning, "accelerator-differs",
                std::to_string(ta.size()) + " accelerators (" + all +
                    ") where a menu item takes one" + said());
        } else if (ta.empty() && !sa.empty()) {
            add(p, Severity::kWarning, "accelerator-differs",
                "no accelerator where the source has " + Q(sa[0]) + said() +
                    ": the menu item has no key of its own");
        } else if (!ta.empty() && sa.empty()) {
            add(p, Severity::kWarning, "accelerator-differs",
                "an accelerator " + Q(ta[0]) + " the source does not have" + said() +
                    ": the menu shows the \"&\" as a key, not as text");
        }

        const size_t sb = st.breaks, tb = LineBreaks(text);
        if (sb != tb)
            add(p, Severity::kWarning, "line-breaks-differ",
                Plural(tb, "line break", "line breaks") + " where the source has " +
                    std::to_string(sb) + said() + ": the host lays the text out on " +
                    Plural(tb + 1, "line", "lines") + ", not " + std::to_string(sb + 1));

        const std::string ends = EndsDiffer(source, text);
        if (!ends.empty()) add(p, Severity::kNote, "ends-differ", ends + said());

        const size_t sc = st.columns, tc = DisplayColumns(text);
        // A source of no columns is skipped, which also keeps the division below from dividing by
        // zero. The limit itself is still allowed: at a ratio of 2 and a source of 4 columns, 8
        // columns pass and 9 are noted.
        if (sc && static_cast<double>(tc) > max_ratio * static_cast<double>(sc))
            add(p, Severity::kNote, "much-longer",
                std::to_string(tc) + " columns, " +
                    Ratio(static_cast<double>(tc) / static_cast<double>(sc)) +
                    " times the source's " + std::to_string(sc) + said() +
                    ": it may not fit where the source does");
    }

    // One source text under several keys: the translation most of them have
    // is the one the others are measured against (the first, on a tie).
    struct Group {
        // translation -> its keys and the first of them
        std::unordered_map<std::u16string, std::pair<size_t, size_t>> counts;
        size_t best = 0;  // the first pair with the translation that leads
        size_t best_count = 0;
    };
    std::unordered_map<std::u16string, Group> groups;
    // Pointers into the map stay valid while it grows, because an unordered_map does not move its
    // elements on a rehash. A pair whose source text is empty keeps a null pointer and is passed
    // over later.
    std::vector<Group*> group_of(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
        const std::u16string& source = sources[pairs[k].source].text;
        if (source.empty()) continue;
        Group& g = groups[source];
        group_of[k] = &g;
        // try_emplace stores (0, k) only for a translation not seen before in this group, so
        // `first` stays at its earliest pair while `n` counts on. Copies and empty translations
        // are counted like any other text.
        auto& [n, first] = g.counts.try_emplace(texts[k], 0, k).first->second;
        // Only a strictly higher count takes the lead, so among equals the one that got there
        // first keeps it: for A, B, B, A both reach 2, but B does so first and leads.
        if (++n > g.best_count) {
            g.best_count = n;
            g.best = first;
        }
    }
    // A loop of its own, because the leader of a group is known only after all its pairs are
    // counted.
    for (size_t k = 0; k < pairs.size(); ++k) {
        const Group* g = group_of[k];
        if (!g || g->counts.size() < 2 || texts[k] == texts[g->best]) continue;
        const Pair& b = pairs[g->best];
        // The message names one key of the leading translation, so that one is subtracted: with A,
        // A, A, B the note on B names the first A and speaks of 2 more.
        const size_t others = g->best_count - 1;  // more keys with the leading translation
        add(pairs[k], Severity::kNote, "inconsistent-translation",
            "the " + lang + " text " + Q(sources[pairs[k].source].text) + " is translated " +
                Q(texts[k]) + " here and " + Q(texts[g->best]) + " under " +
                Q(f.keys[b.translation]) + " (line " +
                std::to_string(f.values[b.translation].line) + ")" +
                (others ? " and " + Plural(others, "more key", "more keys") : std::string()));
    }
    // The second pass adds its notes after those of the first, so they are sorted into place by
    // line. A stable sort keeps the problems of one line in the order they were found.
    std::stable_sort(f.problems.begin(), f.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
}

}  // namespace

std::vector<Placeholder> FindPlaceholders(const std::u16string& text) {
    std::vector<Placeholder> out;
    // Lives across the calls to Percent, so it counts the unnumbered conversions of the whole
    // text: in "%d {0} %s" they get 1 and 2.
    size_t sequence = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == u'%')
            Percent(text, i, sequence, out);
        else if (text[i] == u'{')
            Brace(text, i, out);
        else
            ++i;
    }
    return out;
}

bool HasPrintfPlaceholders(const std::u16string& text) {
    const std::vector<Placeholder> all = FindPlaceholders(text);
    return std::any_of(all.begin(), all.end(),
                       [](const Placeholder& p) { return p.kind == Placeholder::kPrintf; });
}

std::string PlaceholderDifferences(const std::u16string& source,
                                   const std::u16string& translation) {
    const std::vector<Placeholder> s = FindPlaceholders(source), t = FindPlaceholders(translation);
    const bool printf_format = std::any_of(
        s.begin(), s.end(), [](const Placeholder& p) { return p.kind == Placeholder::kPrintf; });
    // Each argument's placeholders, source and translation side by side.
    using Place = std::pair<int, size_t>;
    // Keyed by kind and argument, so word order does not matter: "%s %d" agrees with "%2$d %1$s".
    // Each side is a list because an argument can be used repeatedly, and line breaks and stray
    // signs all share argument 0. The map's order also fixes the order of the messages. The
    // pointers lead into `s` and `t`, which must not change meanwhile.
    std::map<Place, std::pair<std::vector<const Placeholder*>, std::vector<const Placeholder*>>>
        places;
    for (const Placeholder& p : s)
        if (p.kind != Placeholder::kStray || printf_format)
            places[{p.kind, p.argument}].first.push_back(&p);
    for (const Placeholder& p : t)
        if (p.kind != Placeholder::kStray || printf_format)
            places[{p.kind, p.argument}].second.push_back(&p);
    std::string out;
    auto say = [&](const std::string& what) { out += (out.empty() ? "" : "; ") + what; };
    for (auto& [place, sides] : places) {
        auto& [from, to] = sides;
        // What both sides have at this argument agrees; the rest is changed,
        // missing or added.
        for (auto it = from.begin(); it != from.end();) {
            // Equal conversions cancel out one for one, so repeats are counted: two "%n" against
            // one leave one missing.
            auto same = std::find_if(to.begin(), to.end(), [&](const Placeholder* p) {
                return p->conversion == (*it)->conversion;
            });
            if (same == to.end()) {
                ++it;
                continue;
            }
            to.erase(same);
            it = from.erase(it);
        }
        // Leftovers of both sides are paired as changes first, and only the surplus is missing or
        // added: "%s" against "%d" gives one message, not two.
        const size_t changed = std::min(from.size(), to.size());
        for (size_t k = 0; k < changed; ++k)
            say(Q(to[k]->text) + " where the source has " + Q(from[k]->text));
        for (size_t k = changed; k < from.size(); ++k) say(Q(from[k]->text) + " missing");
        for (size_t k = changed; k < to.size(); ++k)
            say(Q(to[k]->text) + (place.first == Placeholder::kStray
                                      ? " added, which starts no placeholder (a percent sign is "
                                        "written \"%%\")"
                                      : " added"));
    }
    return out;
}

std::vector<std::u16string> Accelerators(const std::u16string& text) {
    std::vector<std::u16string> out;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            // Skips the second "&" as well; otherwise "&&F" would yield the accelerator "&F".
            ++i;
            continue;
        }
        if (IsBlank(text[i + 1])) continue;
        size_t n = 2;
        // A high surrogate takes its second half along, so the accelerator is a whole character.
        if ((text[i + 1] & 0xFC00) == 0xD800 && i + 2 < text.size()) n = 3;
        out.push_back(text.substr(i, n));
    }
    return out;
}

size_t DisplayColumns(const std::u16string& text) {
    size_t columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A lone "&" at the very end has nothing to mark and is counted as a character below.
        if (c == u'&' && i + 1 < text.size()) {
            if (text[i + 1] == u'&') {  // "&&" shows one "&"
                ++i;
                ++columns;
            }
            continue;
        }
        // Joins a surrogate pair into its code point and steps over the second half, so it is
        // measured once: D842 DFB7 becomes U+20BB7, which is two columns wide. An unpaired
        // surrogate counts one.
        if ((c & 0xFC00) == 0xD800 && i + 1 < text.size() && (text[i + 1] & 0xFC00) == 0xDC00)
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
        columns += IsWide(c) ? 2u : 1u;
    }
    return columns;
}

void CompareWithSource(Report& report, const std::string& source_suffix, double max_length_ratio,
                       size_t threads) {
    report.source.language = source_suffix;
    report.source.max_length_ratio = max_length_ratio;
    const FileReport* src = nullptr;
    for (const FileReport& f : report.files) {
        if (f.target.language != source_suffix) continue;
        // The first file of the language is taken, and replaced only when it is unusable and a
        // usable one follows. That way an unusable source can still be named in the report. The
        // pointer leads into report.files, which must not grow while it is in use.
        if (!src || (!src->usable && f.usable)) src = &f;
    }
    if (!src) {
        report.source.state = SourceComparison::kNotGiven;
        return;
    }
    report.source.file = src->target.name;
    if (!src->usable) {
        report.source.state = SourceComparison::kNotRead;
        return;
    }
    report.source.state = SourceComparison::kCompared;
    std::vector<FileReport*> translations;
    for (FileReport& f : report.files)
        if (&f != src && f.usable && !f.target.language.empty() &&
            f.target.language != source_suffix)
            translations.push_back(&f);
    report.source.translations = translations.size();
    const std::vector<SourceText> sources = SourceTexts(*src);
    // Each translation's problems are its own: they are compared side by side.
    std::atomic<size_t> next{0};
    // Guards `failure` only. The index is atomic, and each translation is written by the one
    // thread that drew its index.
    std::mutex lock;
    std::exception_ptr failure;
    auto work = [&] {
        for (size_t i; (i = next++) < translations.size();) {
            // An exception leaving a thread's function would end the program, so it is caught
            // here. The first one is kept for the caller, and the remaining translations are still
            // compared.
            try {
                CompareOne(*src, sources, *translations[i], max_length_ratio);
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        // The one added is the calling thread, which works too: 4 threads and 3 translations start
        // 2 helpers. With `threads` at 0 or 1 none is started and the caller does it all.
        while (helpers.size() + 1 < std::min(threads, translations.size()))
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads, or none: this one compares the rest.
    }
    work();
    // Every helper has to be joined before the exception is thrown on: destroying a joinable
    // thread ends the program, and the helpers use locals of this function. After the joins
    // `failure` can be read without the lock.
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace qxtools
