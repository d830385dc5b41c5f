// The eleven backslash sequences the loader replaces, in the order the passes
// run: the order is part of the format ("\\n" becomes a backslash and LF,
// because the "n" pass runs before the backslash pass).
#pragma once
#include <cstddef>

namespace qx {

struct Escape {
    char16_t after_backslash;
    char16_t replacement;
};

inline constexpr Escape kEscapeTable[] = {
    {u'a', u'\a'}, {u'b', u'\b'},  {u'f', u'\f'}, {u'n', u'\n'},  {u'r', u'\r'}, {u't', u'\t'},
    {u'v', u'\v'}, {u'\'', u'\''}, {u'"', u'"'},  {u'\\', u'\\'}, {u'?', u'?'},
};

inline constexpr size_t kEscapeRows = sizeof kEscapeTable / sizeof kEscapeTable[0];
inline constexpr size_t kBackslashRow = 9;  // a doubled backslash gives one backslash,
inline constexpr size_t kQuestionRow = 10;  // which this row then pairs with a "?"
static_assert(kEscapeTable[kBackslashRow].after_backslash == u'\\' &&
              kEscapeTable[kQuestionRow].after_backslash == u'?');

}  // namespace qx
