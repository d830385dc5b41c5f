// Result codes, resource types and languages as the library speaks them, and
// the LanguageCatalogue.
#pragma once
#include <cstdint>

namespace qx {

enum : int32_t {
    kOk = 0,
    kNotLoaded = 1,
    kMatched = 1,
    kNullArgument = 66,
    kInvalidCode = 15016,
    kKeyNotFound = 16000,
    kBufferTooSmall = 16003,
};

constexpr int32_t kTypeLanguage = 1;  // the one type that selects a language's own file

// 0 for one of the ten valid resource types, else kInvalidCode.
int32_t ResourceTypeValidator(int32_t type);
// 0 for 0..9 (a signed test), else kInvalidCode.
int32_t LanguageCodeValidator(int32_t language);

struct Language {
    const char16_t* file_name;
    const char16_t* suffix;
};

// Code 0 and every code outside 1..9 answer as Korean.
const Language& LanguageCatalogue(int32_t code);

constexpr int32_t kFirstLanguage = 1;
constexpr int32_t kLastLanguage = 9;

}  // namespace qx
