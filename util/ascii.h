// ASCII case folding: names that compare without regard to the case of
// A..Z, as the system's profile and registry services compare them. Bytes
// outside A..Z are never changed.
#pragma once
#include <cstddef>

namespace qx {

inline unsigned char FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline bool EqualFoldAscii(const char* a, size_t an, const char* b, size_t bn) {
    if (an != bn) return false;
    for (size_t i = 0; i < an; ++i)
        if (FoldAscii(static_cast<unsigned char>(a[i])) !=
            FoldAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace qx
