// Result codes, resource types and languages as the library speaks them, and
// the LanguageCatalogue.
#pragma once
#include <cstdint>

#include "api/qxres.h"
#include "match/all_language_cache.h"
#include "util/result_codes.h"

namespace qx {

static_assert(kOk == QXRES_OK && kNotLoaded == QXRES_NOT_LOADED && kMatched == QXRES_MATCHED &&
                  kNullArgument == QXRES_NULL_ARGUMENT && kInvalidCode == QXRES_INVALID_CODE &&
                  kKeyNotFound == QXRES_KEY_NOT_FOUND && kBufferTooSmall == QXRES_BUFFER_TOO_SMALL,
              "the modules' results are the public ones");
static_assert(kFirstLanguage == QXRES_LANG_KOREAN &&
                  kLastLanguage == QXRES_LANG_CHINESE_TRADITIONAL,
              "the matching runs over the nine public languages");

constexpr int32_t kTypeLanguage =
    QXRES_TYPE_LANGUAGE;  // the one type that selects a language's own file

// True for one of the ten valid resource types.
bool ResourceTypeValidator(int32_t type);
// True for 0..9 (a signed test).
bool LanguageCodeValidator(int32_t language);

struct Language {
    const char16_t* file_name;
    const char16_t* suffix;
};

// Code 0 and every code outside 1..9 answer as Korean.
const Language& LanguageCatalogue(int32_t code);

}  // namespace qx
