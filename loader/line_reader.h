// Cutting the decoded text into the lines the loader works on.
#pragma once
#include <cstddef>

#include "loader/line_rules.h"

namespace qx {

// Hands out the text in pieces that end just after an LF or after
// kMaxReadUnits units; each piece ends at its first U+0000.
class LineReader {
public:
    LineReader(char16_t* begin, char16_t* end) : p_(begin), end_(end) {}
    // False when nothing is left. The line may be changed in place.
    bool Next(char16_t*& line, size_t& len);

private:
    char16_t* p_;
    char16_t* end_;
};

}  // namespace qx
