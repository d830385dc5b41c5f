// The languages: the one table of them, and the LanguageCatalogue over it.
// Each language's number as the exports take it, its resource file, the
// design's three-letter key suffix, and the names people and translation
// tools know it by. Whatever needs the languages takes them from here: the
// controller (which hands the cross-language pass its languages' paths),
// the qxres command, the tests and the benchmarks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "api/qxres.h"

namespace qx {

struct Language {
    int32_t code;               // QXRES_LANG_KOREAN .. QXRES_LANG_CHINESE_TRADITIONAL
    const char16_t* file_name;  // "QXResKor.ini"
    const char16_t* suffix;     // "KOR": the LanguageCatalogue's key suffix
    const char* abbreviation;   // "kor", as in the file name
    const char* gettext;        // "ko", "zh_CN": PO file names and Language headers
    const char* bcp47;          // "ko", "zh-CN": XLIFF's language attributes
    const char* english_name;   // "Korean"
};

constexpr int32_t kFirstLanguage = QXRES_LANG_KOREAN;
constexpr int32_t kLastLanguage = QXRES_LANG_CHINESE_TRADITIONAL;
constexpr size_t kLanguageCount = kLastLanguage - kFirstLanguage + 1;

// The languages in the order of their numbers: kLanguageTable[code - 1].
inline constexpr Language kLanguageTable[kLanguageCount] = {
    {QXRES_LANG_KOREAN, u"QXResKor.ini", u"KOR", "kor", "ko", "ko", "Korean"},
    {QXRES_LANG_JAPANESE, u"QXResJpn.ini", u"JPN", "jpn", "ja", "ja", "Japanese"},
    {QXRES_LANG_ENGLISH, u"QXResEng.ini", u"ENG", "eng", "en", "en", "English"},
    {QXRES_LANG_CHINESE, u"QXResChn.ini", u"CHN", "chn", "zh_CN", "zh-CN", "Chinese (simplified)"},
    {QXRES_LANG_GERMAN, u"QXResDeu.ini", u"DEU", "deu", "de", "de", "German"},
    {QXRES_LANG_RUSSIAN, u"QXResRus.ini", u"RUS", "rus", "ru", "ru", "Russian"},
    {QXRES_LANG_FRENCH, u"QXResFra.ini", u"FRA", "fra", "fr", "fr", "French"},
    {QXRES_LANG_CZECH, u"QXResCze.ini", u"CZE", "cze", "cs", "cs", "Czech"},
    {QXRES_LANG_CHINESE_TRADITIONAL, u"QXResCht.ini", u"CHT", "cht", "zh_TW", "zh-TW",
     "Chinese (traditional)"},
};

// The LanguageCatalogue: code 0 and every code outside 1..9 answer as Korean.
constexpr const Language& LanguageCatalogue(int32_t code) {
    return kLanguageTable[code >= kFirstLanguage && code <= kLastLanguage ? code - kFirstLanguage
                                                                          : 0];
}

}  // namespace qx
