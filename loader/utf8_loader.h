// Loading UTF-8 text straight from its bytes: each line's key and value are
// decoded once, into their place in the table, with no decoded copy of the
// text in between. "=", backslash, LF, CR and NUL are single bytes in UTF-8
// and never part of a longer sequence, so a line's shape is found in its
// bytes, by the rules the block loop applies (line_rules.h). The lines the
// bytes alone cannot settle (an escape, a NUL, a line longer than one read, a
// space before an "=" that opens the line) are decoded and split by the block
// loop's own SplitEntry and reads; the tables come out the same.
#pragma once
#include "loader/load_observer.h"
#include "loader/string_table.h"

namespace qx {

// Adds the entries of the UTF-8 text [begin, end) (after the mark, before
// any U+001A) to `table`, as the block loop over its decoded text would.
// Throws std::bad_alloc.
void LoadUtf8Text(const char* begin, const char* end, StringTable& table)
    QXRES_REQUIRES(table.writers());
// The same, `observer` told of each line's text and of each read, as the
// block loop tells it of its own.
void LoadUtf8Text(const char* begin, const char* end, StringTable& table, LoadObserver& observer)
    QXRES_REQUIRES(table.writers());

}  // namespace qx
