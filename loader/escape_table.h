// The eleven backslash sequences the loader replaces, in the order the passes
// run: the order is part of the format ("\\n" becomes a backslash and LF,
// because the "n" pass runs before the backslash pass).
#pragma once

namespace qx {

struct Escape {
    char16_t after_backslash;
    char16_t replacement;
};

inline constexpr Escape kEscapeTable[] = {
    {u'a', u'\a'}, {u'b', u'\b'},  {u'f', u'\f'}, {u'n', u'\n'},  {u'r', u'\r'}, {u't', u'\t'},
    {u'v', u'\v'}, {u'\'', u'\''}, {u'"', u'"'},  {u'\\', u'\\'}, {u'?', u'?'},
};

}  // namespace qx
