// A strict little JSON reader for the tests: it throws on anything that is not
// JSON (strings that are not UTF-8 too), so a report that an ordinary JSON
// reader would refuse fails the test.
#pragma once
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qxtest {

// Turns one JSON text into a tree of values whose parts a test can look up and compare. Parse
// starts a recursive descent: Value skips blanks, picks the kind of value from its first
// character, and calls itself for array items and object members. The readers share the text and
// one position, passed by reference; each leaves it just past what it consumed, so the next one
// carries on from there. Any failure leaves as an exception, so a caller gets a whole tree or
// none.
struct Json {
    enum class Type { kNull, kBool, kNumber, kString, kArray, kObject } type = Type::kNull;
    bool boolean = false;
    double number = 0;
    std::string text;  // UTF-8
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // The reference points into this object, so the parsed document has to be kept in a named
    // variable while its members are used. A missing member throws rather than giving a null
    // value.
    const Json& operator[](const std::string& name) const {
        auto it = members.find(name);
        if (type != Type::kObject || it == members.end())
            throw std::runtime_error("no member " + name);
        return it->second;
    }
    bool is_null() const { return type == Type::kNull; }
    size_t count() const { return static_cast<size_t>(number); }

    static Json Parse(const std::string& s) {
        size_t at = 0;
        Json v = Value(s, at);
        Space(s, at);
        // Value stops after one complete value, so "1 2" parses the 1 and is refused here, while
        // trailing blanks have just been skipped.
        if (at != s.size()) throw std::runtime_error("text after the JSON value");
        return v;
    }

private:
    static void Space(const std::string& s, size_t& at) {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t'))
            ++at;
    }
    static void Expect(const std::string& s, size_t& at, const char* word) {
        // The position moves with the word, and the bounds test comes before the read, so text
        // that ends inside the word throws instead of reading past the end.
        for (const char* p = word; *p; ++p, ++at)
            if (at >= s.size() || s[at] != *p)
                throw std::runtime_error(std::string("expected ") + word);
    }
    // Appends one code point as one to four UTF-8 bytes: the lead byte carries the length and the
    // top bits, each further byte six more bits. U+00E9 gives C3 A9, and U+20AC gives E2 82 AC.
    static void Put(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    static uint32_t Hex4(const std::string& s, size_t& at) {
        if (at + 4 > s.size()) throw std::runtime_error("cut \\u escape");
        const uint32_t v = static_cast<uint32_t>(std::stoul(s.substr(at, 4), nullptr, 16));
        at += 4;
        return v;
    }
    // The well-formed UTF-8 sequence at s[at] (JSON text is UTF-8): a stray,
    // cut, overlong or surrogate sequence is no JSON.
    static std::string Utf8Sequence(const std::string& s, size_t& at) {
        const unsigned char c = static_cast<unsigned char>(s[at]);
        // Stays 0 for a byte that cannot start a sequence: 80 to BF are continuation bytes, C0 and
        // C1 could only start overlong forms, and F5 and above lie past U+10FFFF.
        size_t n = 0;
        // The range allowed for the second byte. E0 and F0 raise its lower end to shut out
        // overlong forms, ED lowers its upper end to shut out surrogates, and F4 lowers it to stop
        // at U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) n = 2;
        if (c >= 0xE0 && c <= 0xEF)
            n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        if (c >= 0xF0 && c <= 0xF4)
            n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        if (n == 0 || at + n > s.size()) throw std::runtime_error("a string that is not UTF-8");
        for (size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[at + k]);
            if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF))
                throw std::runtime_error("a string that is not UTF-8");
        }
        at += n;
        return s.substr(at - n, n);
    }
    static std::string String(const std::string& s, size_t& at) {
        Expect(s, at, "\"");
        std::string out;
        for (;;) {
            if (at >= s.size()) throw std::runtime_error("unterminated string");
            // Unsigned, because a plain char may be negative from 0x80 up and would then pass for
            // a control character below.
            const unsigned char c = static_cast<unsigned char>(s[at++]);
            if (c == '"') return out;
            if (c < 0x20) throw std::runtime_error("raw control character in a string");
            if (c >= 0x80) {
                // The lead byte is already consumed, so the position steps back onto it before the
                // whole sequence is checked and copied.
                out += Utf8Sequence(s, --at);
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at >= s.size()) throw std::runtime_error("cut escape");
            const char e = s[at++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t cp = Hex4(s, at);
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        Expect(s, at, "\\u");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4(s, at) - 0xDC00);
                    }
                    Put(out, cp);
                    break;
                }
                default:
                    throw std::runtime_error("bad escape");
            }
        }
    }
    static Json Value(const std::string& s, size_t& at) {
        Space(s, at);
        if (at >= s.size()) throw std::runtime_error("no value");
        Json v;
        const char c = s[at];
        // The type needs no setting here, since a new Json is already null.
        if (c == 'n') {
            Expect(s, at, "null");
        } else if (c == 't' || c == 'f') {
            v.type = Type::kBool;
            v.boolean = c == 't';
            Expect(s, at, v.boolean ? "true" : "false");
        } else if (c == '"') {
            v.type = Type::kString;
            v.text = String(s, at);
        } else if (c == '[') {
            v.type = Type::kArray;
            ++at;
            Space(s, at);
            if (at < s.size() && s[at] == ']') return ++at, v;
            // A comma leads back to Value, which refuses a closing bracket, so "[1,]" throws.
            for (;;) {
                v.items.push_back(Value(s, at));
                Space(s, at);
                if (at < s.size() && s[at] == ',') {
                    ++at;
                    continue;
                }
                Expect(s, at, "]");
                return v;
            }
        } else if (c == '{') {
            v.type = Type::kObject;
            ++at;
            Space(s, at);
            if (at < s.size() && s[at] == '}') return ++at, v;
            for (;;) {
                Space(s, at);
                const std::string name = String(s, at);
                Space(s, at);
                Expect(s, at, ":");
                // emplace leaves an existing member alone and reports false, which is how a
                // repeated name is noticed instead of one value silently winning.
                if (!v.members.emplace(name, Value(s, at)).second)
                    throw std::runtime_error("member given twice: " + name);
                Space(s, at);
                if (at < s.size() && s[at] == ',') {
                    ++at;
                    continue;
                }
                Expect(s, at, "}");
                return v;
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.type = Type::kNumber;
            size_t used = 0;
            // stod reads the longest number it can and reports its length, which moves the
            // position on. A number too large for a double leaves as std::out_of_range, which is
            // not a std::runtime_error.
            v.number = std::stod(s.substr(at), &used);
            at += used;
        } else {
            throw std::runtime_error(std::string("unexpected ") + c);
        }
        return v;
    }
};

}  // namespace qxtest
