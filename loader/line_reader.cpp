#include "loader/line_reader.h"

namespace qx {

bool LineReader::Next(char16_t*& line, size_t& len) {
    if (p_ >= end_) return false;
    const size_t avail = static_cast<size_t>(end_ - p_);
    const size_t max = avail < kMaxReadUnits ? avail : kMaxReadUnits;
    // One test per unit finds both LF and U+0000 (both are <= LF).
    size_t n = 0, cut = max;
    for (; n < max; ++n) {
        const char16_t c = p_[n];
        if (c > u'\n') continue;
        if (c == 0 && cut == max) cut = n;
        if (c == u'\n') {
            ++n;
            break;
        }
    }
    line = p_;
    len = cut < n ? cut : n;
    p_ += n;
    return true;
}

}  // namespace qx
