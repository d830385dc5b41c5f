// The checks: each file goes once through the loader's pieces and once through
// the profile view's line rules, and the two readings are compared line by line.
#include "tools/check.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "api/codes.h"
#include "inspect/entry_listing.h"
#include "inspect/profile_listing.h"
#include "loader/escape_table.h"
#include "loader/line_reader.h"
#include "lookup/table_lookup.h"
#include "lookup/title.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_write.h"
#include "platform/path.h"
#include "profile/profile_rules.h"
#include "profile/profile_string_reader.h"
#include "tools/catalogue.h"
#include "tools/display.h"
#include "tools/source_check.h"
#include "util/ascii.h"
#include "util/result_codes.h"
#include "util/utf.h"

namespace qxtools {

using qx::kNoIndex;
using qx::LoaderRead;
using qx::ProfileInspection;
using qx::ProfileKeyLine;

namespace {

using qx::ToUtf16;
using qx::ToUtf8;

// A key or value as a message shows it, long ones cut.
std::string Quote(const std::u16string& s, size_t max = 40) {
    return Visible(s, max);
}

// For keys and values of the profile view, which are kept as UTF-8. They are converted first, so
// the 40 given to Visible has the same meaning as in the overload above.
std::string Quote(const std::string& utf8) {
    return Visible(ToUtf16(utf8), 40);
}

std::string Line(size_t line) {
    return "line " + std::to_string(line);
}

bool IsKeyBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}
// Blanks as the profile view trims them.
bool IsProfileBlank(char16_t c) {
    // The range test has to come first. The cast keeps just the low byte, so without the test
    // U+0120 would become 0x20 and be taken for a space.
    return c < 0x80 && qx::detail::IsBlank(static_cast<unsigned char>(c));
}

// Takes off one LF at most. A CR before it stays in the text, and CompareValues relies on that to
// recognise a line already reported as cr-in-line.
std::u16string WithoutLineEnd(std::u16string s) {
    if (!s.empty() && s.back() == u'\n') s.pop_back();
    return s;
}

// Values this short stand inside most texts of their language.
constexpr size_t kShortValueChars = 2;

bool HasUnit(const std::u16string& s, char16_t c) {
    return s.find(c) != std::u16string::npos;
}

// Compares the two readings of one file and writes what it finds into f. The first four members
// refer to objects of CheckOne, which must outlive the call of Run. CheckOne fills the struct by
// position, so a member added or moved here changes that initialiser too. The containers below
// start empty, and Run fills them in an order the later checks depend on.
struct Checker {
    FileReport& f;
    const qx::LoaderInspection& li;
    const qx::StringTable& table;
    const ProfileInspection& pi;

    // Indexes into li.reads, in the order of the file, one for each distinct key. SortRead leaves
    // out keys given again, stray lines and the rest of long lines.
    std::vector<size_t> host;    // reads whose key a host asks for
    // As long as li.reads, so it is indexed by read and not by place in host. It is kNoIndex where
    // the view has no answer, and everywhere when the file has no view.
    std::vector<size_t> answer;  // read -> profile key line answering its key (host reads only)
    std::unordered_map<std::u16string, size_t> first;    // key -> read of its first line
    std::unordered_map<size_t, size_t> read_at_line;     // line -> entry read starting it
    std::unordered_map<size_t, size_t> profile_at_line;  // line -> first profile key line

    void Add(size_t line, Severity s, const char* kind, const std::u16string& key,
             std::string message) {
        f.problems.push_back({line, s, kind, key, std::move(message)});
    }

