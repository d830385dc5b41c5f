/*
 * Prepares keys, values and counts for messages. Escaping works on UTF-16 units, and the finished
 * text is converted to UTF-8 once at the end.
 */
#include "tools/display.h"

#include "util/utf.h"

namespace qxtools {

std::string Visible(const std::u16string& s, size_t max) {
    const size_t n = s.size() < max ? s.size() : max;
    std::u16string shown;
    shown.reserve(n + 2);
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        const char* named = c == u'"'    ? "\\\""
                            : c == u'\\' ? "\\\\"
                            : c == u'\n' ? "\\n"
                            : c == u'\r' ? "\\r"
                            : c == u'\t' ? "\\t"
                                         : nullptr;
        if (named) {
            for (const char* p = named; *p; ++p) shown += static_cast<char16_t>(*p);
        } else if (c < 0x20 || c == 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            // The two hex digits are the high and the low four bits: 0x1B gives \x1B.
            for (char h : {'\\', 'x', kHex[c >> 4], kHex[c & 15]})
                shown += static_cast<char16_t>(h);
        } else {
            shown += c;
        }
    }
    return "\"" + qx::ToUtf8(shown) + (s.size() > n ? "\"..." : "\"");
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

size_t CodePoints(const std::u16string& s) {
    size_t n = 0;
    // Low surrogates, DC00 to DFFF, are skipped, so a pair counts once, through its high half.
    for (char16_t c : s) n += (c & 0xFC00) != 0xDC00;
    return n;
}

}  // namespace qxtools
