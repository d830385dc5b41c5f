// Language files as the loader reads them, and the writer that changes values
// in place. The writer checks its own result with both of the library's
// readers before anything is written: the new bytes must give exactly the
// asked texts, and every other key exactly what it gave before.
#include "tools/catalogue.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "api/codes.h"
#include "inspect/entry_listing.h"
#include "inspect/profile_listing.h"
#include "loader/escape_table.h"
#include "loader/line_reader.h"
#include "platform/file.h"
#include "platform/file_write.h"
#include "platform/path.h"
#include "profile/profile_rules.h"
#include "profile/profile_string_reader.h"
#include "util/ascii.h"
#include "util/utf.h"

namespace qxtools {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

void ReadEntries(Catalogue& c) {
    qx::StringTable table;
    const qx::LoaderInspection li = qx::InspectLoader(c.bytes.data(), c.bytes.size(), table);
    if (!li.decoded) {
        c.state = CatalogueState::kRefused;
        return;
    }
    c.encoding = li.encoding;
    if (li.encoding == qx::Encoding::kUtf16Le && LooksEightBit(c.bytes.data(), c.bytes.size())) {
        c.state = CatalogueState::kNoMark;
        return;
    }
    c.state = CatalogueState::kRead;

    std::vector<std::u16string> pending;  // comment lines since the last other line
    for (const qx::LoaderRead& r : li.reads) {
        if (r.part > 0) continue;
        size_t b = 0;
        while (b < r.text.size() && (IsBlank(r.text[b]) || r.text[b] == u'\r')) ++b;
        if (b == r.text.size() || r.text[b] == u'\n') {
            pending.clear();
            continue;
        }
        const std::u16string rest = r.text.substr(b);
        if (rest[0] == u';') {
            std::u16string note = rest.substr(1);
            while (!note.empty() &&
                   (note.back() == u'\n' || note.back() == u'\r' || IsBlank(note.back())))
                note.pop_back();
            size_t nb = 0;
            while (nb < note.size() && IsBlank(note[nb])) ++nb;
            pending.push_back(note.substr(nb));
            continue;
        }
        const bool entry = r.is_entry && rest[0] != u'=' &&
                           !(rest[0] == u'[' && rest.find(u']') != std::u16string::npos);
        if (entry && !c.index.count(r.key)) {
            CatalogueEntry e;
            e.key = r.key;
            const auto v = table.Find(r.key);
            e.text = v ? std::u16string(*v) : std::u16string();
            // The line's own line break, when it has one; a last line without
            // one may still end its value with an escaped "\n".
            const bool broken = !r.text.empty() && r.text.back() == u'\n';
            if (broken && !e.text.empty() && e.text.back() == u'\n') e.text.pop_back();
            e.raw = r.text.substr(r.text.find(u'=') + 1);
            if (!e.raw.empty() && e.raw.back() == u'\n') e.raw.pop_back();
            e.line = r.line;
            e.comments = std::move(pending);
            c.index.emplace(e.key, c.entries.size());
            c.entries.push_back(std::move(e));
        }
        pending.clear();
    }
}

}  // namespace

bool LooksEightBit(const char* bytes, size_t size) {
    return size >= 2 && !std::memchr(bytes, 0, size);
}

Catalogue CatalogueFromBytes(const std::string& bytes, const std::string& name) {
    Catalogue c;
    c.name = name;
    c.bytes = bytes;
    ReadEntries(c);
    return c;
}

Catalogue ReadCatalogue(const std::u16string& folder, int32_t language) {
    Catalogue c;
    const qx::Language& lang = qx::LanguageCatalogue(language);
    c.path = qx::platform::JoinPath(folder, lang.file_name);
    c.name = qx::ToUtf8(lang.file_name);
    // The library's own rule: a path that does not fit is never opened.
    if (c.path.size() >= qx::platform::kMaxPathUnits) {
        c.state = CatalogueState::kPathTooLong;
        return c;
    }
    qx::platform::ByteBuffer buffer;
    const qx::platform::FileResult read =
        qx::platform::ReadFile(c.path.c_str(), buffer, qx::platform::FileSharing::kReadersOnly);
    if (read == qx::platform::FileResult::kAbsent) {
        c.state = CatalogueState::kAbsent;
        return c;
    }
    if (read == qx::platform::FileResult::kFailed) {
        c.state = CatalogueState::kUnreadable;
        if (qx::platform::FollowLinks(c.path).outcome == qx::platform::FollowedPath::kLoop) {
            c.why = "a link that leads to itself";
            return c;
        }
        std::string why;
        const qx::platform::PathKind kind = qx::platform::KindOf(c.path, &why);
        c.why = kind == qx::platform::PathKind::kFile
                    ? "cannot be read (held by another program, no permission, or an I/O error)"
                : kind == qx::platform::PathKind::kAbsent ? "cannot be read (it vanished)"
                : kind == qx::platform::PathKind::kFailed ? "cannot be read (" + why + ")"
                                                          : why + ", not a regular file";
        return c;
    }
    c.bytes.assign(buffer.data(), buffer.size());
    ReadEntries(c);
    return c;
}

