#include "loader/line_reader.h"

#include "util/scan.h"

namespace qx {

bool LineReader::Next(char16_t*& line, size_t& len) {
    if (p_ >= end_) return false;
    const size_t avail = static_cast<size_t>(end_ - p_);
    const size_t max = avail < kMaxReadUnits ? avail : kMaxReadUnits;
    // The piece ends just after its LF (or at max); the line, at its first
    // U+0000 before that. Both are units below LF's successor.
    size_t n = max, cut = max;
    for (size_t at = 0; at < max;) {
        at += FindUnitAtMost(p_ + at, max - at, u'\n');
        if (at == max) break;
        if (p_[at] == u'\n') {
            n = at + 1;
            break;
        }
        if (p_[at] == 0 && cut == max) cut = at;
        ++at;
    }
    line = p_;
    len = cut < n ? cut : n;
    p_ += n;
    return true;
}

}  // namespace qx
