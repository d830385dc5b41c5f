// XLIFF 1.2 files, and the small XML reader they need: elements, attributes,
// text, character references, CDATA, comments and processing instructions.
// A document type declaration is refused: nothing here expands entities.
#include <map>
#include <memory>

#include "tools/formats.h"

namespace qxtools {

namespace {

// Code points of the UTF-8 text, one by one; the text is valid UTF-8.
template <class F>
void EachCodePoint(const std::string& s, F f) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the sequence, and the mask below keeps its payload
        // bits. For C3 A9, n is 2, C3 & 1F is 3, and 3 << 6 | 29 (hex) gives U+00E9.
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        // The test against s.size() keeps a sequence cut off at the end from being read past the
        // string.
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        f(cp, s.substr(i, n));
        i += n;
    }
}

// The characters XML 1.0 allows: tab, LF and CR are the sole controls below U+0020, and
// surrogates, U+FFFE and U+FFFF are out. Chars applies it to character references, XmlCanHold to
// whole texts.
bool XmlChar(uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Escapes text so that Chars reads back the same characters. In an attribute, LF and tab must be
// written as references, because a reader turns the raw ones into blanks; between tags they may
// stand as they are.
std::string XmlText(const std::string& s, bool attribute) {
    std::string out;
    EachCodePoint(s, [&](uint32_t cp, const std::string& bytes) {
        switch (cp) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            // Escaping this one as well keeps "]]>" out of the text, where XML does not allow it.
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            case '\r':
                out += "&#13;";
                break;  // a reader turns a raw CR into LF
            case '\n':
                out += attribute ? "&#10;" : "\n";
                break;
            case '\t':
                out += attribute ? "&#9;" : "\t";
                break;
            default:
                out += bytes;
        }
    });
    return out;
}

