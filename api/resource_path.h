// Where the file of a resource type and a language lies.
#pragma once
#include <cstdint>

#include "platform/path.h"

namespace qx {

// Writes the path of (type, language) into `out` (kMaxPathUnits units that
// hold the empty string; past the path's terminator they may keep what they
// held): for the language type the set `folder` (empty: the
// default folder) and the language's file name, for every other type the
// bare name "QXResKor.ini". A path that would exceed 259 units leaves `out`
// empty: it names no file, on every build. kBufferTooSmall for a null
// buffer, else kOk.
int32_t ResourcePathBuilder(const char16_t* folder, int32_t type, int32_t language, char16_t* out);

// ResourcePathBuilder for each language of `languages` (bit language - 1)
// at once, into out[language - 1]: the folder, and the default folder's
// sources, are read once for all of them. The other rows are not touched.
void ResourcePathsBuilder(const char16_t* folder, int32_t type, uint32_t languages,
                          char16_t (*out)[platform::kMaxPathUnits]);

}  // namespace qx
