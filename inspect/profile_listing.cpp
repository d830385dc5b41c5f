/*
 * Lists the section headers and key lines of a file's bytes in one walk, and marks the lines that
 * answer for one asked section. FindSection picks that section before the walk, which then only
 * compares positions with the body it gave. InspectProfile also fills by_folded_key, which Answer
 * searches later, so both must trim and fold keys alike.
 */
#include "inspect/profile_listing.h"

#include "profile/profile_rules.h"
#include "util/ascii.h"
#include "util/utf.h"

namespace qx {

namespace {
using namespace detail;

std::string Folded(const char* p, size_t n) {
    std::string s(p, n);
    for (char& c : s) c = static_cast<char>(FoldAscii(c));
    return s;
}
}  // namespace

size_t ProfileInspection::Answer(const std::string& key) const {
    const Span want = TrimName(key.c_str());
    auto it = by_folded_key.find(Folded(want.p, want.n));
    return it == by_folded_key.end() ? kNoIndex : it->second;
}

ProfileInspection InspectProfile(const char* bytes, size_t size, const char* section) {
    ProfileInspection out;
    out.bom = StartsWithUtf8Mark(bytes, size);
    const char* data = bytes + (out.bom ? kUtf8MarkBytes : 0);
    const char* end = bytes + size;

    // The section the service would read, found by the service's own search.
    const char *body, *body_end;
    // With both null, no header or key line below can count as part of the view.
    if (!FindSection(data, static_cast<size_t>(end - data), TrimName(section), body, body_end))
        body = body_end = nullptr;

    size_t line = 1;
    const char* counted = data;
    size_t current = kNoIndex;
    ForEachLine(data, end, [&](const Line& l, const char* raw_end) {
        // Counts the LFs up to this line's start, going on from where the last count stopped, so
        // the bytes are scanned once and lines that yield no entry still count.
        for (; counted < l.begin; ++counted)
            if (*counted == '\n') ++line;
        Span name;
        if (SectionName(l, raw_end, name)) {
            // A body starts just after its header's line end. Comparing positions, not names,
            // marks only the section found when several share a name.
            const char* starts = raw_end < end ? raw_end + 1 : raw_end;
            current = out.sections.size();
            out.sections.push_back({line, std::string(name.p, name.n), body && starts == body});
            if (body && starts == body) out.view = current;
            return true;
        }
        KeyLine k;
        if (!SplitKeyLine(l, k)) return true;
        ProfileKeyLine key{line,
                           current,
                           std::string(k.key.p, k.key.n),
                           std::string(k.value.p, k.value.n),
                           k.has_value,
                           false,
                           false};
        key.in_view = body && l.begin >= body && l.begin < body_end;
        if (key.in_view) {
            // The service keeps the first line of each key (ASCII case ignored).
            auto [it, fresh] = out.by_folded_key.emplace(Folded(k.key.p, k.key.n), out.keys.size());
            // emplace leaves an existing entry alone: after "Name=1", a line "NAME=2" gets fresh
            // false and does not answer.
            key.answers = fresh;
            // A first line without "=" still claims its key, but adds nothing to the count.
            if (fresh && k.has_value) ++out.view_keys;
        }
        // Comes after the emplace, which stored keys.size() as the index this line takes here.
        out.keys.push_back(std::move(key));
        return true;
    });
    return out;
}

std::string ProfileValue(const std::string& kept, size_t cap) {
    std::string out(cap, '\0');
    out.resize(CopyValue(kept.data(), kept.size(), out.data(), cap));
    return out;
}

}  // namespace qx