// Encodes one code point as UTF-8. U+20AC takes the three-byte branch and gives E2 82 AC.
// Surrogates and values past U+10FFFF are not checked here: Chars refuses them with XmlChar before
// calling.
std::string Put(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// One element of the tree; a node owns its children, so pointers into the tree last as long as the
// root. The text around children is joined and its position among them is lost: <a>x<b/>y</a> has
// the text "xy" and one child.
struct Node {
    std::string name;  // local name, without a prefix
    // Keyed by the name as written, prefix included, unlike the element's own name: "xml:space"
    // stays "xml:space".
    std::map<std::string, std::string> attrs;
    std::vector<std::unique_ptr<Node>> children;
    std::string text;  // all character data directly inside
    size_t line = 0;

    // The first child of that name, or null; later ones of the same name are not seen.
    const Node* Child(const std::string& n) const {
        for (const auto& c : children)
            if (c->name == n) return c.get();
        return nullptr;
    }
    // An absent attribute and an empty one both give "". ReadXliff relies on this when it falls
    // back from resname to id.
    std::string Attr(const std::string& n) const {
        auto it = attrs.find(n);
        return it == attrs.end() ? "" : it->second;
    }
};

// A recursive-descent reader with one cursor, at_, that the parsing methods move forward. Document
// handles what surrounds the root, Element calls itself for children, and Chars handles both
// attribute values and text. A method that fails has put its message in error_ through Fail, so
// its callers just return. The input, name and error string are held by reference and must outlive
// the reader.
class XmlReader {
public:
    XmlReader(const std::string& s, const std::string& name, std::string& error)
        : s_(s), name_(name), error_(error) {}

    std::unique_ptr<Node> Document() {
        // A byte order mark is skipped; left in, it would count as text before the root element.
        if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
        std::unique_ptr<Node> root;
        for (;;) {
            Space();
            if (at_ >= s_.size()) break;
            if (Starts("<?")) {
                if (!Pi()) return nullptr;
            } else if (Starts("<!--")) {
                // Comments are tested before the bare "<!" because they begin with the same two
                // characters.
                if (!Comment()) return nullptr;
            } else if (Starts("<!")) {
                return Fail("a document type declaration, which is not read");
            } else if (Starts("<") && !root) {
                // Taken once: with a root already read, a second element falls to the last branch
                // and is refused.
                root = Element();
                if (!root) return nullptr;
            } else {
                return Fail(root ? "content after the root element"
                                 : "text before the root element");
            }
        }
        if (!root) return Fail("no root element");
        return root;
    }

private:
    // Keeps the first message: a text already in error_ is not replaced. The nullptr it returns
    // converts to an empty node pointer; methods that return bool add ", false" after the call.
    std::nullptr_t Fail(const std::string& what) {
        if (error_.empty()) error_ = name_ + ":" + std::to_string(Line()) + ": " + what;
        return nullptr;
    }
    // The line of at_, counted on from where it was last asked: the reader
    // only moves forward, so the whole input is counted once.
    size_t Line() {
        const size_t to = at_ < s_.size() ? at_ : s_.size();
        for (; counted_ < to; ++counted_) line_ += s_[counted_] == '\n';
        return line_;
    }
    // Near the end of the input fewer characters are compared, which gives false. at_ must not be
    // past the end, or compare throws.
    bool Starts(const char* p) const {
        return s_.compare(at_, std::char_traits<char>::length(p), p) == 0;
    }
    void Space() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }
    // Wider than XML's rule: a name may begin with a digit or "-", and bytes of 0x80 or more pass,
    // so UTF-8 names stay whole. Name can return an empty string, which its callers have to
    // refuse.
    static bool NameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == ':' || c == '-' || c == '.' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    std::string Name() {
        const size_t b = at_;
        while (at_ < s_.size() && NameChar(s_[at_])) ++at_;
        return s_.substr(b, at_ - b);
    }
    // Skips a processing instruction, but first looks in the XML declaration for an encoding. None
    // declared is accepted, since XML's default without a byte order mark is UTF-8.
    bool Pi() {
        const size_t end = s_.find("?>", at_);
        if (end == std::string::npos)
            return Fail("a processing instruction without its end"), false;
        const std::string pi = s_.substr(at_, end - at_);
        if (pi.compare(0, 5, "<?xml") == 0) {
            const size_t enc = pi.find("encoding");
            if (enc != std::string::npos) {
                std::string v = pi.substr(enc);
                const size_t q = v.find_first_of("\"'");
                // Finds the value between a quote and the next quote of the same kind:
                // encoding="UTF-8" gives "utf-8" once lower-cased. A value without quotes becomes
                // "" and is refused.
                const size_t q2 = q == std::string::npos ? q : v.find(v[q], q + 1);
                v = q2 == std::string::npos ? "" : v.substr(q + 1, q2 - q - 1);
                for (char& c : v)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                if (v != "utf-8" && v != "utf8")
                    return Fail("encoding " + v + ": only UTF-8 is read"), false;
            }
        }
        at_ = end + 2;
        return true;
    }
    bool Comment() {
        // The search starts after the opening "<!--", so that "<!-->" does not close itself with
        // its own dashes.
        const size_t end = s_.find("-->", at_ + 4);
        if (end == std::string::npos) return Fail("a comment without its end"), false;
        at_ = end + 3;
        return true;
    }
    // Character data up to `stop`, references replaced; false on a bad one.
    bool Chars(char stop, std::string& out, bool attribute) {
        // Ends at `stop`, at a "<" or at the end of the input, without consuming it, and returns
        // true for all three. The caller must check which one it was.
        while (at_ < s_.size() && s_[at_] != stop && s_[at_] != '<') {
            const char c = s_[at_];
            if (c == '&') {
                // A reference is short: its ";" is looked for only that far,
                // so that many a stray "&" costs no search to the end.
                const size_t semi = s_.substr(at_, 14).find(';');
                // semi counts from the "&": for "&amp;" it is 4 and ref is the three characters
                // between. The limit of 12 leaves room for eleven, enough for "#x0010FFFF".
                if (semi == std::string::npos || semi > 12)
                    return Fail("a \"&\" that starts no reference"), false;
                const std::string ref = s_.substr(at_ + 1, semi - 1);
                static const std::map<std::string, std::string> named = {
                    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
                auto it = named.find(ref);
                if (it != named.end()) {
                    out += it->second;
                } else if (ref.size() > 1 && ref[0] == '#') {
                    // XML allows just the small x here. "&#X41;" is taken as decimal, and its "X"
                    // then fails the digit test.
                    const bool hex = ref[1] == 'x';
                    const std::string digits = ref.substr(hex ? 2 : 1);
                    if (digits.empty() ||
                        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                            std::string::npos)
                        return Fail("a bad character reference &" + ref + ";"), false;
                    // Counted without overflow: anything past U+10FFFF stops the count.
                    uint32_t cp = 0;
                    // For "20AC" in hex, cp goes 2, 20, 20A, 20AC; d | 0x20 lower-cases a letter
                    // so that A and a both give 10. Before each step cp is at most 10FFFF, so
                    // sixteen times that still fits 32 bits.
                    for (char d : digits) {
                        const uint32_t v = d <= '9' ? static_cast<uint32_t>(d - '0')
                                                    : static_cast<uint32_t>((d | 0x20) - 'a' + 10);
                        cp = cp * (hex ? 16 : 10) + v;
                        if (cp > 0x10FFFF) break;
                    }
                    // Refuses U+0000 and surrogates, and also the too large value the loop above
                    // stopped at.
                    if (!XmlChar(cp))
                        return Fail("a character reference to a character XML cannot hold (&" +
                                    ref + ";)"),
                               false;
                    // Added directly, past the white space rules below, so "&#10;" in an attribute
                    // stays a line feed. XmlText depends on that.
                    out += Put(cp);
                } else {
                    return Fail("an unknown entity &" + ref + ";"), false;
                }
                at_ += semi + 1;
                continue;
            }
            if (c == '\r') {  // line ends are normalized to LF
                out += attribute ? ' ' : '\n';
                // CR LF is one line end and gives one character; a CR alone does too.
                at_ += at_ + 1 < s_.size() && s_[at_ + 1] == '\n' ? 2u : 1u;
                continue;
            }
            // XML's normalization of attribute values: a raw line feed or tab becomes a blank.
            if (attribute && (c == '\n' || c == '\t')) {
                out += ' ';
                ++at_;
                continue;
            }
            out += c;
            ++at_;
        }
        return true;
    }
    std::unique_ptr<Node> Element(size_t depth = 1) {
        // Each level of nesting is a level of recursion, so this limit also bounds the stack that
        // a deeply nested input can use.
        if (depth > kMaxXmlDepth)
            return Fail("elements nested more than " + std::to_string(kMaxXmlDepth) +
                        " deep, which no translation file needs");
        auto node = std::make_unique<Node>();
        // Asked before at_ moves on, so that messages about the node give the line where its tag
        // begins.
        node->line = Line();
        ++at_;  // '<'
        std::string qname = Name();
        if (qname.empty()) return Fail("an element without a name");
        // The part after the first colon is the node's name, so "x:file" is found as "file". The
        // full qname is kept for matching the end tag.
        const size_t colon = qname.find(':');
        node->name = colon == std::string::npos ? qname : qname.substr(colon + 1);
        for (;;) {
            // Remembers where the blanks began. If at_ has not moved when an attribute is due,
            // nothing separated it from what came before, as in a="1"b="2". The tests for "/>" and
            // ">" come first, as those need no blank.
            const size_t before = at_;
            Space();
            if (at_ >= s_.size()) return Fail("an element <" + qname + "> without its end");
            if (Starts("/>")) {
                at_ += 2;
                return node;
            }
            if (s_[at_] == '>') {
                ++at_;
                break;
            }
            if (before == at_) return Fail("no blank before an attribute of <" + qname + ">");
            const std::string an = Name();
            if (an.empty()) return Fail("a bad attribute in <" + qname + ">");
            Space();
            if (at_ >= s_.size() || s_[at_] != '=') return Fail("an attribute without a value");
            ++at_;
            Space();
            if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\''))
                return Fail("an attribute value without quotes");
            const char q = s_[at_++];
            std::string v;
            if (!Chars(q, v, true)) return nullptr;
            // Chars may also have stopped at a "<" or at the end of the input; just the opening
            // quote's twin closes the value.
            if (at_ >= s_.size() || s_[at_] != q) return Fail("a \"<\" inside an attribute value");
            ++at_;
            // emplace does not overwrite, so a repeated name shows as false here.
            if (!node->attrs.emplace(an, v).second)
                return Fail("the attribute " + an + " given twice");
        }
        // Content up to the end tag. The longer openings are tried before the plain "<", which
        // would take them for a child element. Another "<!" does reach Element, which finds no
        // name there and fails.
        for (;;) {
            if (at_ >= s_.size()) return Fail("an element <" + qname + "> without its end tag");
            if (Starts("</")) {
                at_ += 2;
                const std::string closing = Name();
                Space();
                // Compared with the full name, prefix included; blanks are allowed before the ">".
                if (closing != qname || at_ >= s_.size() || s_[at_] != '>')
                    return Fail("</" + closing + "> where </" + qname + "> was expected");
                ++at_;
                return node;
            }
            if (Starts("<!--")) {
                if (!Comment()) return nullptr;
            } else if (Starts("<![CDATA[")) {
                const size_t end = s_.find("]]>", at_);
                if (end == std::string::npos) return Fail("a CDATA section without its end");
                // Nine is the length of the opening mark. The content is copied with no references
                // replaced: <![CDATA[a&b]]> adds "a&b".
                node->text += s_.substr(at_ + 9, end - at_ - 9);
                at_ = end + 3;
            } else if (Starts("<?")) {
                if (!Pi()) return nullptr;
            } else if (Starts("<")) {
                auto child = Element(depth + 1);
                if (!child) return nullptr;
                node->children.push_back(std::move(child));
            } else {
                // With "<" as the stop, text runs to the next markup. at_ is not on a "<" here, so
                // a successful call moves it and the loop advances.
                if (!Chars('<', node->text, false)) return nullptr;
            }
        }
    }

    const std::string& s_;
    const std::string& name_;
    std::string& error_;
    size_t at_ = 0;
    size_t counted_ = 0;  // Line() has counted the line breaks before this
    size_t line_ = 1;
};

