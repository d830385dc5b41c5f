// The profile service: rules as README "Profile rules" states them.
#include "profile/profile_service.h"

#include <cstring>

#include "platform/path.h"
#include "profile/profile_rules.h"
#include "util/utf.h"
#include "util/wide.h"

namespace qx {

using namespace platform;  // the file services

namespace {
using namespace detail;  // the line rules: profile/profile_rules.h

uint32_t HashFold(const char* s, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ FoldAscii(s[i])) * 16777619u;
    return h;
}

// The first key line of [body, end) whose key matches `key`.
bool ScanBody(const char* body, const char* end, Span key, KeyLine& hit) {
    if (!UsableKey(key)) return false;
    bool found = false;
    ForEachLine(body, end, [&](const Line& l, const char*) {
        found = MatchKeyLine(l, key, hit);
        return !found;
    });
    return found;
}

// Paths are compared by hash and length first: kept files often share a long
// folder and differ only near the end.
uint64_t HashPath(const char16_t* path, size_t& n) {
    uint64_t h = 14695981039346656037ull;
    const char16_t* p = path;
    for (; *p; ++p) h = (h ^ static_cast<uint16_t>(*p)) * 1099511628211ull;
    n = static_cast<size_t>(p - path);
    return h;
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
            for (size_t s = HashFold(base + e.key, e.key_len) & (cap - 1);;
                 s = (s + 1) & (cap - 1)) {
                if (!slots[s]) {
                    slots[s] = i + 1;
                    break;
                }
                const Entry& o = entries[slots[s] - 1];
                if (EqualFoldAscii(base + o.key, o.key_len, base + e.key, e.key_len))
                    break;  // first wins
            }
        }
    }

    bool Find(Span key, KeyLine& hit) const {
        const char* base = bytes.data();
        const size_t mask = slots.size() - 1;
        for (size_t s = HashFold(key.p, key.n) & mask; slots[s]; s = (s + 1) & mask) {
            const Entry& e = entries[slots[s] - 1];
            if (EqualFoldAscii(base + e.key, e.key_len, key.p, key.n)) {
                hit = {{base + e.key, e.key_len}, {base + e.value, e.value_len}, e.has_value};
                return true;
            }
        }
        return false;
    }
};

struct ProfileService::Cached {
    std::u16string path;
    uint64_t path_hash = 0;
    std::string section;  // folded name the section was found by
    FileStamp stamp;
    Section data;
    bool found = false;  // the file held the section
    uint64_t used = 0;
};

ProfileService::ProfileService() = default;
ProfileService::~ProfileService() = default;

namespace {

size_t CopyDefault(const char* fallback, char* out, size_t cap) {
    if (!fallback) fallback = "";
    size_t n = std::strlen(fallback);
    size_t k = n < cap - 1 ? n : cap - 1;
    std::memcpy(out, fallback, k);
    out[k] = 0;
    return k;
}

}  // namespace

// One question to the service: the file, the section and the key asked for.
struct ProfileService::Request {
    const char16_t* path;
    size_t path_len;
    uint64_t path_hash;
    Span section;
    Span key;
};

ProfileService::Cached* ProfileService::FindCached(const Request& r) {
    for (auto& c : cache_)
        if (c->path_hash == r.path_hash && c->path.size() == r.path_len &&
            std::memcmp(c->path.data(), r.path, r.path_len * sizeof(char16_t)) == 0 &&
            EqualFoldAscii(c->section.data(), c->section.size(), r.section.p, r.section.n))
            return c.get();
    return nullptr;
}

// Keep only what provably stays current: a file whose content and status last
// changed more than one timestamp tick before the read began (the later of
// write and change time, so a write time set into the past does not count). A
// file dated in the future is never kept.
bool ProfileService::Keepable(const FileStamp& before) const {
    const FileTime read_at = Now();
    return AddNs(before.latest(), granularity_ns_ > 0 ? granularity_ns_ : 0) < read_at;
}

