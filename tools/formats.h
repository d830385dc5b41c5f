// The two interchange formats translation tools read: gettext PO and XLIFF
// 1.2. Writers give bytes; readers take bytes and name the file and line of
// the first thing they cannot use.
#pragma once
#include <string>
#include <vector>

namespace qxtools {

// One unit of translation, as written and as read back.
struct Unit {
    std::string key;                    // msgctxt / trans-unit id (UTF-8)
    std::string source;                 // msgid / <source>
    std::string target;                 // msgstr / <target>; empty: untranslated
    std::vector<std::string> comments;  // extracted comments / developer notes
    std::string file;                   // reference: file name ...
    size_t line = 0;                    // ... and line
    bool fuzzy = false;                 // read: PO "#, fuzzy"
    bool c_format = false;              // PO "#, c-format": the source has printf conversions
    std::string unfinished;             // read: XLIFF, why the target is not final
                                        // ("state=\"new\"", "approved=\"no\""); empty: final
    size_t at = 0;                      // read: line of the unit in the input
};

struct Catalog {
    std::string language;  // gettext code or BCP 47 tag; empty for a template
    // The language the source texts are in: XLIFF's source-language, PO's
    // X-Source-Language header field; empty when the file does not say.
    std::string source_language;
    std::string original;  // the source file's name (XLIFF)
    std::vector<Unit> units;
    std::vector<Unit> obsolete;  // read: PO "#~" entries (key, source and line only)
};

std::string WritePo(const Catalog& c, const std::string& date);
std::string WriteXliff(const Catalog& c);

// False with `error` ("FILE:LINE: what") for input that is no PO / XLIFF
// file, or one this program cannot take as it stands (plural forms, a charset
// other than UTF-8, a unit without a key, markup inside a target, elements
// nested deeper than kMaxXmlDepth, ...). Each takes time in proportion to the
// input's size.
bool ReadPo(const std::string& bytes, const std::string& name, Catalog& c, std::string& error);
bool ReadXliff(const std::string& bytes, const std::string& name, Catalog& c, std::string& error);
constexpr size_t kMaxXmlDepth = 64;  // XLIFF needs about 8; more is no translation file

// Code points XML 1.0 cannot hold at all, not even as a character reference.
bool XmlCanHold(const std::string& utf8);
// Well-formed UTF-8 without U+0000.
bool ValidUtf8(const std::string& s);

}  // namespace qxtools
