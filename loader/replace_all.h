#pragma once
#include <cstddef>
#include <cstdint>

#include "util/result_codes.h"
#include "util/wide.h"

namespace qx {

// Replaces every occurrence of `pattern` in the `len` units at `line`, in
// place, resuming each search just after the inserted replacement (inserted
// text is never examined again in the same pass). The replacement must not be
// longer than the pattern, so the line only shrinks; `len` is updated.
// Gives kBufferTooSmall and changes nothing when the line, the pattern or the
// replacement is empty; kOk otherwise.
int32_t ReplaceAll(char16_t* line, size_t& len, WView pattern, WView replacement);

}  // namespace qx
