// Keys, values and counts as the command's messages show them, in one way
// for every subcommand.
#pragma once
#include <cstddef>
#include <string>

namespace qxtools {

// `s` quoted, with the quote, the backslash, LF, CR and tab written as a
// backslash and " \ n r t, and other control characters as \xHH; cut after
// `max` units, and then followed by "...". UTF-8; a lone surrogate shows as
// U+FFFD.
std::string Visible(const std::u16string& s, size_t max = std::u16string::npos);

// `n` and the word for that many: "1 file", "2 files".
std::string Plural(size_t n, const char* one, const char* many);

// The characters of `s`: its code points, a surrogate pair counting one.
size_t CodePoints(const std::u16string& s);

}  // namespace qxtools