    void Run();
    void SortRead(size_t i);
    void ReadChecks(size_t i);
    void ProfileLineChecks();
    void FileChecks();
    void CrossValues();
    void Finish();
    void KeyChecks(size_t i);
    void CompareValues(const LoaderRead& r, const ProfileKeyLine& w);
    void LongLine(size_t i);
    std::string Where(const LoaderRead& r) const;
};

// Expects i to be the first read of a line that did not fit in one read. The reads that share its
// line number follow it directly, so the loop adds up their units and takes the first key that any
// of the later pieces makes.
void Checker::LongLine(size_t i) {
    const LoaderRead& head = li.reads[i];
    size_t units = 0, j = i;
    std::u16string extra_key;
    for (; j < li.reads.size() && li.reads[j].line == head.line; ++j) {
        units += li.reads[j].units;
        if (j > i && li.reads[j].is_entry && extra_key.empty()) extra_key = li.reads[j].key;
    }
    // j stands one past the line's last read, so i + 2 means one read after the head. A line of
    // 2048 units gives 2047 to the first read and leaves one unit for the second, which the
    // message treats as the line break alone.
    const bool only_break = units == qx::kMaxReadUnits + 1 && j == i + 2;
    std::string msg = "the line has " + std::to_string(units) +
                      " units with its line break, more than the loader's 2047 per read: ";
    if (head.is_entry)
        msg += only_break ? "GetResource gives " + Quote(head.key) + " without its line break"
                          : "GetResource gives " + Quote(head.key) + " only the first " +
                                std::to_string(head.text.size()) + " units of the line";
    else
        msg += "it is read in pieces";
    if (!only_break) msg += "; the rest is read as a line of its own";
    if (!extra_key.empty()) msg += ", which adds the key " + Quote(extra_key);
    // It is an error when a key's own line is split, even if just the line break is lost, or when
    // a later piece brings in a key. A split line that does neither is a warning.
    const bool lost = head.is_entry || !extra_key.empty();
    Add(head.line, lost ? Severity::kError : Severity::kWarning, "long-line", head.key, msg);
}

void Checker::ReadChecks(size_t i) {
    const LoaderRead& r = li.reads[i];
    // Part 0 without a line end is the head of a split line. The later parts fail this test, so a
    // line is reported once however many pieces it has.
    if (r.part == 0 && !r.ends_line) LongLine(i);
    // The text ends before the U+0000 and units are counted from 1 here: after "ab" the message
    // says unit 3.
    if (r.cut_at_nul)
        Add(r.line, Severity::kWarning, "nul-in-line", r.key,
            "a U+0000 at unit " + std::to_string(r.text.size() + 1) +
                " of the line: the loader ignores the rest of the line");
    const size_t cr = r.text.find(u'\r');
    if (cr != std::u16string::npos) {
        // CR LF is decoded to LF; any CR left is text to the loader but a line
        // end to the profile view.
        bool inside = false;
        // A CR counts as inside when the unit after it is anything but LF. In "a=b", CR, "c", LF
        // it is inside. What CR CR LF leaves behind is CR, LF, which is not, and a CR that is the
        // last unit has nothing after it to join.
        for (size_t k = cr; k < r.text.size(); ++k)
            if (r.text[k] == u'\r' && k + 1 < r.text.size() && r.text[k + 1] != u'\n')
                inside = true;
        if (inside)
            Add(r.line, Severity::kError, "cr-in-line", r.key,
                "a CR without LF inside the line: the loader reads on past it, so the text "
                "after it joins this line's value; the profile view ends the line there");
        else
            Add(r.line, Severity::kWarning, "cr-in-line", r.key,
                "the line ends in CR CR LF (or a lone CR): GetResource's value ends with a CR");
    }
}

// Says why the profile view does not take the key from this line, for the middle of a message. The
// cases run from no key line at all, through a line in the view, to lines outside it. It reads
// pi.sections[pi.view] for a second section of the same name, so it may be called only when the
// file has a view; KeyChecks returns earlier when there is none.
std::string Checker::Where(const LoaderRead& r) const {
    auto at = profile_at_line.find(r.line);
    if (at == profile_at_line.end()) return "the profile view sees no key on this line";
    const ProfileKeyLine& k = pi.keys[at->second];
    if (k.in_view) return "the profile view reads this line's key as " + Quote(k.key);
    if (k.section == kNoIndex) return "it stands before the first section";
    const auto& header = pi.sections[k.section];
    if (qx::EqualFoldAscii(header.name.data(), header.name.size(), qx::kProfileSection,
                           std::strlen(qx::kProfileSection)))
        return "it stands in a second [" + header.name + "] at " + Line(header.line) +
               "; the profile view reads only the first, at " + Line(pi.sections[pi.view].line);
    return "it stands in section [" + header.name + "] at " + Line(header.line);
}

// Checks one host key: first how it is spelled, then whether both readers take it from the same
// line. The calls of front and back need a key of at least one unit, which holds because SortRead
// keeps lines with nothing before "=" out of host.
void Checker::KeyChecks(size_t i) {
    const LoaderRead& r = li.reads[i];
    const std::u16string& key = r.key;

    if (IsKeyBlank(key.back())) {
        // For a line "OK  =x" with two spaces the loader drops one and the key is "OK" with a
        // space. n goes back to 2, so bare is "OK", the name a host would ask for, and the tab
        // test looks at the dropped blanks alone.
        size_t n = key.size();
        while (n && IsKeyBlank(key[n - 1])) --n;
        const std::u16string bare = key.substr(0, n);
        const bool tab = HasUnit(key.substr(n), u'\t');
        Add(r.line, Severity::kError, "blank-in-key", key,
            std::string(tab ? "a tab" : "a second space") + " before \"=\" stays in the key " +
                Quote(key) + " (the loader drops exactly one space there): GetResource(" +
                Quote(bare) + ") finds nothing");
    } else if (IsKeyBlank(key.front())) {
        // Reached only when the key does not end in a blank as well: a key with blanks at both
        // ends gets one problem, for the end.
        size_t b = 0;
        while (b < key.size() && IsKeyBlank(key[b])) ++b;
        Add(r.line, Severity::kError, "blank-in-key", key,
            "the key " + Quote(key) + " begins with a blank, which the loader keeps: GetResource(" +
                Quote(key.substr(b)) + ") finds nothing");
    }
    if (std::any_of(key.begin(), key.end(), [](char16_t c) { return c >= 0x80; }))
        Add(r.line, Severity::kWarning, "non-ascii-key", key,
            "the key " + Quote(key) +
                " is not ASCII: GetResourceEX converts it to the ANSI code "
                "page on Windows, so unless that code page is UTF-8 the profile view does not find "
                "it");

    if (pi.view == kNoIndex) return;  // reported once for the file
    // GetResourceEX composes a title from the loaded table, not from the file.
    if (qx::IsTitleKey(key.c_str())) return;
    const size_t ans = answer[i];
    if (ans == kNoIndex) {
        Add(r.line, Severity::kWarning, "outside-section", key,
            "only the loader sees " + Quote(key) + " (" + Where(r) +
                "): GetResource finds it, GetResourceEX gives \"Resource Error\"");
        return;
    }
    const ProfileKeyLine& w = pi.keys[ans];
    // Both readers take the key from this very line, so only the values can differ.
    if (w.line == r.line) {
        CompareValues(r, w);
        return;
    }
    // A line of the view that does not answer is reported as a duplicate.
    auto own = profile_at_line.find(r.line);
    // This line is in the view but another one answers, which ProfileLineChecks reports. Without
    // this return the same line would be reported twice.
    if (own != profile_at_line.end() && pi.keys[own->second].in_view) return;
    // The same key given again later is reported there.
    auto later = read_at_line.find(w.line);
    // read_at_line also holds repeated keys, so the answering line can be found here. SortRead has
    // already said there which of the two values GetResourceEX gives.
    if (later != read_at_line.end() && li.reads[later->second].key == key) return;
    // What is left is a line outside the view whose key the view answers from a line the loader
    // keeps apart. With "A=1" under an earlier [X] and "a=2" under [STRINGTABLE], GetResource
    // gives 1 for "A" and GetResourceEX gives 2.
    Add(r.line, Severity::kWarning, "outside-section", key,
        "the loader takes " + Quote(key) + " from here (" + Where(r) + "), the profile view from " +
            Line(w.line) + " (" + Quote(w.key) +
            "): GetResource and GetResourceEX give different values");
}

// Expects r and w to be the same line of the file. It compares the two values and, when they
// differ, names each cause it can find: a value may be reported for escapes, blanks and quotes at
// once.
void Checker::CompareValues(const LoaderRead& r, const ProfileKeyLine& w) {
    const std::string kept = qx::ProfileValue(w.value, qx::kProfileReadBytes);
    // The limit is larger than the value itself, so this is the value uncut. If it is longer than
    // kept, the read limit has cut the value.
    const std::string whole = qx::ProfileValue(w.value, w.value.size() + 2);
    if (whole.size() > kept.size())
        Add(r.line, Severity::kWarning, "long-value", r.key,
            "the value of " + Quote(r.key) + " is " + std::to_string(whole.size()) +
                " bytes: GetResourceEX gives only the first " + std::to_string(kept.size()) +
                " (GetResource gives it whole)");

    qx::platform::Utf8Decoded decoded;
    decoded.Decode(kept.data(), kept.size());
    const std::u16string ex(decoded.c_str(), decoded.size());
    // The dereference needs the key to be in the table. Callers pass a host read, the first line
    // that gives the key.
    const std::u16string plain = WithoutLineEnd(std::u16string(*table.Find(r.key)));
    // A cut value ends the comparison too: its texts differ because of the cut, which has just
    // been reported.
    if (plain == ex || whole.size() > kept.size()) return;

    // The causes are looked for in the line as written, because the table's text has its escapes
    // replaced already and no longer shows them.
    const std::u16string raw = WithoutLineEnd(r.text.substr(r.text.find(u'=') + 1));
    bool explained = HasUnit(raw, u'\r');  // reported as cr-in-line
    std::string found;
    // Goes through the raw value pair by pair. After a match k steps over the second character, so
    // that it cannot begin another pair, and each sequence is listed once however often it occurs.
    for (size_t k = 0; k + 1 < raw.size(); ++k) {
        if (raw[k] != u'\\') continue;
        for (const qx::Escape& e : qx::kEscapeTable) {
            if (raw[k + 1] != e.after_backslash) continue;
            const std::string seq = ToUtf8(std::u16string{u'\\', e.after_backslash});
            if (found.find(seq) == std::string::npos) found += (found.empty() ? "" : " ") + seq;
            ++k;
            break;
        }
    }
    if (!found.empty()) {
        explained = true;
        Add(r.line, Severity::kWarning, "escape-difference", r.key,
            "GetResource replaces " + found + " in " + Quote(r.key) +
                ", GetResourceEX gives the backslashes as written");
    }
    // b and e bound the value without its outer blanks, and the quote test below uses them as
    // well. For a value of three blanks the first loop takes b to 3 and e stays 3, so it is
    // reported as having a blank before it.
    size_t b = 0, e = raw.size();
    while (b < e && IsProfileBlank(raw[b])) ++b;
    while (e > b && IsProfileBlank(raw[e - 1])) --e;
    if (b > 0 || e < raw.size()) {
        explained = true;
        Add(r.line, Severity::kWarning, "blank-around-value", r.key,
            std::string("the value of ") + Quote(r.key) + " has " +
                (b > 0 && e < raw.size() ? "blanks before and after it"
                 : b > 0                 ? "a blank before it"
                                         : "a blank after it") +
                ": GetResource keeps " + (b > 0 && e < raw.size() ? "them" : "it") +
                ", GetResourceEX trims " + (b > 0 && e < raw.size() ? "them" : "it") +
                ", and WcscmpAllLang and StrStrAllLang see the value trimmed too (the text "
                "GetResource gives does not equal it)");
    }
    // At least two units are needed. A value that is a single quote mark would otherwise match
    // itself as both the opening and the closing one.
    if (e - b > 1 && (raw[b] == u'"' || raw[b] == u'\'') && raw[e - 1] == raw[b]) {
        explained = true;
        Add(r.line, Severity::kWarning, "quoted-value", r.key,
            "the value of " + Quote(r.key) +
                " is in quotes: GetResource keeps them, GetResourceEX removes them");
    }
    // The fallback when the values differ and no check above found a cause. It shows both texts,
    // so a difference is never passed over in silence.
    if (!explained)
        Add(r.line, Severity::kWarning, "value-differs", r.key,
            "GetResource gives " + Quote(plain) + ", GetResourceEX gives " + Quote(ex));
}

// The order matters. KeyChecks looks up lines further down the file in read_at_line, so SortRead
// must have seen every read before it starts. KeyChecks, ProfileLineChecks and CrossValues use
// answer, which needs the complete host list. Finish comes last because it sorts the problems the
// others have added.
void Checker::Run() {
    // emplace leaves an existing entry alone, so where several profile key lines share a line
    // number the first one stays.
    for (size_t k = 0; k < pi.keys.size(); ++k) profile_at_line.emplace(pi.keys[k].line, k);
    for (size_t i = 0; i < li.reads.size(); ++i) SortRead(i);
    // Three checks ask the profile view for each host key: it is asked once.
    answer.assign(li.reads.size(), kNoIndex);
    if (pi.view != kNoIndex)
        for (size_t i : host) answer[i] = pi.Answer(ToUtf8(li.reads[i].key));
    for (size_t i : host) KeyChecks(i);
    ProfileLineChecks();
    FileChecks();
    CrossValues();
    Finish();
}

// The checks of one read, and where its entry goes: a line that adds no key
// a host can ask for, a key given again, or a key to check (host).
void Checker::SortRead(size_t i) {
    const LoaderRead& r = li.reads[i];
    ReadChecks(i);
    if (r.part > 0) return;  // a long line's rest: reported with its head
    // A CR is skipped along with the blanks, so a line of nothing but blanks and CRs counts as
    // empty and is not reported as stray. The size test in the next condition must come before the
    // look at r.text[b].
    size_t b = 0;
    while (b < r.text.size() && (IsProfileBlank(r.text[b]) || r.text[b] == u'\r')) ++b;
    if (b == r.text.size() || r.text[b] == u'\n' || r.text[b] == u';') return;
    const std::u16string rest = r.text.substr(b);
    // Both brackets are needed. A line such as "[A=1" has no "]", so it goes on and is handled as
    // an entry if the loader made it one.
    if (rest[0] == u'[' && HasUnit(rest, u']')) return;  // a section header
    if (rest[0] == u'=' || !r.is_entry) {
        std::string msg = rest[0] == u'=' ? "the line begins with \"=\" and names no key"
                                          : "the line has no \"=\"";
        msg += r.is_entry ? ": the loader makes the key " + Quote(r.key) + " of it"
                          : ": the loader ignores it";
        Add(r.line, Severity::kWarning, "stray-line", r.key, msg);
        return;
    }
    // Recorded before the test for a repeated key, because KeyChecks and ProfileLineChecks need to
    // find the repeated lines too.
    read_at_line.emplace(r.line, i);
    auto [it, fresh] = first.emplace(r.key, i);
    if (fresh) {
        host.push_back(i);
        return;
    }
    // The read that gave the key first, which is the one GetResource answers from.
    const LoaderRead& f0 = li.reads[it->second];
    std::string msg = Quote(r.key) + " is given again (first at " + Line(f0.line) +
                      "): GetResource gives the value of " + Line(f0.line) +
                      " and ignores this one";
    const size_t ans = pi.view == kNoIndex ? kNoIndex : pi.Answer(ToUtf8(r.key));
    if (ans != kNoIndex && pi.keys[ans].line != f0.line)
        msg += pi.keys[ans].line == r.line
                   ? "; GetResourceEX gives this one"
                   : "; GetResourceEX gives the value of " + Line(pi.keys[ans].line);
    Add(r.line, Severity::kWarning, "duplicate-key", r.key, msg);
}

// Lines of the view that another line of the same key (ASCII case and blanks
// ignored) shadows, where the loader keeps both apart; and keys only the view
// sees.
void Checker::ProfileLineChecks() {
    // The profile key lines that answer some host key. A line of the view that answers and is not
    // in this set has no counterpart in the loader.
    std::unordered_set<size_t> answered;
    for (size_t i : host)
        if (answer[i] != kNoIndex) answered.insert(answer[i]);
    for (size_t k = 0; k < pi.keys.size(); ++k) {
        const ProfileKeyLine& d = pi.keys[k];
        if (!d.in_view || d.key.empty()) continue;
        const size_t wi = pi.Answer(d.key);
        if (wi == kNoIndex) continue;  // a key cut by a U+0000
        const ProfileKeyLine& w = pi.keys[wi];
        auto dr = read_at_line.find(d.line);
        auto wr = read_at_line.find(w.line);
        // The key in the loader's spelling where it has an entry on this line, so that the problem
        // carries the same key as others about it; elsewhere the view's spelling is all there is.
        const std::u16string dkey =
            dr == read_at_line.end() ? ToUtf16(d.key) : li.reads[dr->second].key;
        if (!d.answers) {
            if (dr != read_at_line.end() && wr != read_at_line.end() &&
                li.reads[dr->second].key == li.reads[wr->second].key)
                continue;  // the loader sees the same key twice: reported above
            Add(d.line, Severity::kWarning, "duplicate-key", dkey,
                Quote(d.key) + " is the same key as " + Quote(w.key) + " of " + Line(w.line) +
                    " to the profile view, which ignores ASCII case: GetResourceEX gives the "
                    "value of " +
                    Line(w.line) + " for both");
            continue;
        }
        // A line without a value is not reported, nor is one that a host key already led to, even
        // if that key is written in other letter case.
        if (!d.has_value || answered.count(k)) continue;
        std::string msg = "only the profile view sees " + Quote(d.key) +
                          ": GetResourceEX finds it, GetResource does not";
        // A text_end_line of 0 means that no U+001A was met. The line that holds it counts as
        // well, since a key may follow the U+001A on the same line.
        if (li.text_end_line && d.line >= li.text_end_line)
            msg += " (the loader stops at the U+001A of " + Line(li.text_end_line) + ")";
        Add(d.line, Severity::kWarning, "profile-only-key", ToUtf16(d.key), msg);
    }
}

// What concerns the file as a whole.
void Checker::FileChecks() {
    // A file without host keys is left to the no-entries problem below, as there would be no key
    // to count here.
    if (pi.view == kNoIndex && !host.empty()) {
        const bool utf16 = li.encoding == qx::Encoding::kUtf16Le;
        Add(0, Severity::kError, "no-section", u"",
            std::string(utf16 ? "the profile view reads a UTF-16 file as bytes and finds no "
                                "[STRINGTABLE] section"
                              : "no [STRINGTABLE] section") +
                ": GetResourceEX gives \"Resource Error\" for all " + std::to_string(host.size()) +
                " keys" + (utf16 ? " (save the file as UTF-8 with EF BB BF)" : ""));
    }
    // Title keys are counted first and reported once for the file, at the first of them. host is
    // in file order, so at is the title key that stands highest in the file.
    if (!table.Contains(qx::kProductName)) {
        size_t titles = 0, at = 0;
        for (size_t i : host) {
            if (!qx::IsTitleKey(li.reads[i].key.c_str())) continue;
            if (!titles++) at = i;
        }
        if (titles)
            Add(li.reads[at].line, Severity::kError, "title-without-product-name", li.reads[at].key,
                std::to_string(titles) + " title key" + (titles > 1 ? "s" : "") + " (first " +
                    Quote(li.reads[at].key) +
                    ") but no PRODUCT_NAME: loaded alone, this language gives "
                    "QXRES_KEY_NOT_FOUND for them from GetResource");
    }
    // A U+001A with nothing after it loses no text and is not reported.
    if (li.text_end_line && li.text_after_end)
        Add(li.text_end_line, Severity::kWarning, "ctrl-z", u"",
            "U+001A ends the text for the loader: nothing after it is loaded (the profile view "
            "reads on)");
    if (host.empty())
        Add(0, Severity::kError, "no-entries", u"",
            "the loader finds no entries: GetResource gives QXRES_KEY_NOT_FOUND for every key "
            "of this language");
}

// What the cross-language functions read for each key: the profile view's
// value, as GetResourceEX's direct read gets it (titles are not composed).
void Checker::CrossValues() {
    for (size_t i : host) {
        const LoaderRead& r = li.reads[i];
        const size_t ans = answer[i];
        if (ans == kNoIndex || !pi.keys[ans].has_value) continue;
        const ProfileKeyLine& w = pi.keys[ans];
        // The same read limit as in CompareValues, so a value too long for GetResourceEX is
        // compared between languages in its cut form.
        const std::string kept = qx::ProfileValue(w.value, qx::kProfileReadBytes);
        qx::platform::Utf8Decoded decoded;
        decoded.Decode(kept.data(), kept.size());
        const std::u16string value(decoded.c_str(), decoded.size());
        // The line is that of the view's answer, which can differ from the line the loader took
        // the key from. Entries follow the order of host and are not sorted by key.
        f.cross.push_back({r.key, w.line, value});
        const size_t chars = CodePoints(value);
        // An empty value has nothing to be found inside another text and gets no note.
        if (chars == 0 || chars > kShortValueChars) continue;
        Add(w.line, Severity::kNote, "short-value", r.key,
            "the value of " + Quote(r.key) + " is " + Quote(value) + ", " + std::to_string(chars) +
                (chars == 1 ? " character" : " characters") +
                ": StrStrAllLang finds it inside almost any text that holds " +
                (chars == 1 ? "that letter" : "those letters") + ", not only this string");
    }
}

// Fills keys and values side by side: values[k] belongs to keys[k]. Check merges and subtracts the
// key lists with set algorithms, which need them sorted; host holds each key once, so they have no
// duplicates.
void Checker::Finish() {
    std::vector<size_t> order = host;
    std::sort(order.begin(), order.end(),
              [this](size_t a, size_t b) { return li.reads[a].key < li.reads[b].key; });
    // GetResource itself answers, from this file's table, into a buffer just
    // large enough for any answer.
    qx::TitleText title;
    // The lambda captures nothing; it gets title back through the pointer stored beside it. title
    // must therefore live as long as room is used.
    const qx::TitleRoom room{
        [](void* c) -> qx::TitleText& { return *static_cast<qx::TitleText*>(c); }, &title};
    std::u16string buffer;
    f.keys.reserve(order.size());
    f.values.reserve(order.size());
    for (size_t i : order) {
        const LoaderRead& r = li.reads[i];
        const size_t units = table.Find(r.key)->size();
        // A composed title can be longer than the key's own text, so a title key gets at least
        // kTitleUnits. Any other key gets its text and two units more. The buffer is filled with
        // zeros anew for each key, so nothing of the previous answer remains.
        buffer.assign(qx::IsTitleKey(r.key.c_str()) ? std::max(units, qx::kTitleUnits) : units + 2,
                      u'\0');
        const int32_t result = qx::TableLookup(table, room, r.key.c_str(), buffer.data(),
                                               static_cast<uint32_t>(buffer.size()));
        f.keys.push_back(r.key);
        // When the lookup fails the text is left empty and the result code tells why. The last
        // member is the table's own text, which for a title key is the value before composing.
        f.values.push_back({result,
                            result == qx::kOk ? std::u16string(buffer.c_str()) : std::u16string(),
                            r.line, std::u16string(*table.Find(r.key))});
    }
    // The sort is stable, so problems on the same line keep the order in which the checks added
    // them.
    std::stable_sort(f.problems.begin(), f.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
}

// Takes one file as far as it can be read and returns its report. opened is set once the loader
// has decoded the bytes, usable only when the keys are worth comparing. Other parts of Check skip
// files that are not usable.
FileReport CheckOne(const Target& t) {
    FileReport f;
    f.target = t;
    // Records the one problem that ends the check and returns a copy of the report, so each caller
    // can return its result directly.
    auto fail = [&](FileEncoding e, size_t line, const std::string& why) {
        f.encoding = e;
        f.problems.push_back({line, Severity::kError, "cannot-open", u"",
                              why + ": SetResourceInfo gives QXRES_NOT_LOADED for this language"});
        return f;
    };
    // An empty path is how FolderTargets marks a path that did not fit.
    if (t.path.empty())
        return fail(FileEncoding::kPathTooLong, 0,
                    "the path is longer than 259 characters, so the library opens nothing");
    qx::platform::ByteBuffer bytes;
    using qx::platform::FileResult;
    const FileResult read =
        qx::platform::ReadFile(t.path.c_str(), bytes, qx::platform::FileSharing::kReadersOnly);
    if (read == FileResult::kAbsent) return fail(FileEncoding::kAbsent, 0, "no such file");
    if (read == FileResult::kFailed) {
        if (qx::platform::FollowLinks(t.path).outcome == qx::platform::FollowedPath::kLoop)
            return fail(FileEncoding::kUnreadable, 0, "a link that leads to itself");
        // The stamp query refuses anything but a regular file.
        qx::platform::FileStamp stamp;
        // If the stamp query succeeds the path is a regular file, so the read itself must have
        // failed; otherwise the path is something the library does not read.
        return qx::platform::QueryFile(t.path.c_str(), stamp) == FileResult::kOk
                   ? fail(FileEncoding::kUnreadable, 0,
                          "the file cannot be read (held by another program, no permission, or "
                          "an I/O error)")
                   : fail(FileEncoding::kUnreadable, 0,
                          "not a regular file (a folder, FIFO or device), which the library "
                          "never reads");
    }
    qx::StringTable table;
    const qx::LoaderInspection li = qx::InspectLoader(bytes.data(), bytes.size(), table);
    if (!li.decoded)
        return fail(FileEncoding::kRefused, 1,
                    "the file begins with FE FF (UTF-16BE), which the "
                    "loader refuses");
    const bool marked = bytes.size() >= 2 && static_cast<unsigned char>(bytes.data()[0]) == 0xFF;
    f.encoding = li.encoding == qx::Encoding::kUtf8 ? FileEncoding::kUtf8Bom
                 : marked                           ? FileEncoding::kUtf16LeBom
                                                    : FileEncoding::kUtf16Le;
    f.opened = true;
    // Counts all keys of the table, including those the loader makes of stray lines, so it can be
    // larger than the number of keys listed in f.keys.
    f.entries = table.size();
    const ProfileInspection pi =
        qx::InspectProfile(bytes.data(), bytes.size(), qx::kProfileSection);
    f.profile_keys = pi.view_keys;

    // Ends before the Checker runs, because keys read from 8-bit text as UTF-16LE would fill the
    // report with problems that share this one cause. The file stays opened but not usable, which
    // keeps its keys out of the merged list.
    if (f.encoding == FileEncoding::kUtf16Le && LooksEightBit(bytes.data(), bytes.size())) {
        f.problems.push_back(
            {1, Severity::kError, "utf8-without-bom", u"",
             "no EF BB BF mark on 8-bit text (UTF-8 or a code page): the loader reads it as "
             "UTF-16LE and finds " +
                 std::to_string(f.entries) +
                 " entries, while GetResourceEX reads it as UTF-8; save it as UTF-8 with "
                 "EF BB BF"});
        return f;
    }
    f.usable = true;
    // Four references, then one empty pair of braces for each container, in the order they are
    // declared. The Checker is gone after this statement, and its results remain in f.
    Checker{f, li, table, pi, {}, {}, {}, {}, {}}.Run();
    return f;
}

}  // namespace

namespace {

// Each encoding's name in the JSON output and in the text report, in the
// order of FileEncoding.
struct EncodingNames {
    const char* id;
    const char* text;
};
constexpr EncodingNames kEncodingNames[] = {
    {"utf-8-bom", "UTF-8 (EF BB BF)"},
    {"utf-16le-bom", "UTF-16LE (FF FE)"},
    {"utf-16le", "UTF-16LE (no mark)"},
    {"refused-fe-ff", "refused (FE FF)"},
    {"absent", "not found"},
    {"unreadable", "unreadable"},
    {"path-too-long", "path too long"},
};
// The functions below use the enumerator as an index with no range test. This holds as long as
// kPathTooLong stays the last one: a new encoding belongs before it, with its row at the same
// place.
static_assert(sizeof kEncodingNames / sizeof kEncodingNames[0] ==
                  static_cast<size_t>(FileEncoding::kPathTooLong) + 1,
              "one row per encoding");

}  // namespace

const char* EncodingId(FileEncoding e) {
    return kEncodingNames[static_cast<size_t>(e)].id;
}
const char* EncodingText(FileEncoding e) {
    return kEncodingNames[static_cast<size_t>(e)].text;
}

std::vector<Target> FolderTargets(const std::u16string& folder) {
    std::vector<Target> out;
    for (int32_t code = qx::kFirstLanguage; code <= qx::kLastLanguage; ++code) {
        const qx::Language& lang = qx::LanguageCatalogue(code);
        // The library's own path joining: a path that does not fit stays empty.
        char16_t path[qx::platform::kMaxPathUnits] = {};
        // The strict comparison leaves room for the terminating zero, which is there because the
        // array starts zeroed. Copying without this test could run past the array.
        bool fits = folder.size() < qx::platform::kMaxPathUnits;
        if (fits) std::copy(folder.begin(), folder.end(), path);
        fits = fits && qx::platform::PathAppend(path, lang.file_name);
        out.push_back({fits ? path : u"", ToUtf8(lang.file_name), ToUtf8(lang.suffix)});
    }
    return out;
}

// Gives null for a target without a language, as FileTargets makes for a file name it does not
// know. The result points into the library's table and is not owned by the caller.
const qx::Language* LanguageOf(const Target& t) {
    for (const qx::Language& l : qx::kLanguageTable)
        if (!t.language.empty() && t.language == ToUtf8(l.suffix)) return &l;
    return nullptr;
}

// The language comes from the file name alone, ignoring ASCII case and folder. An unknown name
// leaves it empty: the file is still checked by itself but stays out of the comparison between
// languages. Two paths in different folders can have the same language.
std::vector<Target> FileTargets(const std::vector<std::u16string>& paths) {
    std::vector<Target> out;
    for (const std::u16string& p : paths) {
        Target t{p, ToUtf8(p), ""};
        const std::u16string name = qx::platform::NameOf(p);
        for (int32_t code = qx::kFirstLanguage; code <= qx::kLastLanguage; ++code) {
            if (qx::EqualFoldAscii(qx::WView(qx::LanguageCatalogue(code).file_name),
                                   qx::WView(name)))
                t.language = ToUtf8(qx::LanguageCatalogue(code).suffix);
        }
        out.push_back(std::move(t));
    }
    return out;
}

namespace {

// The cross-language functions try the languages in ascending order and the
// lowest one with a hit decides: a lower language's value standing inside a
// higher language's value makes StrStrAllLang report the lower language's
// match for a text in the higher one.
void InsideOtherLanguage(Report& report) {
    // Holds pointers into report.files, so that vector must not grow or move while this runs.
    std::vector<std::pair<int32_t, FileReport*>> langs;
    for (FileReport& f : report.files)
        if (f.usable)
            if (const qx::Language* l = LanguageOf(f.target)) langs.emplace_back(l->code, &f);
    // The targets can come in any order, and the loops below take a smaller index to mean a lower
    // or equal language code.
    std::sort(langs.begin(), langs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each language's values by the key's place in report.keys, which holds
    // every key of a usable file.
    std::vector<std::vector<size_t>> rows(langs.size());
    std::vector<std::vector<const FileReport::CrossValue*>> by_row(langs.size());
    for (size_t l = 0; l < langs.size(); ++l) {
        by_row[l].assign(report.keys.size(), nullptr);
        for (const FileReport::CrossValue& c : langs[l].second->cross) {
            // lower_bound gives the key's exact place without a test for equality, because each
            // cross key is also in its file's keys and Check has merged those into report.keys
            // before. Called earlier, this would give wrong rows.
            const size_t row = static_cast<size_t>(
                std::lower_bound(report.keys.begin(), report.keys.end(), c.key) -
                report.keys.begin());
            // rows[l][k] is the row of cross[k], kept so that the loops below need no second
            // search.
            rows[l].push_back(row);
            by_row[l][row] = &c;
        }
    }
    for (size_t h = 0; h < langs.size(); ++h) {
        FileReport& f = *langs[h].second;
        bool added = false;
        for (size_t k = 0; k < f.cross.size(); ++k) {
            const FileReport::CrossValue& c = f.cross[k];
            // Goes from the lowest language upwards and stops at the first hit, so a value gets
            // one note at most, naming the language that StrStrAllLang would report.
            for (size_t l = 0; l < h; ++l) {
                // Two files given by path can be the same language; neither hides the other's
                // match.
                if (langs[l].first == langs[h].first) continue;
                const FileReport::CrossValue* other = by_row[l][rows[h][k]];
                if (!other) continue;
                const std::u16string& inner = other->value;
                // Short values are reported as such; an equal value is the
                // same text, whichever language is said to match. (A value of
                // more than twice kShortValueChars units is never short.)
                if (inner.size() > c.value.size() || inner == c.value) continue;
                // This also drops an empty value, which find would report at unit 0 of any text.
                if (inner.size() <= 2 * kShortValueChars && CodePoints(inner) <= kShortValueChars)
                    continue;
                // Counted from 0, as find gives it: "Open" in "Opening" stands at unit 0.
                const size_t at = c.value.find(inner);
                if (at == std::u16string::npos) continue;
                const std::string lower = langs[l].second->target.language;
                f.problems.push_back({c.line, Severity::kNote, "value-inside-other-language", c.key,
                                      "the " + lower + " value of " + Quote(c.key) + ", " +
                                          Quote(inner) + ", stands inside this one at unit " +
                                          std::to_string(at) +
                                          ": StrStrAllLang on this language's text reports the " +
                                          lower + " match there"});
                added = true;
                break;
            }
        }
        // Finish has sorted the problems already and the notes were appended after them, so the
        // order by line has to be restored.
        if (added)
            std::stable_sort(f.problems.begin(), f.problems.end(),
                             [](const Problem& a, const Problem& b) { return a.line < b.line; });
    }
}

}  // namespace

namespace {
// 0 means that Check uses as many threads as the hardware reports.
std::atomic<size_t> check_threads{0};
}  // namespace

void SetCheckThreads(size_t threads) {
    check_threads = threads;
}

// Checks the files in parallel, then works on the results in this thread: the key lists are merged
// first, the comparisons between files follow, and missing keys and totals come last. An exception
// from a file's check is thrown again here once all threads have ended.
Report Check(const std::vector<Target>& targets, const std::string& folder,
             const Progress& progress, const CheckOptions& options) {
    Report report;
    report.folder = folder;
    // Sized before any thread starts, so that each writes its own element without the lock and no
    // element moves.
    report.files.resize(targets.size());
    // Each file's check is its own: the files are checked side by side, each
    // thread taking the next one (and announcing it, in order).
    std::mutex lock;
    // next and failure are shared by the threads and touched only under lock until the helpers are
    // joined.
    size_t next = 0;
    std::exception_ptr failure;
    auto work = [&] {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> hold(lock);
                // After a failure no thread takes another file, though those already at work
                // finish theirs.
                if (next == targets.size() || failure) return;
                i = next++;
                // Called with the lock held, so calls do not overlap and the numbers rise one by
                // one. The callback should be quick, since it holds up the other threads, and must
                // not throw: it runs outside the try block, and an exception leaving a helper
                // thread ends the program.
                if (progress) progress(i, targets.size(), targets[i]);
            }
            try {
                report.files[i] = CheckOne(targets[i]);
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    // hardware_concurrency may return 0 when the number is not known. No helper is started then,
    // and the call of work below does everything.
    const size_t threads =
        check_threads ? check_threads.load() : std::thread::hardware_concurrency();
    // This thread counts as one of those wanted: with 10 files and 4 threads, 3 helpers are
    // started. There are never more threads than files.
    const size_t wanted = std::min(targets.size(), threads);
    try {
        while (helpers.size() + 1 < wanted) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads, or none: this one checks the rest.
    }
    work();
    // All helpers must have ended before failure and report.files are read without the lock, and a
    // thread still joinable when destroyed would end the program.
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
    // Each file's keys are sorted: their union is a merge per file.
    for (const FileReport& f : report.files) {
        if (!f.usable) continue;
        std::vector<std::u16string> merged;
        merged.reserve(std::max(report.keys.size(), f.keys.size()));
        // The output range must not overlap the inputs, so the union goes into a new vector that
        // is then swapped in.
        std::set_union(report.keys.begin(), report.keys.end(), f.keys.begin(), f.keys.end(),
                       std::back_inserter(merged));
        report.keys.swap(merged);
    }
    report.all_keys = report.keys.size();
    // Needs the merged keys from the loop above, and adds notes, so it has to come before the
    // totals are counted.
    InsideOtherLanguage(report);
    CompareWithSource(report, qx::ToUtf8(qx::LanguageCatalogue(options.source).suffix),
                      options.max_length_ratio, threads);
    for (FileReport& f : report.files) {
        // A file that is not usable has no keys, so its list of missing keys holds every key of
        // the report.
        std::set_difference(report.keys.begin(), report.keys.end(), f.keys.begin(), f.keys.end(),
                            std::back_inserter(f.missing));
        // The conditional chooses the counter itself, not its value, and the increment acts on it.
        // That works only while the three counters have the same type.
        for (const Problem& p : f.problems)
            ++(p.severity == Severity::kError     ? report.errors
               : p.severity == Severity::kWarning ? report.warnings
                                                  : report.notes);
    }
    return report;
}

// Errors give 2 whether or not strict is set. Warnings alone give 1 when strict is set and 0
// otherwise, and notes never change the status.
int ExitStatus(const Report& report, bool strict) {
    if (report.errors) return 2;
    return strict && report.warnings ? 1 : 0;
}

}  // namespace qxtools
