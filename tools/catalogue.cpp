// Language files as the loader reads them, and the writer that changes values
// in place. The writer checks its own result with the loader before anything
// is written: the new bytes must give exactly the asked texts, and every other
// key its old value.
#include "tools/catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "api/codes.h"
#include "inspect/entry_listing.h"
#include "loader/escape_table.h"
#include "loader/line_reader.h"
#include "platform/file.h"
#include "tools/check.h"

namespace qxcheck {

namespace {

constexpr LanguageName kLanguages[] = {
    {1, "kor", "ko", "ko"},       {2, "jpn", "ja", "ja"}, {3, "eng", "en", "en"},
    {4, "chn", "zh_CN", "zh-CN"}, {5, "deu", "de", "de"}, {6, "rus", "ru", "ru"},
    {7, "fra", "fr", "fr"},       {8, "cze", "cs", "cs"}, {9, "cht", "zh_TW", "zh-TW"},
};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

const LanguageName& Language(int32_t code) {
    return kLanguages[code <= 1 ? 0 : code - 1];
}

CommandLine ParseCommandLine(const std::vector<std::u16string>& args,
                             const std::vector<std::u16string>& value_options,
                             const std::function<std::string(const std::u16string& option,
                                                             const std::u16string& value)>& take) {
    CommandLine line;
    auto stop = [&](std::string why) {
        line.outcome = CommandLine::kUsage;
        line.why = std::move(why);
        return line;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::u16string& a = args[i];
        if (std::find(value_options.begin(), value_options.end(), a) != value_options.end()) {
            if (i + 1 == args.size()) return stop(qx::ToUtf8(a) + " needs a value");
            const std::string why = take(a, args[++i]);
            if (!why.empty()) return stop(why);
        } else if (a == u"--help" || a == u"-h") {
            line.outcome = CommandLine::kHelp;
            return line;
        } else if (!a.empty() && a[0] == u'-') {
            return stop("unknown option " + qx::ToUtf8(a));
        } else {
            line.paths.push_back(a);
        }
    }
    return line;
}

const LanguageName* FindLanguage(const std::u16string& name) {
    if (name.size() == 1 && name[0] >= u'0' && name[0] <= u'9')
        return &Language(name[0] == u'0' ? 1 : name[0] - u'0');
    const std::string n = Lower(qx::ToUtf8(name));
    for (const LanguageName& l : kLanguages)
        if (n == l.abbrev) return &l;
    return nullptr;
}

const LanguageName* FindLanguageByCode(const std::string& code) {
    std::string c = Lower(code);
    std::replace(c.begin(), c.end(), '-', '_');
    for (const LanguageName& l : kLanguages)
        if (c == Lower(l.gettext)) return &l;
    return nullptr;
}

std::string Visible(const std::u16string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        // A surrogate pair is one character: converted together.
        if ((c & 0xFC00) == 0xD800 && i + 1 < s.size() && (s[i + 1] & 0xFC00) == 0xDC00) {
            out += qx::ToUtf8(s.substr(i++, 2));
            continue;
        }
        switch (c) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    static const char kHex[] = "0123456789ABCDEF";
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += qx::ToUtf8(std::u16string(1, c));
                }
        }
    }
    return out + "\"";
}

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
    if (folder.empty()) return name;
    const char16_t last = folder.back();
    if (last == u'/' || last == u'\\') return folder + name;
#ifdef _WIN32
    return folder + u"\\" + name;
#else
    return folder + u"/" + name;
#endif
}

Catalogue ReadCatalogue(const std::u16string& folder, int32_t language) {
    Catalogue c;
    const qx::Language& lang = qx::LanguageCatalogue(language);
    c.path = JoinPath(folder, lang.file_name);
    c.name = qx::ToUtf8(lang.file_name);
    qx::platform::ByteBuffer buffer;
    if (!qx::platform::ReadWholeFile(c.path.c_str(), buffer)) {
        qx::platform::FileStamp stamp;
        std::error_code ec;
        c.state = qx::platform::StatFile(c.path.c_str(), stamp) ||
                          std::filesystem::exists(std::filesystem::path(c.path), ec)
                      ? CatalogueState::kUnreadable
                      : CatalogueState::kAbsent;
        return c;
    }
    c.bytes.assign(buffer.data(), buffer.size());
    qx::StringTable table;
    const qx::LoaderInspection li = qx::InspectLoader(c.bytes.data(), c.bytes.size(), table);
    if (!li.decoded) {
        c.state = CatalogueState::kRefused;
        return c;
    }
    c.state = CatalogueState::kRead;
    c.encoding = li.encoding;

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
            if (!e.text.empty() && e.text.back() == u'\n') e.text.pop_back();
            e.raw = r.text.substr(r.text.find(u'=') + 1);
            if (!e.raw.empty() && e.raw.back() == u'\n') e.raw.pop_back();
            e.line = r.line;
            e.comments = std::move(pending);
            c.index.emplace(e.key, c.entries.size());
            c.entries.push_back(std::move(e));
        }
        pending.clear();
    }
    return c;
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
        if (c == u'\n' || c == u'\r') {
            why = "a line break";  // escaped above; never reached
            return false;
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

bool IsHeader(const std::u16string& line, std::u16string* name) {
    size_t b = 0;
    while (b < line.size() && IsBlank(line[b])) ++b;
    if (b == line.size() || line[b] != u'[') return false;
    const size_t close = line.find(u']', b);
    if (close == std::u16string::npos) return false;
    if (name) {
        std::u16string n = line.substr(b + 1, close - b - 1);
        while (!n.empty() && IsBlank(n.back())) n.pop_back();
        size_t nb = 0;
        while (nb < n.size() && IsBlank(n[nb])) ++nb;
        *name = n.substr(nb);
    }
    return true;
}

bool IsStringTable(std::u16string name) {
    for (char16_t& c : name)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return name == u"STRINGTABLE";
}

}  // namespace