// Collects the translation units in document order, going down through groups and bodies to any
// depth; other elements, such as a header, are passed over. The pointers lead into the tree and
// are good while its root lives.
void Units(const Node& n, std::vector<const Node*>& out) {
    for (const auto& c : n.children) {
        if (c->name == "trans-unit")
            out.push_back(c.get());
        else if (c->name == "group" || c->name == "body")
            Units(*c, out);
    }
}

}  // namespace

// True for an empty text. XmlText copies a character such as U+0001 through unescaped, so a text
// refused here would make WriteXliff's output something an XML reader rejects.
bool XmlCanHold(const std::string& utf8) {
    bool ok = true;
    EachCodePoint(utf8, [&](uint32_t cp, const std::string&) { ok = ok && XmlChar(cp); });
    return ok;
}

std::string WriteXliff(const Catalog& c) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n";
    out += "  <file original=\"" + XmlText(c.original, true) +
           "\" datatype=\"plaintext\" source-language=\"" + XmlText(c.source_language, true) + "\"";
    // Left out when the language is not known; ReadXliff then gives an empty language back.
    if (!c.language.empty()) out += " target-language=\"" + XmlText(c.language, true) + "\"";
    out += ">\n    <body>\n";
    for (const Unit& u : c.units) {
        // An empty target counts as not translated: neither a target element nor the approval is
        // written, and reading the file gives an empty target again.
        const bool translated = !u.target.empty();
        // The key goes into both attributes. ReadXliff takes resname first, so a changed id does
        // not lose the key. xml:space asks other tools to leave the blanks in the texts alone.
        out += "      <trans-unit id=\"" + XmlText(u.key, true) + "\" resname=\"" +
               XmlText(u.key, true) + "\" xml:space=\"preserve\"" +
               (translated ? " approved=\"yes\"" : "") + ">\n";
        out += "        <source>" + XmlText(u.source, false) + "</source>\n";
        if (translated)
            out +=
                "        <target state=\"translated\">" + XmlText(u.target, false) + "</target>\n";
        // The notes and the location below are for translators and their tools; ReadXliff does not
        // read them back.
        for (const std::string& note : u.comments)
            out += "        <note from=\"developer\">" + XmlText(note, false) + "</note>\n";
        if (!u.file.empty())
            out +=
                "        <context-group purpose=\"location\"><context "
                "context-type=\"sourcefile\">" +
                XmlText(u.file, false) + "</context><context context-type=\"linenumber\">" +
                std::to_string(u.line) + "</context></context-group>\n";
        out += "      </trans-unit>\n";
    }
    out += "    </body>\n  </file>\n</xliff>\n";
    return out;
}