std::string StateText(const Catalogue& c) {
    switch (c.state) {
        case CatalogueState::kRead:
            break;
        case CatalogueState::kAbsent:
            return "no such file";
        case CatalogueState::kUnreadable:
            return c.why.empty() ? "cannot be read" : c.why;
        case CatalogueState::kRefused:
            return "it begins with FE FF (UTF-16BE), which the loader refuses";
        case CatalogueState::kNoMark:
            return "8-bit text without EF BB BF, which the loader reads as UTF-16LE (save it as "
                   "UTF-8 with EF BB BF)";
        case CatalogueState::kPathTooLong:
            return "its path is longer than 259 characters, so the library opens nothing";
    }
    return "read";
}

std::string FoldedKey(const std::u16string& key) {
    std::string s = qx::ToUtf8(key);
    for (char& c : s) c = static_cast<char>(qx::FoldAscii(c));
    return s;
}

std::string KeyProblem(const std::u16string& key) {
    if (key.empty()) return "an empty key";
    if (key.find(u'=') != std::u16string::npos) return "a key holding \"=\"";
    for (char16_t c : key)
        if (c < 0x20 || c == 0x7F || c == 0xFFFD || (c & 0xF800) == 0xD800)
            return "a key holding a control character or no character at all";
    if (IsBlank(key.front()) || IsBlank(key.back()))
        return "a key beginning or ending with a blank";
    if (key[0] == u';' || key[0] == u'[') return "a key beginning with \";\" or \"[\"";
    if (key.size() > 256) return "a key of more than 256 characters";
    return "";
}

namespace {

// The value written so that the loader's escape passes give back `text`; false
// when no writing can (a backslash before a letter whose pass runs before the
// backslash pass), or when the text holds what no line can (U+0000, U+001A,
// lone surrogates).
bool Encode(const std::u16string& text, std::u16string& out, std::string& why) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == 0 || c == 0x1A) {
            why = c ? "U+001A, which ends the text for the loader" : "U+0000";
            return false;
        }
        if ((c & 0xFC00) == 0xD800 && !(i + 1 < text.size() && (text[i + 1] & 0xFC00) == 0xDC00)) {
            why = "a lone surrogate";
            return false;
        }
        if ((c & 0xFC00) == 0xDC00 && !(i > 0 && (text[i - 1] & 0xFC00) == 0xD800)) {
            why = "a lone surrogate";
            return false;
        }
        bool escaped = false;
        for (size_t row = 0; row < qx::kBackslashRow; ++row) {
            const qx::Escape& e = qx::kEscapeTable[row];
            if (c == e.replacement && e.replacement < 0x20) {
                out += u'\\';
                out += e.after_backslash;
                escaped = true;
            }
        }
        if (escaped) continue;
        if (c == u'\\') {
            const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
            for (size_t row = 0; row < qx::kBackslashRow; ++row)
                if (next == qx::kEscapeTable[row].after_backslash && next >= u'a' && next <= u'z') {
                    why = std::string("a backslash before \"") + static_cast<char>(next) +
                          "\", which the loader always reads as an escape";
                    return false;
                }
            // "\?" would lose its backslash to the last pass: double it twice.
            out += next == u'?' ? u"\\\\\\\\" : u"\\\\";
            continue;
        }
        out += c;
    }
    return true;
}

struct ByteLine {
    size_t begin;        // first byte (after a BOM on line 1)
    size_t content_end;  // before CR LF or LF
    size_t end;          // after the LF, or the end of the bytes
};

