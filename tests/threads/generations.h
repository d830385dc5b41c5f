// What both thread tests write into the language files: every value names
// its language, its key and its generation, so an answer shows where it came
// from.
#pragma once
#include <string>

#include "api/languages.h"
#include "unit/support.h"

namespace qxtest::generations {

inline std::string FileName(int lang) {
    return U8(qx::LanguageCatalogue(lang).file_name);
}
// The value of key `k` in language `lang` (1..9) at generation `gen`.
inline std::string Value(int lang, int k, int gen) {
    return "L" + std::to_string(lang) + "K" + std::to_string(k) + "G" + std::to_string(gen);
}
inline std::u16string Key(int k) {
    return U16("K" + std::to_string(k));
}

}  // namespace qxtest::generations