// Parses the whole input into a tree, then adds its units to c. On false, c may already hold the
// languages and units read before the failure, so it should not be used.
bool ReadXliff(const std::string& bytes, const std::string& name, Catalog& c, std::string& error) {
    // Checked before parsing, because the reader copies names and texts byte by byte without
    // looking at their encoding.
    if (!ValidUtf8(bytes)) {
        error = name + ": bytes that are not UTF-8 (or a U+0000)";
        return false;
    }
    XmlReader reader(bytes, name, error);
    const std::unique_ptr<Node> root = reader.Document();
    if (!root) return false;
    // For faults of content found after parsing: gives the line of the node concerned, where the
    // reader's own messages give the line it had reached.
    auto fail = [&](const Node& n, const std::string& what) {
        error = name + ":" + std::to_string(n.line) + ": " + what;
        return false;
    };
    if (root->name != "xliff")
        return fail(*root, "the root element is <" + root->name + ">, not <xliff>");
    const std::string version = root->Attr("version");
    // Any 1.x passes. XLIFF 2 arranges its units in other elements, which Units would not find.
    if (version.compare(0, 2, "1.") != 0)
        return fail(*root, "XLIFF version \"" + version + "\": version 1.2 is read");
    bool any_file = false;
    for (const auto& f : root->children) {
        if (f->name != "file") continue;
        // Without target-language the caller takes the language from the
        // file's name.
        const std::string lang = f->Attr("target-language");
        if (any_file && lang != c.language)
            return fail(*f, "a second <file> for another language (" + lang + ")");
        any_file = true;
        c.language = lang;
        c.source_language = f->Attr("source-language");
        c.original = f->Attr("original");
        std::vector<const Node*> units;
        Units(*f, units);
        for (const Node* u : units) {
            // What gettext's converters add for the PO header is no text.
            if (u->Attr("restype") == "x-gettext-domain-header") continue;
            Unit unit;
            unit.at = u->line;
            unit.key = u->Attr("resname");
            if (unit.key.empty()) unit.key = u->Attr("id");
            if (unit.key.empty()) return fail(*u, "a <trans-unit> without id: it names no key");
            const Node* source = u->Child("source");
            const Node* target = u->Child("target");
            // Either pointer may be null. Inline elements are refused because the joined text
            // would silently drop them: "a<x/>b" would become "ab".
            for (const Node* t : {source, target})
                if (t && !t->children.empty())
                    return fail(*t->children[0], "markup inside <" + t->name +
                                                     ">, which a resource value cannot hold");
            if (source) unit.source = source->text;
            if (target) unit.target = target->text;
            const std::string state = target ? target->Attr("state") : "";
            // The target text is kept and the reason recorded beside it. A state that marks it
            // unfinished, such as "needs-translation", wins over approved="no"; a missing approved
            // attribute does not count against the unit.
            if (state == "new" || state.compare(0, 6, "needs-") == 0)
                unit.unfinished = "state=\"" + state + "\"";
            else if (u->Attr("approved") == "no")
                unit.unfinished = "approved=\"no\"";
            c.units.push_back(std::move(unit));
        }
    }
    if (!any_file) return fail(*root, "no <file> element");
    return true;
}

}  // namespace qxtools
