#pragma once
#include <cstddef>
#include <cstdint>

#include "loader/string_table.h"

namespace qx {

constexpr int32_t kLoadNullPath = 87;
constexpr int32_t kLoadCannotOpen = 1;

// Reads the resource file at `path` and adds its entry lines to `table`
// (keys the table holds already keep their values). Gives 0 when the file was
// read to the end of its text, kLoadNullPath for a null path, kLoadCannotOpen
// when the file cannot be opened or read whole, or is refused (FE FF); the
// table is then unchanged.
int32_t ResourceFileLoader(StringTable& table, const char16_t* path);

// Turns one line as the LineReader gave it into an entry, applying the space
// rule and the escapes in place; false for a line that adds nothing (no "=",
// "=" first, or an empty key). The views point into `line`.
bool SplitEntry(char16_t* line, size_t len, StringTable::Entry& out);

}  // namespace qx
