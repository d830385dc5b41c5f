// The profile service's line rules, shared by the service (profile_service.cpp) and its
// inspection (profile_listing.cpp) so that both read a file the same way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/ascii.h"
#include "util/scan.h"

namespace qx::detail {

struct Span {
    const char* p;
    size_t n;
};

// One key line split: the key up to "=" (or the whole line when it has none),
// blanks before "=" and after it removed.
struct KeyLine {
    Span key;
    Span value;
    bool has_value;  // false for a line without "=": it answers the default
};

// Blanks as the system service trims them; U+001A counts as one.
inline bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A;
}
inline bool IsLineEnd(unsigned char c) {
    return c == '\n' || c == '\r';
}

// Trims blanks on both sides of a name the caller asks for.
inline Span TrimName(const char* s) {
    size_t n = std::strlen(s);
    while (n && IsBlank(static_cast<unsigned char>(*s))) ++s, --n;
    while (n && IsBlank(static_cast<unsigned char>(s[n - 1]))) --n;
    return {s, n};
}

// One line of a file as the service sees it, blanks at both ends removed.
struct Line {
    const char* begin;
    const char* end;
};

// The first LF or CR in [p, end), or end, sixteen bytes at a time: a byte
// loop here was nine tenths of a read after a rewrite, and the C runtime's
// memchr is slow on some systems (and finds one byte only).
inline const char* FindLineEnd(const char* p, const char* end) {
    if (p < end && IsLineEnd(static_cast<unsigned char>(*p))) return p;  // the LF of CR LF
    return FindEitherByte(p, end, '\n', '\r');
}

// Splits [p, end) into lines at LF or CR and calls f(line) for each non-blank
// one until f returns false. Gives where the scan stopped.
template <class F>
const char* ForEachLine(const char* p, const char* end, F f) {
    while (p < end) {
        const char* e = FindLineEnd(p, end);
        const char* next = e < end ? e + 1 : e;
        const char* b = p;
        while (b < e && IsBlank(static_cast<unsigned char>(*b))) ++b;
        const char* t = e;
        while (t > b && IsBlank(static_cast<unsigned char>(t[-1]))) --t;
        if (b < t && !f(Line{b, t}, e)) return p;
        p = next;
    }
    return p;
}

// A section header is "[" first and a "]" anywhere after it; the name runs to
// the last "]" of the line, blanks at both ends removed as the system does.
inline bool SectionName(const Line& l, const char* raw_end, Span& name) {
    if (*l.begin != '[') return false;
    for (const char* close = raw_end; close > l.begin + 1; --close) {
        if (close[-1] == ']') {
            const char* b = l.begin + 1;
            const char* e = close - 1;
            while (b < e && IsBlank(static_cast<unsigned char>(*b))) ++b;
            while (e > b && IsBlank(static_cast<unsigned char>(e[-1]))) --e;
            name = {b, static_cast<size_t>(e - b)};
            return true;
        }
    }
    return false;
}

// Gives false for lines that hold no key: comments (";" first).
inline bool SplitKeyLine(const Line& l, KeyLine& out) {
    if (*l.begin == ';') return false;
    const char* eq =
        static_cast<const char*>(std::memchr(l.begin, '=', static_cast<size_t>(l.end - l.begin)));
    const char* ke = eq ? eq : l.end;
    while (ke > l.begin && IsBlank(static_cast<unsigned char>(ke[-1]))) --ke;
    out.key = {l.begin, static_cast<size_t>(ke - l.begin)};
    out.has_value = eq != nullptr;
    out.value = {l.end, 0};
    if (eq) {
        const char* v = eq + 1;
        while (v < l.end && IsBlank(static_cast<unsigned char>(*v))) ++v;
        out.value = {v, static_cast<size_t>(l.end - v)};
    }
    return true;
}

// Whether line `l` is a key line whose key is `want` (ASCII case ignored), as
// SplitKeyLine and EqualFold would tell, without searching the line for "=":
// the key must be the line's start, followed by blanks and "=" or the end.
// `want` holds no "=" (a key never does) and no blank at either end.
inline bool MatchKeyLine(const Line& l, Span want, KeyLine& out) {
    const size_t n = static_cast<size_t>(l.end - l.begin);
    if (n < want.n || *l.begin == ';' || !EqualFoldAscii(l.begin, want.n, want.p, want.n))
        return false;
    const char* r = l.begin + want.n;
    if (r == l.end) {
        out = {{l.begin, want.n}, {l.end, 0}, false};
        return true;
    }
    while (r < l.end && IsBlank(static_cast<unsigned char>(*r))) ++r;
    if (r == l.end || *r != '=') return false;  // the key goes on past `want`
    const char* v = r + 1;
    while (v < l.end && IsBlank(static_cast<unsigned char>(*v))) ++v;
    out = {{l.begin, want.n}, {v, static_cast<size_t>(l.end - v)}, true};
    return true;
}

// A key the service is asked for, ready for MatchKeyLine: false when no line
// can hold it (it contains "=", which always ends a line's key).
inline bool UsableKey(Span want) {
    return !std::memchr(want.p, '=', want.n);
}

// Locates the body of the first section called `section`: [begin, end).
inline bool FindSection(const char* data, size_t size, Span section, const char*& body,
                        const char*& body_end) {
    const char* end = data + size;
    body = nullptr;
    body_end = end;
    ForEachLine(data, end, [&](const Line& l, const char* raw_end) {
        Span name;
        if (!SectionName(l, raw_end, name)) return true;
        if (body) {
            body_end = l.begin;
            return false;
        }
        if (EqualFoldAscii(name.p, name.n, section.p, section.n))
            body = raw_end < end ? raw_end + 1 : raw_end;
        return true;
    });
    return body != nullptr;
}

// FindSection followed by a search of the body for `want` (see MatchKeyLine),
// in one pass that stops at the key: for a file read once and not kept.
inline bool FindKey(const char* data, size_t size, Span section, Span want, KeyLine& hit) {
    if (!UsableKey(want)) return false;
    const char* end = data + size;
    bool inside = false, found = false;
    ForEachLine(data, end, [&](const Line& l, const char* raw_end) {
        Span name;
        if (*l.begin == '[' && SectionName(l, raw_end, name)) {
            if (inside) return false;  // the section ended without the key
            inside = EqualFoldAscii(name.p, name.n, section.p, section.n);
            return true;
        }
        if (inside && MatchKeyLine(l, want, hit)) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

// The bytes of a value the system service gives with room `cap` (cap >= 1):
// up to an embedded NUL; a value wrapped in one pair of matching quotes
// loses them, and a quoted value cut by the room loses its last kept byte
// too (kept for byte-exact agreement).
inline Span ValueSpan(const char* v, size_t n, size_t cap) {
    n = BytesBeforeNul(v, n);
    bool quoted = false;
    if (n > 1 && (v[0] == '\'' || v[0] == '"') && v[n - 1] == v[0]) {
        quoted = true;
        ++v;
        --n;
    }
    size_t k = n < cap - 1 ? n : cap - 1;
    if (quoted && cap >= n && k > 0) --k;
    return {v, k};
}

// Copies the value ValueSpan gives into `out` and terminates it.
inline size_t CopyValue(const char* v, size_t n, char* out, size_t cap) {
    const Span kept = ValueSpan(v, n, cap);
    std::memcpy(out, kept.p, kept.n);
    out[kept.n] = 0;
    return kept.n;
}

}  // namespace qx::detail
