// The profile service: rules as README "Profile rules" states them.
#include "platform/profile.h"

#include <cstring>

#include "platform/path.h"
#include "platform/wide.h"

namespace qx::platform {

namespace detail {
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

}  // namespace detail

namespace {
using detail::KeyLine;
using detail::Span;

// Blanks as the system service trims them; U+001A counts as one.
inline bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A;
}
inline bool IsLineEnd(unsigned char c) { return c == '\n' || c == '\r'; }
inline unsigned char Fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

bool EqualFold(const char* a, size_t an, const char* b, size_t bn) {
    if (an != bn) return false;
    for (size_t i = 0; i < an; ++i)
        if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

uint32_t HashFold(const char* s, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ Fold(static_cast<unsigned char>(s[i]))) * 16777619u;
    return h;
}


// Trims blanks on both sides of a name the caller asks for.
Span TrimName(const char* s) {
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

// Splits [p, end) into lines at LF or CR and calls f(line) for each non-blank
// one until f returns false. Gives where the scan stopped.
template <class F>
const char* ForEachLine(const char* p, const char* end, F f) {
    while (p < end) {
        const char* e = p;
        while (e < end && !IsLineEnd(static_cast<unsigned char>(*e))) ++e;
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
// the last "]" of the line, untrimmed.
bool SectionName(const Line& l, const char* raw_end, Span& name) {
    if (*l.begin != '[') return false;
    for (const char* close = raw_end; close > l.begin + 1; --close) {
        if (close[-1] == ']') {
            name = {l.begin + 1, static_cast<size_t>(close - 1 - (l.begin + 1))};
            return true;
        }
    }
    return false;
}

// Gives false for lines that hold no key: comments (";" first).
bool SplitKeyLine(const Line& l, KeyLine& out) {
    if (*l.begin == ';') return false;
    const char* eq = static_cast<const char*>(std::memchr(l.begin, '=', l.end - l.begin));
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

// The first key line of [body, end) whose key matches `key`.
bool ScanBody(const char* body, const char* end, Span key, KeyLine& hit) {
    bool found = false;
    ForEachLine(body, end, [&](const Line& l, const char*) {
        KeyLine k;
        if (SplitKeyLine(l, k) && EqualFold(k.key.p, k.key.n, key.p, key.n)) {
            hit = k;
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

// Locates the body of the first section called `section`: [begin, end).
bool FindSection(const char* data, size_t size, Span section, const char*& body,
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
        if (EqualFold(name.p, name.n, section.p, section.n))
            body = raw_end < end ? raw_end + 1 : raw_end;
        return true;
    });
    return body != nullptr;
}

}  // namespace

// An entry of a kept section: offsets into Section::bytes.
struct Entry {
    uint32_t key, key_len, value, value_len;
    bool has_value;
};

struct ProfileService::Section {
    std::string bytes;            // the section's body only
    std::vector<Entry> entries;   // in file order
    std::vector<uint32_t> slots;  // open addressing: entry index + 1, 0 empty

    void Build(const char* body, const char* body_end) {
        bytes.assign(body, static_cast<size_t>(body_end - body));
        entries.clear();
        const char* base = bytes.data();
        ForEachLine(base, base + bytes.size(), [&](const Line& l, const char*) {
            KeyLine k;
            if (SplitKeyLine(l, k))
                entries.push_back({static_cast<uint32_t>(k.key.p - base),
                                   static_cast<uint32_t>(k.key.n),
                                   static_cast<uint32_t>(k.value.p - base),
                                   static_cast<uint32_t>(k.value.n), k.has_value});
            return true;
        });
        size_t cap = 16;
        while (cap < entries.size() * 2) cap <<= 1;
        slots.assign(cap, 0);
        for (uint32_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            for (size_t s = HashFold(base + e.key, e.key_len) & (cap - 1);; s = (s + 1) & (cap - 1)) {
                if (!slots[s]) {
                    slots[s] = i + 1;
                    break;
                }
                const Entry& o = entries[slots[s] - 1];
                if (EqualFold(base + o.key, o.key_len, base + e.key, e.key_len)) break;  // first wins
            }
        }
    }

    bool Find(Span key, KeyLine& hit) const {
        const char* base = bytes.data();
        const size_t mask = slots.size() - 1;
        for (size_t s = HashFold(key.p, key.n) & mask; slots[s]; s = (s + 1) & mask) {
            const Entry& e = entries[slots[s] - 1];
            if (EqualFold(base + e.key, e.key_len, key.p, key.n)) {
                hit = {{base + e.key, e.key_len}, {base + e.value, e.value_len}, e.has_value};
                return true;
            }
        }
        return false;
    }
};

struct ProfileService::Cached {
    std::u16string path;
    std::string section;  // folded name the section was found by
    FileStamp stamp;
    Section data;
    bool found = false;  // the file held the section
    uint64_t used = 0;
};

ProfileService::ProfileService() = default;
ProfileService::~ProfileService() = default;

namespace {

// Copies a value as the system service does: a value wrapped in one pair of
// matching quotes loses them, and a quoted value cut by the buffer loses its
// last kept byte too (kept for byte-exact agreement).
size_t CopyValue(const char* v, size_t n, char* out, size_t cap) {
    n = strnlen(v, n);
    char quote = 0;
    if (n > 1 && (v[0] == '\'' || v[0] == '"') && v[n - 1] == v[0]) {
        quote = v[0];
        ++v;
        --n;
    }
    size_t k = n < cap - 1 ? n : cap - 1;
    std::memcpy(out, v, k);
    out[k] = 0;
    if (quote && cap >= n && k > 0) out[--k] = 0;
    return k;
}

size_t CopyDefault(const char* fallback, char* out, size_t cap) {
    if (!fallback) fallback = "";
    size_t n = std::strlen(fallback);
    size_t k = n < cap - 1 ? n : cap - 1;
    std::memcpy(out, fallback, k);
    out[k] = 0;
    return k;
}

}  // namespace

bool ProfileService::Lookup(const char16_t* path, const char* section, const char* key,
                            KeyLine& hit) {
    const Span sec = TrimName(section);
    const Span want = TrimName(key);
    FileStamp before;
    if (!StatFile(path, before)) return false;
    Cached* slot = nullptr;
    for (auto& c : cache_) {
        if (c->path == WView(path) && EqualFold(c->section.data(), c->section.size(), sec.p, sec.n)) {
            slot = c.get();
            break;
        }
    }
    if (slot && slot->stamp == before) {
        ++stats_.cache_hits;
        slot->used = ++clock_;
        return slot->found && slot->data.Find(want, hit);
    }
    const int64_t read_at = NowNs();
    if (!ReadWholeFile(path, bytes_)) return false;
    ++stats_.file_reads;
    const size_t skip = (bytes_.size() >= 3 && std::memcmp(bytes_.data(), "\xEF\xBB\xBF", 3) == 0) ? 3 : 0;
    const char *body, *body_end;
    const bool found = FindSection(bytes_.data() + skip, bytes_.size() - skip, sec, body, body_end);

    // Keep only what provably stays current: a file last written more than one
    // timestamp tick before the read began, and unchanged by the read.
    FileStamp after;
    // (A forged write time still changes the status-change time, which the
    // stamp compares too.)
    const bool clean = StatFile(path, after) && after == before &&
                       before.modified_ns + granularity_ns_ < read_at;
    if (!clean) return found && ScanBody(body, body_end, want, hit);

    if (!slot) {
        if (cache_.size() >= kMaxCachedFiles) {
            size_t oldest = 0;
            for (size_t i = 1; i < cache_.size(); ++i)
                if (cache_[i]->used < cache_[oldest]->used) oldest = i;
            cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(oldest));
        }
        auto fresh = std::make_unique<Cached>();
        fresh->path.assign(path);
        fresh->section.assign(sec.p, sec.n);
        cache_.push_back(std::move(fresh));
        slot = cache_.back().get();
    }
    slot->stamp = FileStamp{};  // invalid until rebuilt: a failed build never serves
    slot->found = found;
    slot->used = ++clock_;
    if (found) slot->data.Build(body, body_end);
    slot->stamp = before;
    return found && slot->data.Find(want, hit);
}

size_t ProfileService::GetString(const char16_t* path, const char* section, const char* key,
                                 const char* fallback, char* out, size_t cap) {
    if (!out || cap == 0) return 0;
    char16_t resolved[kMaxPathUnits] = {};
    KeyLine hit;
    if (!path || !section || !key || !ResolveProfilePath(path, resolved) ||
        !Lookup(resolved, section, key, hit) || !hit.has_value)
        return CopyDefault(fallback, out, cap);
    return CopyValue(hit.value.p, hit.value.n, out, cap);
}

}  // namespace qx::platform
