// The results the library's modules pass up unchanged to the exports. Their
// numbers are the public ones; api/codes.h checks each against api/qxres.h
// at compile time.
#pragma once
#include <cstdint>

namespace qx {

constexpr int32_t kOk = 0;
constexpr int32_t kNotLoaded = 1;
constexpr int32_t kMatched = 1;
constexpr int32_t kNullArgument = 66;
constexpr int32_t kInvalidCode = 15016;
constexpr int32_t kKeyNotFound = 16000;
constexpr int32_t kBufferTooSmall = 16003;

}  // namespace qx
