/*
 * Turns text into a row of the constant kLanguageTable, ignoring ASCII case; callers get a pointer
 * into that table, or null when nothing matches.
 */
#include "api/languages.h"

#include "util/ascii.h"

namespace qx {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    return EqualFoldAscii(a.data(), a.size(), b.data(), b.size());
}

// Codes compare with "-" taken as "_".
bool SameCode(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] == '-' ? '_' : a[i];
        const char y = b[i] == '-' ? '_' : b[i];
        if (FoldAscii(x) != FoldAscii(y)) return false;
    }
    return true;
}

}  // namespace

const Language* FindLanguage(std::string_view name) {
    // "0" gives Korean through LanguageCatalogue; "12" falls through to the abbreviations and
    // gives null.
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return &LanguageCatalogue(name[0] - '0');
    for (const Language& l : kLanguageTable)
        if (SameName(name, l.abbreviation)) return &l;
    return nullptr;
}

const Language* FindLanguageByCode(std::string_view code) {
    // "ZH-cn" finds simplified Chinese, but a bare "zh" finds nothing, as lengths must agree.
    for (const Language& l : kLanguageTable)
        if (SameCode(code, l.gettext) || SameCode(code, l.bcp47)) return &l;
    return nullptr;
}

}  // namespace qx
