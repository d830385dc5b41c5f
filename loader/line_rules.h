// The rules of a resource file's lines, held once for every path of the
// loader: the block loop over decoded text (line_reader.cpp,
// split_entry.cpp) and the UTF-8 fast path over bytes (utf8_loader.cpp) call
// these. Templates over the unit, a UTF-16 unit or a byte of UTF-8: "=",
// space, backslash, CR, LF and NUL are single bytes in UTF-8 that no longer
// sequence holds, so a line's shape reads the same in either.
#pragma once
#include <cstddef>

namespace qx {

constexpr size_t kMaxReadUnits = 2047;  // one read: up to and including LF

// A read ends just after its LF or after kMaxReadUnits units; what the loader
// looks at ends at the read's first U+0000.

// An entry line has an "=" (`eq`, its first, or null) with at least one unit
// before it.
template <class Unit>
bool IsEntryLine(const Unit* line, const Unit* eq) {
    return eq && eq != line;
}

// The space rule: the one space just before the first "=" is not part of the
// key (of an entry line).
template <class Unit>
bool DropsSpaceBeforeEquals(const Unit* eq) {
    return eq[-1] == Unit(' ');
}

// A line whose only unit before its "=" is the space the rule drops: its key
// is what follows further "=" (SplitEntry passes over leading ones).
template <class Unit>
bool SpaceOpens(const Unit* line, const Unit* eq) {
    return eq == line + 1 && DropsSpaceBeforeEquals(eq);
}

// CR LF ends a line as LF does (the decoders' text mode, which the block
// loop reads): true when the last two units of [begin, end) are CR and LF.
template <class Unit>
bool EndsWithCrLf(const Unit* begin, const Unit* end) {
    return end - begin >= 2 && end[-1] == Unit('\n') && end[-2] == Unit('\r');
}

// Escapes (a backslash and a letter of escape_table.h) are replaced in a whole
// line, key part included, by SplitEntry alone: a line that holds a backslash
// is split there on every path. So is a line that the NUL rule cuts, which
// only LineReader cuts.

}  // namespace qx
