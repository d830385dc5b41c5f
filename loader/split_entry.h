// One line of a resource file made into an entry: the space rule, the
// escapes, the key and the value.
#pragma once
#include <cstddef>

#include "loader/string_table.h"

namespace qx {

// Turns one line as the LineReader gave it into an entry, applying the space
// rule and the escapes in place; false for a line that adds nothing (no "=",
// "=" first, or an empty key). The views point into `line`.
bool SplitEntry(char16_t* line, size_t len, StringTable::Entry& out);

}  // namespace qx