// The file's lines as byte ranges of its own encoding, so that every line
// not changed is copied byte for byte.
class Layout {
public:
    Layout(const std::string& bytes, qx::Encoding encoding)
        : b_(bytes), unit_(encoding == qx::Encoding::kUtf8 ? 1 : 2) {
        size_t at = 0;
        if (unit_ == 1 && b_.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
        if (unit_ == 2 && b_.size() >= 2 && b_.compare(0, 2, "\xFF\xFE") == 0) at = 2;
        start_ = at;
        const size_t usable = b_.size() - (b_.size() - at) % unit_;
        while (at < usable) {
            size_t p = at;
            while (p < usable && Unit(p) != u'\n') p += unit_;
            const size_t end = p < usable ? p + unit_ : usable;
            size_t content_end = p;
            if (p < usable && p > at && Unit(p - unit_) == u'\r') content_end = p - unit_;
            lines_.push_back({at, content_end, end});
            if (!eol_set_ && p < usable) {
                eol_ = content_end < p ? u"\r\n" : u"\n";
                eol_set_ = true;
            }
            at = end;
        }
    }
    char16_t Unit(size_t at) const {
        const unsigned char lo = static_cast<unsigned char>(b_[at]);
        if (unit_ == 1) return lo;
        return static_cast<char16_t>(lo | static_cast<unsigned char>(b_[at + 1]) << 8);
    }
    std::u16string Text(const ByteLine& l) const {
        if (unit_ == 1) return qx::ToUtf16(b_.substr(l.begin, l.content_end - l.begin));
        std::u16string s;
        for (size_t p = l.begin; p < l.content_end; p += 2) s += Unit(p);
        return s;
    }
    std::string Bytes(const std::u16string& s) const {
        if (unit_ == 1) return qx::ToUtf8(s);
        std::string out;
        for (char16_t c : s) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        return out;
    }
    size_t unit() const { return unit_; }
    size_t start() const { return start_; }
    const std::vector<ByteLine>& lines() const { return lines_; }
    const std::u16string& eol() const { return eol_; }

private:
    const std::string& b_;
    size_t unit_;
    size_t start_ = 0;
    std::vector<ByteLine> lines_;
    std::u16string eol_ = u"\r\n";
    bool eol_set_ = false;
};

// What a line is to the profile service's rules (profile/profile_rules.h):
// blank, a section header (and its name), or anything else. A line may hold
// several of the service's lines, which also end at a lone CR.
struct LineShape {
    bool blank = true;
    bool header = false;
    std::string name;  // of the last header in the line
};

LineShape ShapeOf(const std::u16string& text) {
    LineShape shape;
    const std::string bytes = qx::ToUtf8(text);
    qx::detail::ForEachLine(bytes.data(), bytes.data() + bytes.size(),
                            [&](const qx::detail::Line& l, const char* raw_end) {
                                shape.blank = false;
                                qx::detail::Span name;
                                if (qx::detail::SectionName(l, raw_end, name)) {
                                    shape.header = true;
                                    shape.name.assign(name.p, name.n);
                                }
                                return true;
                            });
    return shape;
}

bool IsStringTable(const std::string& name) {
    const size_t n = std::strlen(qx::kProfileSection);
    return qx::EqualFoldAscii(name.data(), name.size(), qx::kProfileSection, n);
}

// A file without a byte has no encoding of its own (the loader would take
// it as UTF-16LE): it is written as a missing file is, UTF-8 with EF BB BF.
bool StartsAnew(const Catalogue& c) {
    return c.state == CatalogueState::kAbsent ||
           (c.state == CatalogueState::kRead && c.bytes.empty());
}

// Each key the loader holds, with its value as GetResource's table has it.
std::unordered_map<std::u16string, std::u16string> LoaderValues(const std::string& bytes) {
    std::unordered_map<std::u16string, std::u16string> values;
    qx::StringTable table;
    const qx::LoaderInspection li = qx::InspectLoader(bytes.data(), bytes.size(), table);
    for (const qx::LoaderRead& r : li.reads) {
        if (!r.is_entry || values.count(r.key)) continue;
        const auto v = table.Find(r.key);
        if (v) values.emplace(r.key, std::u16string(*v));
    }
    return values;
}

// The read-back check: the loader gives each changed key exactly its text
// (with the line break its line has), and both readers give every other key
// exactly what they gave before.
bool ReadsBack(const Catalogue& c, const std::string& out,
               const std::vector<PlannedChange>& planned, std::string& error) {
    const bool fresh = StartsAnew(c);
    const auto before = fresh ? decltype(LoaderValues(out))() : LoaderValues(c.bytes);
    const auto after = LoaderValues(out);
    std::unordered_map<std::u16string, std::u16string> expected = before;
    for (const PlannedChange& p : planned) {
        // A replaced value keeps its line's line end; an added line has one.
        expected[p.key] = p.new_text + (p.line_end ? u"\n" : u"");
    }
    for (const auto& [key, value] : expected) {
        auto it = after.find(key);
        if (it != after.end() && it->second == value) continue;
        bool asked = false;
        for (const PlannedChange& p : planned) asked = asked || p.key == key;
        if (asked) {
            error = "written into " + c.name + ", " + Visible(key) +
                    (it == after.end() ? " would not be found by GetResource"
                                       : " would read back as " + Visible(it->second)) +
                    " (is the section after a U+001A?)";
        } else {
            error = c.name + ": the changes would change what GetResource gives for " +
                    Visible(key) + " (" + Visible(value) + " now)";
        }
        return false;
    }
    for (const auto& [key, value] : after) {
        if (!expected.count(key)) {
            error = c.name + ": the changes would add the key " + Visible(key) +
                    " for GetResource, which was not asked for";
            return false;
        }
    }

    // The profile view: what GetResourceEX and the cross-language functions read.
    const qx::ProfileInspection pb =
        fresh ? qx::ProfileInspection()
              : qx::InspectProfile(c.bytes.data(), c.bytes.size(), qx::kProfileSection);
    const qx::ProfileInspection pa =
        qx::InspectProfile(out.data(), out.size(), qx::kProfileSection);
    std::unordered_set<std::string> changed;
    for (const PlannedChange& p : planned) changed.insert(FoldedKey(p.key));
    auto value_of = [](const qx::ProfileInspection& pi, const std::string& folded,
                       std::string& value) {
        auto it = pi.by_folded_key.find(folded);
        if (it == pi.by_folded_key.end()) return false;
        const qx::ProfileKeyLine& k = pi.keys[it->second];
        value = k.has_value ? "=" + k.value : "";
        return true;
    };
    // An added key must be its own for GetResourceEX too (a UTF-16 file has
    // no section the profile view reads, so nothing is found there at all).
    for (const PlannedChange& p : planned) {
        if (!p.added) continue;
        std::string v;
        if (value_of(pb, FoldedKey(p.key), v)) {
            error = c.name + ": " + Visible(p.key) +
                    " differs only by letter case from a key the file has, which "
                    "GetResourceEX would give in its stead";
            return false;
        }
        if ((fresh || c.encoding == qx::Encoding::kUtf8) && !value_of(pa, FoldedKey(p.key), v)) {
            error = "written into " + c.name + ", " + Visible(p.key) +
                    " would not be found by GetResourceEX";
            return false;
        }
    }
    // Every key either view has: those of the view before, then those only after.
    std::vector<const std::string*> all;
    for (const auto& kv : pb.by_folded_key) all.push_back(&kv.first);
    for (const auto& kv : pa.by_folded_key)
        if (!pb.by_folded_key.count(kv.first)) all.push_back(&kv.first);
    for (const std::string* key : all) {
        const std::string& folded = *key;
        std::string vb, va;
        const bool hb = value_of(pb, folded, vb), ha = value_of(pa, folded, va);
        if (changed.count(folded)) {
            if (hb && !ha) {
                error =
                    c.name + ": GetResourceEX would no longer find " + Visible(qx::ToUtf16(folded));
                return false;
            }
            continue;
        }
        if (hb != ha || vb != va) {
            error = c.name + ": the changes would change what GetResourceEX gives for " +
                    Visible(qx::ToUtf16(folded));
            return false;
        }
    }
    return true;
}

}  // namespace

