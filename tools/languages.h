// The names the qxres command accepts for the nine languages, read against
// the library's one table of them (api/languages.h): every subcommand takes
// the same names.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>

#include "api/languages.h"

namespace qxtools {

// What a name given on a command line or in a file's header stands for.
struct LanguageMatch {
    const qx::Language* language = nullptr;  // null: no language, or `ambiguous`
    bool ambiguous = false;                  // "zh": Simplified or Traditional?
    // The name was a regional or script form ("fr_FR", "zh-Hant"), which
    // the caller reports with the file it chose.
    bool regional = false;
};

// 0 to 9 (0 meaning Korean's file, as 1), the file abbreviations (kor ...
// cht), the gettext codes (ko ja en zh_CN de ru fr cs zh_TW), their BCP 47
// forms (zh-CN, zh-Hans, zh-TW, zh-Hant), and a language with a region or a
// script ("fr_FR", "en-GB", "zh_SG", "zh-Hant-HK", "de_DE.UTF-8"); any case,
// "-" or "_".
LanguageMatch MatchLanguage(const std::string& name);
LanguageMatch MatchLanguage(const std::u16string& name);

// A command line's language option: `into` set from `given`, a regional
// name told on `err` as "qxres SUBCOMMAND: ... taken as ...". Gives the
// complaint for a name that names no language, else an empty string.
std::string TakeLanguage(const std::u16string& given, const char* subcommand, std::ostream& err,
                         const qx::Language*& into);

// The complaint for a name MatchLanguage refused.
std::string LanguageRefusal(const std::string& name, const LanguageMatch& m);
// The note for a regional name: which language and file it chose.
std::string LanguageChoice(const std::string& name, const qx::Language& l);

}  // namespace qxtools
