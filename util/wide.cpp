#include "util/wide.h"

namespace qx {

const char16_t* StrStr(const char16_t* s, const char16_t* find) {
    if (!*find) return s;
    const char16_t first = *find;
    for (; *s; ++s) {
        if (*s != first) continue;
        const char16_t* a = s + 1;
        const char16_t* b = find + 1;
        while (*b && *a == *b) ++a, ++b;
        if (!*b) return s;
    }
    return nullptr;
}

}  // namespace qx
