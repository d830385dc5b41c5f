#include "loader/split_entry.h"

#include <cstring>

#include "loader/escape_table.h"
#include "loader/line_rules.h"
#include "loader/replace_all.h"
#include "util/scan.h"

namespace qx {

namespace {

const char16_t* Find(const char16_t* p, size_t n, char16_t c) {
    return FindUnit(p, n, c);
}

}  // namespace

void ReplaceEscapes(char16_t* line, size_t& len) {
    // One pass per row over the whole line, key part included. A row can only
    // match where its letter follows a backslash in the line as read, except
    // "?", which the backslash row can make; rows that cannot match are
    // skipped.
    const char16_t* bs = Find(line, len, u'\\');
    if (!bs) return;
    uint32_t rows = 0;
    for (const char16_t* p = bs; p + 1 < line + len; ++p) {
        if (*p != u'\\') continue;
        for (size_t r = 0; r < kEscapeRows; ++r)
            if (p[1] == kEscapeTable[r].after_backslash) rows |= 1u << r;
    }
    if (rows & (1u << kBackslashRow)) rows |= 1u << kQuestionRow;
    for (size_t r = 0; r < kEscapeRows; ++r) {
        if (!(rows & (1u << r))) continue;
        const char16_t pattern[2] = {u'\\', kEscapeTable[r].after_backslash};
        ReplaceAll(line, len, WView(pattern, 2), WView(&kEscapeTable[r].replacement, 1));
    }
}

bool SplitEntry(char16_t* line, size_t len, StringTable::Entry& out) {
    const char16_t* eq = Find(line, len, u'=');
    if (!IsEntryLine<char16_t>(line, eq)) return false;

    if (DropsSpaceBeforeEquals(eq)) {
        const size_t at = static_cast<size_t>(eq - line);
        std::memmove(line + 1, line, (at - 1) * sizeof(char16_t));
        ++line;
        --len;
    }
    ReplaceEscapes(line, len);

    // Leading "=" (only after a line began with " =") are passed over; the key
    // runs to the next "=", the value is everything after it.
    size_t k = 0;
    while (k < len && line[k] == u'=') ++k;
    const char16_t* key_end = Find(line + k, len - k, u'=');
    const size_t key_len = key_end ? static_cast<size_t>(key_end - (line + k)) : len - k;
    if (key_len == 0) return false;
    out.key = WView(line + k, key_len);
    out.value =
        key_end ? WView(key_end + 1, static_cast<size_t>(line + len - (key_end + 1))) : WView();
    return true;
}

}  // namespace qx