bool ApplyChanges(const Catalogue& c, const std::vector<Change>& changes, std::string& bytes,
                  bool& changed, std::string& error) {
    changed = false;
    bytes = c.bytes;
    const bool fresh = c.state == CatalogueState::kAbsent;
    if (!fresh && c.state != CatalogueState::kRead) {
        error = c.name + ": the file cannot be read, so it is not changed";
        return false;
    }
    // Every change first checked and encoded.
    struct Planned {
        const Change* change;
        std::u16string line;  // key=encoded
        const CatalogueEntry* entry;
    };
    std::vector<Planned> plan;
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
        plan.push_back({&ch, line, e});
    }
    if (plan.empty()) return true;

    std::string out;
    if (fresh) {
        out = "\xEF\xBB\xBF[STRINGTABLE]\r\n";
        for (const Planned& p : plan) out += qx::ToUtf8(p.line) + "\r\n";
    } else {
        const Layout layout(c.bytes, c.encoding);
        const auto& lines = layout.lines();
        // Where each line's new value goes, and where new keys go.
        std::unordered_map<size_t, const Planned*> replace;  // line index -> change
        std::vector<const Planned*> append;
        for (const Planned& p : plan) {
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
        }
        size_t insert_after = lines.size();  // index of the line new keys follow
        bool have_section = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::u16string name;
            if (!IsHeader(layout.Text(lines[i]), &name) || !IsStringTable(name)) continue;
            have_section = true;
            insert_after = i;
            for (size_t k = i + 1; k < lines.size(); ++k) {
                const std::u16string t = layout.Text(lines[k]);
                if (IsHeader(t, nullptr)) break;
                if (std::any_of(t.begin(), t.end(), [](char16_t u) { return !IsBlank(u); }))
                    insert_after = k;
            }
            break;
        }
        const std::string eol = layout.Bytes(layout.eol());
        std::string added;
        if (!append.empty()) {
            if (!have_section) added += layout.Bytes(u"[STRINGTABLE]") + eol;
            for (const Planned* p : append) added += layout.Bytes(p->line) + eol;
        }
        out = c.bytes.substr(0, layout.start());
        if (lines.empty()) out += added;
        for (size_t i = 0; i < lines.size(); ++i) {
            const ByteLine& l = lines[i];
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
            if (i == insert_after && !added.empty()) {
                if (l.end == l.content_end) out += eol;  // the file's last line had no line end
                out += added;
            }
        }
        out.append(c.bytes, lines.empty() ? layout.start() : lines.back().end, std::string::npos);
    }

    // The loader must read back exactly the asked texts, and the rest as before.
    qx::StringTable before, after;
    if (!fresh) qx::InspectLoader(c.bytes.data(), c.bytes.size(), before);
    qx::InspectLoader(out.data(), out.size(), after);
    auto text_of = [](const qx::StringTable& t, const std::u16string& key, bool& found) {
        const auto v = t.Find(key);
        found = v.has_value();
        std::u16string s = v ? std::u16string(*v) : std::u16string();
        if (!s.empty() && s.back() == u'\n') s.pop_back();
        return s;
    };
    for (const Planned& p : plan) {
        bool found;
        if (text_of(after, p.change->key, found) != p.change->text || !found) {
            error = p.change->where + ": written into " + c.name + ", " + Visible(p.change->key) +
                    " would not read back as translated (is it after a U+001A?)";
            return false;
        }
    }
    for (const CatalogueEntry& e : c.entries) {
        if (asked.count(e.key)) continue;
        bool found_before, found_after;
        if (text_of(before, e.key, found_before) != text_of(after, e.key, found_after) ||
            found_before != found_after) {
            error = c.name + ":" + std::to_string(e.line) + ": the changes would change " +
                    Visible(e.key) + " too";
            return false;
        }
    }
    bytes = std::move(out);
    changed = true;
    return true;
}

namespace {

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    return !f.fail();
}

}  // namespace

bool ReplaceFile(const std::u16string& path, const std::string& bytes, std::string& error) {
    const std::filesystem::path target(path);
    std::filesystem::path temp = target;
    temp += ".qxres-new";
    if (!WriteBytes(temp, bytes)) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        error = qx::ToUtf8(temp.u16string()) + ": cannot be written";
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        error = qx::ToUtf8(path) + ": cannot be replaced (" + ec.message() + ")";
        return false;
    }
    return true;
}

bool WriteNewFile(const std::u16string& path, const std::string& bytes, std::string& error) {
    if (!WriteBytes(std::filesystem::path(path), bytes)) {
        error = qx::ToUtf8(path) + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace qxcheck
