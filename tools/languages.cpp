/*
 * Turns a language as a user or a translation file writes it into an entry of the language table.
 * MatchLanguage tries a single digit, then the table's own names, then a language followed by a
 * script or region. A null language in its result means refusal, which LanguageRefusal puts into
 * words; regional means the name was more specific than the table's, and callers then show
 * LanguageChoice. TakeLanguage joins these steps for command-line options.
 */
#include "tools/languages.h"

#include "util/utf.h"

namespace qxtools {

namespace {

constexpr int32_t kSimplified = QXRES_LANG_CHINESE;
constexpr int32_t kTraditional = QXRES_LANG_CHINESE_TRADITIONAL;

// Makes spellings comparable: "zh-TW" and "zh_TW" both become "zh_tw". The table's gettext codes
// are folded as well before they are compared with a whole name.
std::string Folded(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c == '-') c = '_';
    }
    return s;
}

bool Letters(const std::string& s) {
    for (char c : s)
        if (c < 'a' || c > 'z') return false;
    return !s.empty();
}
bool Digits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// The script or region of a Chinese name: which of the two files it means.
int32_t ChineseVariant(const std::string& part) {
    if (part == "hans" || part == "cn" || part == "sg" || part == "my") return kSimplified;
    if (part == "hant" || part == "tw" || part == "hk" || part == "mo") return kTraditional;
    return 0;
}

}  // namespace

LanguageMatch MatchLanguage(const std::string& given) {
    LanguageMatch m;
    if (given.size() == 1 && given[0] >= '0' && given[0] <= '9') {
        m.language = &qx::LanguageCatalogue(given[0] - '0');
        return m;
    }
    std::string n = Folded(given);
    // A POSIX locale's encoding and modifier say nothing of the language.
    const size_t dot = n.find_first_of(".@");
    const bool locale_tail = dot != std::string::npos;
    // "fr.UTF-8" becomes "fr" and matches the table directly, yet it is marked regional so that
    // the choice is shown.
    if (locale_tail) n.resize(dot);
    for (const qx::Language& l : qx::kLanguageTable) {
        if (n == l.abbreviation || n == Folded(l.gettext)) {
            m.language = &l;
            m.regional = locale_tail;
            return m;
        }
    }
    // A language, then its script or region ("zh_Hant_HK", "fr_CA", "es_419").
    const size_t cut = n.find('_');
    const std::string lang = n.substr(0, cut);
    std::string rest = cut == std::string::npos ? "" : n.substr(cut + 1);
    if (!Letters(lang)) return m;
    if (lang == "zh") {
        if (rest.empty()) {
            m.ambiguous = true;
            return m;
        }
        int32_t variant = 0;
        for (size_t at = 0; at <= rest.size();) {
            size_t end = rest.find('_', at);
            if (end == std::string::npos) end = rest.size();
            // The first part that tells the variant wins, and parts that tell nothing are passed
            // over: "zh_yue_hk" is traditional through "hk".
            if (!variant) variant = ChineseVariant(rest.substr(at, end - at));
            at = end + 1;
        }
        if (!variant) return m;
        m.language = &qx::LanguageCatalogue(variant);
        // zh-Hans and zh-Hant are the tags of the two files themselves.
        m.regional = rest != "hans" && rest != "hant";
        return m;
    }
    if (rest.empty()) return m;
    // Scripts are four letters, regions two letters or three digits.
    for (size_t at = 0; at <= rest.size();) {
        size_t end = rest.find('_', at);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(at, end - at);
        const bool ok = (Letters(part) && (part.size() == 2 || part.size() == 4)) ||
                        (Digits(part) && part.size() == 3);
        // The loop runs to at == rest.size() so that an empty last part is seen too: "fr_ca_" is
        // refused here, while "fr_ca" goes on to match "fr".
        if (!ok) return m;
        at = end + 1;
    }
    for (const qx::Language& l : qx::kLanguageTable) {
        if (lang == l.gettext) {
            m.language = &l;
            m.regional = true;
        }
    }
    return m;
}

LanguageMatch MatchLanguage(const std::u16string& name) {
    return MatchLanguage(qx::ToUtf8(name));
}

std::string TakeLanguage(const std::u16string& given, const char* subcommand, std::ostream& err,
                         const qx::Language*& into) {
    const std::string name = qx::ToUtf8(given);
    const LanguageMatch m = MatchLanguage(name);
    // On refusal into keeps its old value; the caller learns of it from the text returned, which
    // is empty on success.
    if (!m.language) return LanguageRefusal(name, m);
    if (m.regional)
        err << "qxres " << subcommand << ": " << LanguageChoice(name, *m.language) << "\n";
    into = m.language;
    return "";
}

std::string LanguageRefusal(const std::string& name, const LanguageMatch& m) {
    if (m.ambiguous)
        return "ambiguous language \"" + name + "\": zh_CN (zh-Hans) or zh_TW (zh-Hant)?";
    return "unknown language \"" + name +
           "\": none of 0-9, kor jpn eng chn deu rus fra cze cht, ko ja en zh_CN de ru fr cs "
           "zh_TW";
}

std::string LanguageChoice(const std::string& name, const qx::Language& l) {
    return "\"" + name + "\" taken as " + l.gettext + " (" + l.english_name + ", " +
           qx::ToUtf8(qx::LanguageCatalogue(l.code).file_name) + ")";
}

}  // namespace qxtools
