#include "loader/replace_all.h"

#include <algorithm>

namespace qx {

int32_t ReplaceAll(char16_t* line, size_t& len, WView pattern, WView replacement) {
    if (len == 0 || pattern.empty() || replacement.empty()) return kBufferTooSmall;
    const size_t pn = pattern.size(), rn = replacement.size();
    const char16_t first = pattern[0];
    size_t read = 0, write = 0;
    while (read < len) {
        // Most positions fail on the first unit: test it before the rest.
        if (line[read] == first && read + pn <= len &&
            std::equal(pattern.begin() + 1, pattern.end(), line + read + 1)) {
            std::copy(replacement.begin(), replacement.end(), line + write);
            write += rn;
            read += pn;
        } else {
            line[write++] = line[read++];
        }
    }
    len = write;
    return kOk;
}

}  // namespace qx
