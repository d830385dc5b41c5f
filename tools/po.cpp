// gettext PO files: written the way msgfmt and msgmerge expect them, read
// strictly enough that a file this program cannot use as it stands is refused
// with its line.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "tools/formats.h"
#include "util/utf.h"

namespace qxtools {

namespace {

// Where the first byte that is no part of well-formed UTF-8 (or a U+0000)
// stands; npos when there is none.
size_t FirstBadUtf8(const std::string& s) {
    const auto* begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = begin + s.size();
    for (const unsigned char* p = begin; p < end;) {
        // A zero byte gets length 0 without asking Utf8SequenceLength, so a U+0000 is found like a
        // malformed sequence. Whole sequences are stepped over, so the offset returned is where
        // the bad one starts, not a byte inside a good character.
        const size_t n = *p ? qx::Utf8SequenceLength(p, end) : 0;
        if (n == 0) return static_cast<size_t>(p - begin);
        p += n;
    }
    return std::string::npos;
}

}  // namespace

bool ValidUtf8(const std::string& s) {
    return FirstBadUtf8(s) == std::string::npos;
}

namespace {

// Works byte by byte. Bytes from 0x80 up fall to the default case and go out as they are, so UTF-8
// text stays readable in the file; the cast to unsigned char keeps them from counting as negative,
// and so as control characters.
std::string Escape(const std::string& s) {
    std::string out;
    for (const char byte : s) {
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
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\v':
                out += "\\v";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char oct[8];
                    // Three digits are written even for small values, because the reader takes up
                    // to three: byte 1 followed by the text "7" becomes \0017, which reads back as
                    // \001 and then 7. With fewer digits the 7 would join the escape.
                    std::snprintf(oct, sizeof oct, "\\%03o", c);
                    out += oct;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

// keyword "text", or keyword "" and one line per line break of the text.
std::string Field(const char* keyword, const std::string& s) {
    // A text whose only line break is its last character still fits on the keyword's line:
    // "Open\n" gives msgid "Open\n", while "a\nb" gives msgid "" followed by "a\n" and "b".
    const size_t lf = s.find('\n');
    if (lf == std::string::npos || lf + 1 == s.size())
        return std::string(keyword) + " \"" + Escape(s) + "\"\n";
    std::string out = std::string(keyword) + " \"\"\n";
    for (size_t at = 0; at < s.size();) {
        size_t end = s.find('\n', at);
        end = end == std::string::npos ? s.size() : end + 1;
        out += "\"" + Escape(s.substr(at, end - at)) + "\"\n";
        at = end;
    }
    return out;
}

}  // namespace

// An empty language makes the catalogue a template: each msgstr is then left empty, whatever the
// units hold. `date` goes into the header unescaped, unlike the languages, so it must hold no
// quote, backslash or line break.
std::string WritePo(const Catalog& c, const std::string& date) {
    const bool templ = c.language.empty();
    // A header field is one line: its value escaped, any line break in it
    // written as a blank.
    auto field = [](std::string v) {
        for (char& ch : v)
            if (ch == '\n' || ch == '\r') ch = ' ';
        return Escape(v);
    };
    const std::string language = field(c.language), source = field(c.source_language);
    std::string out;
    out += templ ? "# Source texts of the qxres resource files, for translation.\n"
                 : "# Translations of the qxres resource files (" + language + ").\n";
    // The header is the entry with an empty msgid and no msgctxt, which is how ReadPo knows it.
    // Its fields are continuation lines of this msgstr, so each ends in an escaped line break
    // inside the quotes and a real one after them.
    out += "msgid \"\"\nmsgstr \"\"\n";
    out += "\"Project-Id-Version: qxres resources\\n\"\n";
    out += "\"Report-Msgid-Bugs-To: \\n\"\n";
    out += "\"POT-Creation-Date: " + date + "\\n\"\n";
    out += "\"PO-Revision-Date: " + date + "\\n\"\n";
    out += "\"Last-Translator: qxres export\\n\"\n";
    out += "\"Language-Team: " + (templ ? std::string("none") : language) + "\\n\"\n";
    out += "\"Language: " + language + "\\n\"\n";
    if (!source.empty()) out += "\"X-Source-Language: " + source + "\\n\"\n";
    out += "\"MIME-Version: 1.0\\n\"\n";
    out += "\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    out += "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    out += "\"X-Generator: qxres export\\n\"\n";
    for (const Unit& u : c.units) {
        out += "\n";
        for (const std::string& note : u.comments) out += "#. " + note + "\n";
        if (!u.file.empty()) out += "#: " + u.file + ":" + std::to_string(u.line) + "\n";
        // gettext's own checks (msgfmt --check-format, PO editors) then hold
        // the translation's conversions to the source's.
        if (u.c_format) out += "#, c-format\n";
        // The key goes out as the context, so two keys with the same source text stay two entries,
        // and ReadPo can give each translation back to its key.
        out += Field("msgctxt", u.key);
        out += Field("msgid", u.source);
        out += Field("msgstr", templ ? std::string() : u.target);
    }
    return out;
}

namespace {

// Carries the place for complaints: the caller keeps `line` at the line being read, and both
// references must outlive the reader. Obsolete entries get a reader of their own, with a throwaway
// error string.
struct Reader {
    const std::string& name;
    std::string& error;
    size_t line = 0;

    bool Fail(const std::string& what) {
        error = name + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    // A C-quoted string starting at s[at] == '"'; nothing but blanks after it.
    bool String(const std::string& s, size_t at, std::string& out) {
        // The decoded text is added to `out`, which is not cleared first; continuation lines rely
        // on this. On a refusal `out` may already hold the part read before the error.
        if (at >= s.size() || s[at] != '"') return Fail("expected a quoted string");
        ++at;
        for (;;) {
            if (at >= s.size()) return Fail("a string without its closing quote");
            const char c = s[at++];
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= s.size()) return Fail("a string without its closing quote");
            const char e = s[at++];
            // The two tables run in step: 't' stands third in `from`, and the third character of
            // `to` is a tab. The test on `e` is needed because strchr also finds the terminating
            // zero.
            static const char from[] = "nrtabfv\\\"'?";
            static const char to[] = "\n\r\t\a\b\f\v\\\"'?";
            const char* simple = e ? std::strchr(from, e) : nullptr;
            if (simple) {
                out += to[simple - from];
            } else if (e >= '0' && e <= '7') {
                int v = e - '0';
                // At most two more digits, three in all: \303 gives 3*64 + 0*8 + 3 = 195, the byte
                // 0xC3. \400 is 256 and does not fit a byte; zero is refused like a U+0000 in the
                // file itself.
                for (int k = 0; k < 2 && at < s.size() && s[at] >= '0' && s[at] <= '7'; ++k)
                    v = v * 8 + (s[at++] - '0');
                if (v == 0 || v > 255) return Fail("an octal escape out of range");
                out += static_cast<char>(v);
            } else if (e == 'x') {
                int v = 0, digits = 0;
                // Reading stops after two digits: \x414 is the byte 0x41 and then the text 4.
                // Setting bit 0x20 folds capitals to small letters, so 'F' and 'f' both give 15.
                while (at < s.size() && std::isxdigit(static_cast<unsigned char>(s[at])) &&
                       digits < 2) {
                    const char h = s[at++];
                    v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                    ++digits;
                }
                if (!digits || v == 0) return Fail("a bad hexadecimal escape");
                out += static_cast<char>(v);
            } else {
                return Fail(std::string("an unknown escape \\") + e);
            }
        }
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
        if (at != s.size()) return Fail("text after the closing quote");
        return true;
    }
};

// A "#," line's flags are separated by commas: "no-c-format" is not "c-format".
bool HasFlag(const std::string& line, const char* flag) {
    for (size_t from = 2; from < line.size();) {
        size_t to = line.find(',', from);
        if (to == std::string::npos) to = line.size();
        size_t first = from, last = to;
        while (first < last && (line[first] == ' ' || line[first] == '\t')) ++first;
        while (last > first &&
               (line[last - 1] == ' ' || line[last - 1] == '\t' || line[last - 1] == '\r'))
            --last;
        if (line.compare(first, last - first, flag) == 0) return true;
        from = to + 1;
    }
    return false;
}

// Searches the header after its escapes are read, so its fields are divided by real line breaks.
// The first match counts, and the case of the name matters; an absent field and an empty one both
// give an empty string.
std::string HeaderField(const std::string& header, const std::string& field) {
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find('\n', at);
        if (end == std::string::npos) end = header.size();
        const std::string l = header.substr(at, end - at);
        // The colon is part of the comparison, so that Language does not match the line
        // Language-Team.
        if (l.compare(0, field.size() + 1, field + ":") == 0) {
            std::string v = l.substr(field.size() + 1);
            while (!v.empty() && v.front() == ' ') v.erase(0, 1);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.pop_back();
            return v;
        }
        at = end + 1;
    }
    return "";
}

}  // namespace

// Walks the lines once, gathering an entry in `p` until the next one begins or the file ends;
// finish then checks it and files it as the header or as a unit. `c` is added to, not cleared, and
// after a refusal may hold the units read so far, so the caller must look at the result first.
bool ReadPo(const std::string& bytes, const std::string& name, Catalog& c, std::string& error) {
    Reader rd{name, error};
    const size_t bad = FirstBadUtf8(bytes);
    if (bad != std::string::npos) {
        rd.line = 1;
        for (size_t k = 0; k < bad; ++k) rd.line += bytes[k] == '\n';
        return rd.Fail("bytes that are not UTF-8 (or a U+0000)");
    }
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;

    // Obsolete entries ("#~ msgid ..."): not imported, only counted. Their
    // strings are read leniently: a bad one costs its text, not the file.
    Unit old;
    bool old_any = false, old_str = false;
    std::string* old_cont = nullptr;
    auto old_finish = [&]() {
        if (old_any) c.obsolete.push_back(old);
        old = Unit();
        old_any = old_str = false;
        old_cont = nullptr;
    };
    auto Obsolete = [&](const std::string& line, size_t at) -> bool {
        std::string l = line.substr(2);
        if (!l.empty() && l[0] == ' ') l.erase(0, 1);
        if (l.empty() || l[0] == '|') return true;  // "#~|": a previous msgid
        std::string ignored;
        Reader lenient{name, ignored};
        if (l[0] == '"') {
            std::string more;
            if (old_cont && lenient.String(l, 0, more)) *old_cont += more;
            return true;
        }
        const size_t sp = l.find_first_of(" \t");
        const std::string kw = l.substr(0, sp);
        size_t q = sp == std::string::npos ? l.size() : sp;
        while (q < l.size() && (l[q] == ' ' || l[q] == '\t')) ++q;
        if (kw == "msgctxt" || kw == "msgid") {
            // A msgid after a msgctxt belongs to the same entry; a msgstr already seen, or a
            // msgctxt when either string has been read, means that a new one starts.
            if (old_str || (kw == "msgctxt" && old_any)) old_finish();
            if (!old_any) old.at = at;
            old_any = true;
            std::string& into = kw == "msgctxt" ? old.key : old.source;
            into.clear();
            old_cont = lenient.String(l, q, into) ? &into : nullptr;
        } else if (kw == "msgstr" || kw.compare(0, 7, "msgstr[") == 0) {
            old_str = true;
            old.target.clear();
            old_cont = lenient.String(l, q, old.target) ? &old.target : nullptr;
        }
        return true;
    };

    // The entry being read, and which of its strings the continuation lines add to.
    struct Pending {
        Unit unit;
        // The flags tell a string that was given from one that is empty: the header has an empty
        // msgid, an untranslated entry an empty msgstr. `any` is set by comments too, and `first`
        // is the line where the entry, comments included, began.
        bool has_ctx = false, has_id = false, has_str = false, any = false;
        size_t first = 0;
    } p;
    std::string* cont = nullptr;
    bool header_seen = false;
    std::string header;
    auto finish = [&]() -> bool {
        if (!p.any) return true;
        if (!p.has_id || !p.has_str) {
            // The reader may already stand at the line that closed the entry, so the complaint is
            // moved back to the line where it began.
            rd.line = p.first;
            return rd.Fail("an entry without msgid or msgstr");
        }
        // An escape such as \x82 makes a byte that UTF-8 cannot stand on, in
        // the header's fields too.
        if (!ValidUtf8(p.unit.key) || !ValidUtf8(p.unit.source) || !ValidUtf8(p.unit.target)) {
            rd.line = p.first;
            return rd.Fail("a string that is not UTF-8 once its escapes are read");
        }
        if (!p.has_ctx && p.unit.source.empty()) {
            if (header_seen) {
                rd.line = p.first;
                return rd.Fail("a second header entry");
            }
            header_seen = true;
            header = p.unit.target;
        } else if (!p.has_ctx) {
            rd.line = p.first;
            return rd.Fail("an entry without msgctxt: it names no key");
        } else {
            p.unit.at = p.first;
            c.units.push_back(p.unit);
        }
        p = Pending();
        cont = nullptr;
        return true;
    };

    for (size_t at = start; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string l = bytes.substr(at, end - at);
        at = end + 1;
        ++rd.line;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        size_t b = 0;
        while (b < l.size() && (l[b] == ' ' || l[b] == '\t')) ++b;
        l = l.substr(b);
        if (l.compare(0, 2, "#~") != 0) old_finish();
        if (l.empty()) {
            // A blank line ends the string but not the entry: a msgstr may still follow its msgid
            // after one.
            cont = nullptr;
            continue;
        }
        if (l[0] == '#') {
            if (l.compare(0, 2, "#~") == 0) {
                if (!Obsolete(l, rd.line)) return false;
                continue;
            }
            // Comments stand before the entry they describe, so one that comes after a msgstr
            // closes that entry and starts the next; before the msgstr it belongs to the entry
            // being read.
            if (p.has_str && !finish()) return false;
            if (!p.any) p.first = rd.line;
            p.any = true;
            cont = nullptr;
            if (l.compare(0, 2, "#,") == 0) {
                if (l.find("fuzzy") != std::string::npos) p.unit.fuzzy = true;
                if (HasFlag(l, "c-format")) p.unit.c_format = true;
            } else if (l.compare(0, 2, "#.") == 0) {
                // "#." and the one blank gettext writes after it.
                const size_t from = l.size() > 2 && (l[2] == ' ' || l[2] == '\t') ? 3 : 2;
                p.unit.comments.push_back(l.substr(from));
            }
            continue;
        }
        if (l[0] == '"') {
            if (!cont) return rd.Fail("a string that continues nothing");
            if (!rd.String(l, 0, *cont)) return false;
            continue;
        }
        const size_t sp = l.find_first_of(" \t");
        const std::string kw = l.substr(0, sp);
        size_t q = sp == std::string::npos ? l.size() : sp;
        while (q < l.size() && (l[q] == ' ' || l[q] == '\t')) ++q;
        if (kw == "msgid_plural" || kw.compare(0, 7, "msgstr[") == 0)
            return rd.Fail("plural forms, which resource values do not have");
        if (kw == "msgctxt" || kw == "msgid") {
            if (p.has_str && !finish()) return false;
            // msgctxt is refused after msgid as well, which fixes the order of the two and leaves
            // `target` empty when String adds to it.
            if (kw == "msgctxt" ? p.has_ctx || p.has_id : p.has_id)
                return rd.Fail(kw + " given twice in one entry");
            if (!p.any) p.first = rd.line;
            p.any = true;
            std::string& target = kw == "msgctxt" ? p.unit.key : p.unit.source;
            (kw == "msgctxt" ? p.has_ctx : p.has_id) = true;
            if (!rd.String(l, q, target)) return false;
            cont = &target;
            continue;
        }
        if (kw == "msgstr") {
            if (!p.has_id) return rd.Fail("msgstr without msgid");
            if (p.has_str) return rd.Fail("msgstr given twice in one entry");
            p.has_str = true;
            if (!rd.String(l, q, p.unit.target)) return false;
            cont = &p.unit.target;
            continue;
        }
        return rd.Fail("a line that is no PO syntax: " + l.substr(0, 40));
    }
    if (!finish()) return false;
    old_finish();

    // Looked at only now, since the header entry may stand anywhere in the file. Without one, the
    // two languages of `c` stay as they came.
    if (header_seen) {
        const std::string type = HeaderField(header, "Content-Type");
        const size_t cs = type.find("charset=");
        // "text/plain; charset=UTF-8" gives "utf-8" after the loop below. A type without a charset
        // passes; ASCII passes because it is a subset of UTF-8.
        std::string charset = cs == std::string::npos ? "" : type.substr(cs + 8);
        for (char& ch : charset)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (!charset.empty() && charset != "utf-8" && charset != "utf8" && charset != "ascii" &&
            charset != "us-ascii") {
            rd.line = 1;
            return rd.Fail("charset " + charset + ": only UTF-8 is read");
        }
        c.language = HeaderField(header, "Language");
        c.source_language = HeaderField(header, "X-Source-Language");
    }
    return true;
}

}  // namespace qxtools
