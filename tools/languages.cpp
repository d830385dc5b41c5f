#include "tools/languages.h"

#include "api/codes.h"
#include "util/utf.h"

namespace qxcheck {

namespace {

constexpr LanguageName kLanguages[] = {
    {1, "kor", "ko", "ko", "Korean"},
    {2, "jpn", "ja", "ja", "Japanese"},
    {3, "eng", "en", "en", "English"},
    {4, "chn", "zh_CN", "zh-CN", "Chinese (Simplified)"},
    {5, "deu", "de", "de", "German"},
    {6, "rus", "ru", "ru", "Russian"},
    {7, "fra", "fr", "fr", "French"},
    {8, "cze", "cs", "cs", "Czech"},
    {9, "cht", "zh_TW", "zh-TW", "Chinese (Traditional)"},
};

constexpr int32_t kSimplified = 4;
constexpr int32_t kTraditional = 9;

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

const LanguageName& Language(int32_t code) {
    return kLanguages[code <= 1 || code > qx::kLastLanguage ? 0 : code - 1];
}

LanguageMatch MatchLanguage(const std::string& given) {
    LanguageMatch m;
    if (given.size() == 1 && given[0] >= '0' && given[0] <= '9') {
        m.language = &Language(given[0] - '0');
        return m;
    }
    std::string n = Folded(given);
    // A POSIX locale's encoding and modifier say nothing of the language.
    const size_t dot = n.find_first_of(".@");
    const bool locale_tail = dot != std::string::npos;
    if (locale_tail) n.resize(dot);
    for (const LanguageName& l : kLanguages) {
        if (n == l.abbrev || n == Folded(l.gettext)) {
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
            if (!variant) variant = ChineseVariant(rest.substr(at, end - at));
            at = end + 1;
        }
        if (!variant) return m;
        m.language = &Language(variant);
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
        if (!ok) return m;
        at = end + 1;
    }
    for (const LanguageName& l : kLanguages) {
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

std::string LanguageRefusal(const std::string& name, const LanguageMatch& m) {
    if (m.ambiguous)
        return "ambiguous language \"" + name + "\": zh_CN (zh-Hans) or zh_TW (zh-Hant)?";
    return "unknown language \"" + name +
           "\": none of 0-9, kor jpn eng chn deu rus fra cze cht, ko ja en zh_CN de ru fr cs "
           "zh_TW";
}

std::string LanguageChoice(const std::string& name, const LanguageName& l) {
    return "\"" + name + "\" taken as " + l.gettext + " (" + l.english + ", " +
           qx::ToUtf8(qx::LanguageCatalogue(l.code).file_name) + ")";
}

}  // namespace qxcheck
