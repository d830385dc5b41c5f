// Where the file of a resource type and a language lies.
#pragma once
#include <cstdint>

namespace qx {

// Writes the path of (type, language) into `out` (kMaxPathUnits units that
// hold the empty string; past the path's terminator they may keep what they
// held): for the language type the set `folder` (empty: the
// default folder) and the language's file name, for every other type the
// bare name "QXResKor.ini". A path that would exceed 259 units leaves `out`
// empty. kBufferTooSmall for a null buffer, else kOk.
int32_t ResourcePathBuilder(const char16_t* folder, int32_t type, int32_t language, char16_t* out);

}  // namespace qx