ProfileService::Cached& ProfileService::SlotFor(const Request& r, Cached* slot) {
    if (slot) return *slot;
    if (cache_.size() >= kMaxCachedFiles) {
        size_t oldest = 0;
        for (size_t i = 1; i < cache_.size(); ++i)
            if (cache_[i]->used < cache_[oldest]->used) oldest = i;
        cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    auto fresh = std::make_unique<Cached>();
    fresh->path.assign(r.path, r.path_len);
    fresh->path_hash = r.path_hash;
    fresh->section.assign(r.section.p, r.section.n);
    cache_.push_back(std::move(fresh));
    return *cache_.back();
}

bool ProfileService::AnswerFromRead(const Request& r, const FileStamp& before, bool keepable,
                                    Cached* slot, KeyLine& hit) {
    const size_t skip = StartsWithUtf8Mark(bytes_.data(), bytes_.size()) ? kUtf8MarkBytes : 0;
    const char* data = bytes_.data() + skip;
    const size_t size = bytes_.size() - skip;
    // A file changed too lately cannot be kept whatever the read finds, so the
    // read looks for the key alone and stops there.
    if (!keepable) return FindKey(data, size, r.section, r.key, hit);
    const char *body, *body_end;
    const bool found = FindSection(data, size, r.section, body, body_end);

    // Nor is a file the read may have overlapped kept. (A forged write time
    // still changes the status-change time, which the stamp compares too.)
    FileStamp after;
    const bool clean = StatFile(r.path, after) && after == before;
    if (!clean) return found && ScanBody(body, body_end, r.key, hit);

    Cached& kept = SlotFor(r, slot);
    kept.stamp = FileStamp{};  // invalid until rebuilt: a failed build never serves
    kept.found = found;
    kept.used = ++clock_;
    if (found) kept.data.Build(body, body_end);
    kept.stamp = before;
    return found && kept.data.Find(r.key, hit);
}

FileResult ProfileService::Lookup(const char16_t* path, const char* section, const char* key,
                                  KeyLine& hit, bool& found_key) {
    found_key = false;
    Request r{path, 0, 0, TrimName(section), TrimName(key)};
    FileStamp before;
    const FileResult queried = QueryFile(path, before);
    if (queried != FileResult::kOk) return queried;
    r.path_hash = HashPath(path, r.path_len);
    Cached* slot = FindCached(r);
    if (slot && slot->stamp == before) {
        ++stats_.cache_hits;
        slot->used = ++clock_;
        found_key = slot->found && slot->data.Find(r.key, hit);
        return FileResult::kOk;
    }
    const bool keepable = Keepable(before);  // judged by the time before the read
    // Nothing failed is kept: the slot, if any, stays as it was.
    const FileResult read = ReadFile(path, bytes_, FileSharing::kEveryone);
    if (read != FileResult::kOk) return read;
    ++stats_.file_reads;
    found_key = AnswerFromRead(r, before, keepable, slot, hit);
    return FileResult::kOk;
}

size_t ProfileService::GetString(const char16_t* path, const char* section, const char* key,
                                 const char* fallback, char* out, size_t cap) {
    FileResult file;
    return GetString(path, section, key, fallback, out, cap, file);
}

size_t ProfileService::GetString(const char16_t* path, const char* section, const char* key,
                                 const char* fallback, char* out, size_t cap, FileResult& file) {
    file = FileResult::kAbsent;
    if (!out || cap == 0) return 0;
    char16_t resolved[kMaxPathUnits] = {};
    KeyLine hit;
    bool found = false;
    if (path && section && key && ResolveProfilePath(path, resolved))
        file = Lookup(resolved, section, key, hit, found);
    if (!found || !hit.has_value) return CopyDefault(fallback, out, cap);
    return CopyValue(hit.value.p, hit.value.n, out, cap);
}

}  // namespace qx
