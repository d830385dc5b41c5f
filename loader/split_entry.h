// One line of a resource file made into an entry: the space rule, the
// escapes, the key and the value.
#pragma once
#include <cstddef>

#include "loader/line_reader.h"
#include "loader/string_table.h"

namespace qx {

// Turns one line as the LineReader gave it into an entry, applying the space
// rule and the escapes in place; false for a line that adds nothing (no "=",
// "=" first, or an empty key). The views point into `line`.
bool SplitEntry(char16_t* line, size_t len, StringTable::Entry& out);

// The escapes of escape_table.h replaced in the `len` units at `line`, row
// by row in the table's order; `len` is updated.
void ReplaceEscapes(char16_t* line, size_t& len);

// The reads of decoded text, each made into an entry where it is one and
// added to `table`: the loader's loop over a block of text. `each(offset,
// len, entry)` is told of every read (offset in units into `text`; entry null
// for a read that adds nothing).
template <class Each>
void AddReads(char16_t* text, size_t units, StringTable& table, Each each)
    QXRES_REQUIRES(table.writers()) {
    LineReader reader(text, text + units);
    char16_t* line;
    size_t len;
    while (reader.Next(line, len)) {
        StringTable::Entry e;
        const bool is_entry = SplitEntry(line, len, e);
        if (is_entry) table.Add(e.key, e.value);
        each(static_cast<size_t>(line - text), len, is_entry ? &e : nullptr);
    }
}

}  // namespace qx