bool PlanChanges(const Catalogue& c, const std::vector<Change>& changes, FilePlan& plan,
                 std::string& error) {
    plan = FilePlan();
    plan.bytes = c.bytes;
    plan.existing = c.entries.size();
    const bool fresh = StartsAnew(c);
    if (!fresh && c.state != CatalogueState::kRead) {
        error = c.name + ": " + StateText(c) + "; it is not changed";
        return false;
    }
    // Every change first checked and encoded.
    struct Planned {
        const Change* change;
        std::u16string line;  // key=encoded
        const CatalogueEntry* entry;
    };
    std::vector<Planned> list;
    std::unordered_map<std::u16string, const Change*> asked;
    for (const Change& ch : changes) {
        if (!asked.emplace(ch.key, &ch).second) {
            error = ch.where + ": the key " + Visible(ch.key) + " is given twice";
            return false;
        }
        const CatalogueEntry* e = c.Find(ch.key);
        if (e && e->text == ch.text) continue;
        const std::string bad = KeyProblem(ch.key);
        if (!bad.empty()) {
            error = ch.where + ": " + Visible(ch.key) + " cannot be a key (" + bad + ")";
            return false;
        }
        std::u16string encoded;
        std::string reason;
        if (!Encode(ch.text, encoded, reason)) {
            error = ch.where + ": the translation of " + Visible(ch.key) + " holds " + reason +
                    ", which " + c.name + " cannot hold so that the loader reads it back";
            return false;
        }
        const std::u16string line = ch.key + u"=" + encoded;
        if (line.size() + 1 > qx::kMaxReadUnits) {
            error = ch.where + ": the translation of " + Visible(ch.key) + " needs a line of " +
                    std::to_string(line.size() + 1) + " units in " + c.name +
                    ", more than the loader's 2047";
            return false;
        }
        list.push_back({&ch, line, e});
        plan.changes.push_back({ch.key, e ? e->text : u"", ch.text, e == nullptr, ch.where});
    }
    if (list.empty()) return true;

    std::string out;
    if (fresh) {
        out = "\xEF\xBB\xBF[STRINGTABLE]\r\n";
        for (const Planned& p : list) out += qx::ToUtf8(p.line) + "\r\n";
    } else {
        const Layout layout(c.bytes, c.encoding);
        const auto& lines = layout.lines();
        std::unordered_map<size_t, const Planned*> replace;  // line index -> change
        std::vector<const Planned*> append;
        for (size_t k = 0; k < list.size(); ++k) {
            const Planned& p = list[k];
            if (!p.entry) {
                append.push_back(&p);
                continue;
            }
            const size_t li = p.entry->line - 1;
            if (li >= lines.size() || layout.Text(lines[li]).find(u'=') == std::u16string::npos) {
                error = c.name + ":" + std::to_string(p.entry->line) + ": the line of " +
                        Visible(p.entry->key) + " cannot be changed in place";
                return false;
            }
            replace.emplace(li, &p);
            plan.changes[k].line_end = lines[li].end != lines[li].content_end;
        }
        // New keys follow the last line of the first [STRINGTABLE] section
        // that is not blank; a file without one gets the section at its end.
        const size_t none = static_cast<size_t>(-1);
        size_t section = none, last = none;
        for (size_t i = 0; i < lines.size() && !append.empty(); ++i) {
            const LineShape shape = ShapeOf(layout.Text(lines[i]));
            if (section != none && shape.header) break;
            if (section == none && shape.header && IsStringTable(shape.name)) section = i;
            if (section != none && !shape.blank) last = i;
        }
        const std::string eol = layout.Bytes(layout.eol());
        std::string added;
        if (section == none && !append.empty()) added += layout.Bytes(u"[STRINGTABLE]") + eol;
        for (const Planned* p : append) added += layout.Bytes(p->line) + eol;
        size_t after = section == none ? (lines.empty() ? none : lines.size() - 1) : last;
        size_t before = none;
        // A last line without a line end would gain one, and the loader would
        // give its value a line break: the keys go before it instead.
        if (after != none && section != none && after > section &&
            lines[after].end == lines[after].content_end) {
            before = after;
            after = none;
        }
        out = c.bytes.substr(0, layout.start());
        if (lines.empty()) out += added;
        for (size_t i = 0; i < lines.size(); ++i) {
            const ByteLine& l = lines[i];
            if (i == before) out += added;
            auto r = replace.find(i);
            if (r == replace.end()) {
                out.append(c.bytes, l.begin, l.end - l.begin);
            } else {
                // The bytes up to and with the first "=", the new value, the
                // line's own line end.
                size_t eq = l.begin;
                while (layout.Unit(eq) != u'=') eq += layout.unit();
                eq += layout.unit();
                out.append(c.bytes, l.begin, eq - l.begin);
                out += layout.Bytes(r->second->line.substr(r->second->change->key.size() + 1));
                out.append(c.bytes, l.content_end, l.end - l.content_end);
            }
            if (i == after && !added.empty()) {
                if (l.end == l.content_end) out += eol;  // the file's last line had no line end
                out += added;
            }
        }
        out.append(c.bytes, lines.empty() ? layout.start() : lines.back().end, std::string::npos);
    }
    if (!ReadsBack(c, out, plan.changes, error)) {
        plan.changes.clear();
        return false;
    }
    plan.bytes = std::move(out);
    plan.changed = true;
    plan.created = c.state == CatalogueState::kAbsent;
    return true;
}

}  // namespace qxtools
