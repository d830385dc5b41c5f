#include "loader/replace_all.h"

#include <algorithm>
#include <cstring>

#include "util/scan.h"

namespace qx {

int32_t ReplaceAll(char16_t* line, size_t& len, WView pattern, WView replacement) {
    if (len == 0 || pattern.empty() || replacement.empty()) return kBufferTooSmall;
    const size_t pn = pattern.size(), rn = replacement.size();
    const char16_t first = pattern[0];
    size_t read = 0, write = 0;
    for (;;) {
        // The units up to the next place the pattern may start move as one
        // run; most lines hold one or two such places.
        const char16_t* hit = FindUnit(line + read, len - read, first);
        const size_t at = hit ? static_cast<size_t>(hit - line) : len;
        if (write != read) std::memmove(line + write, line + read, (at - read) * sizeof(char16_t));
        write += at - read;
        read = at;
        if (!hit) break;
        if (read + pn <= len && std::equal(pattern.begin() + 1, pattern.end(), line + read + 1)) {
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
