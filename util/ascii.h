// ASCII case folding: names that compare without regard to the case of
// A..Z, as the system's profile and registry services compare them. Units
// outside A..Z are never changed. For bytes and for UTF-16 units alike.
#pragma once
#include <cstddef>
#include <string_view>

namespace qx {

template <class Unit>
constexpr Unit FoldAscii(Unit c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Unit>(c + ('a' - 'A')) : c;
}

inline unsigned char FoldAscii(char c) {
    return FoldAscii(static_cast<unsigned char>(c));
}

template <class A, class B>
bool EqualFoldAscii(const A* a, size_t an, const B* b, size_t bn) {
    if (an != bn) return false;
    for (size_t i = 0; i < an; ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

template <class Unit>
bool EqualFoldAscii(std::basic_string_view<Unit> a, std::basic_string_view<Unit> b) {
    return EqualFoldAscii(a.data(), a.size(), b.data(), b.size());
}

}  // namespace qx
