// What the loader makes of a file, read by read, for tools that explain a
// resource file. It runs the loader's own loop (LoadBytes), keeping a note of
// every read on the way. The library itself never calls this.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "loader/string_table.h"
#include "loader/text_decoder.h"

namespace qx {

struct LoaderRead {
    size_t line;      // 1-based; a line ends at LF (CR LF is decoded to LF)
    size_t part;      // 0 for the read that starts its line; 1, 2, ... for a long line's next reads
    size_t units;     // units the read took from the text, its LF included
    bool ends_line;   // the read took its line's LF, or the text ended
    bool cut_at_nul;  // a U+0000 ended what the loader looks at before the read's end
    std::u16string text;  // what the loader looks at, before the space rule and the escapes
    bool is_entry;
    std::u16string key;    // the entry SplitEntry made of it
    std::u16string value;  // its LF included
};

struct LoaderInspection {
    Encoding encoding = Encoding::kUtf16Le;
    bool decoded = false;  // false: the loader refuses the file (FE FF)
    std::vector<LoaderRead> reads;
    size_t text_end_line = 0;     // line of a U+001A that ended the text early; 0 when none
    bool text_after_end = false;  // something other than blanks and line ends follows it
};

// Reads `bytes` as ResourceFileLoader reads a file's bytes, and adds the
// entries to `table` as it does.
LoaderInspection InspectLoader(const char* bytes, size_t size, StringTable& table);

}  // namespace qx
