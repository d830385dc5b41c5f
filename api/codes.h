// Result codes and resource types as the library speaks them; the languages
// and the LanguageCatalogue are api/languages.h's.
#pragma once
#include <cstdint>

#include "api/languages.h"
#include "api/qxres.h"
#include "util/result_codes.h"

namespace qx {

static_assert(kOk == QXRES_OK && kNotLoaded == QXRES_NOT_LOADED && kMatched == QXRES_MATCHED &&
                  kNullArgument == QXRES_NULL_ARGUMENT && kInvalidCode == QXRES_INVALID_CODE &&
                  kKeyNotFound == QXRES_KEY_NOT_FOUND && kBufferTooSmall == QXRES_BUFFER_TOO_SMALL,
              "the modules' results are the public ones");

constexpr int32_t kTypeLanguage =
    QXRES_TYPE_LANGUAGE;  // the one type that selects a language's own file

// True for one of the ten valid resource types.
bool ResourceTypeValidator(int32_t type);
// True for 0..9 (a signed test).
bool LanguageCodeValidator(int32_t language);

}  // namespace qx
