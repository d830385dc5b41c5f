// The profile service: rules as README "Profile rules" states them.
#include "profile/profile_service.h"

#include <cstring>

#include "blocks/key_hash.h"
#include "platform/large_block.h"
#include "platform/path.h"
#include "profile/profile_rules.h"
#include "util/scan.h"
#include "util/utf.h"
#include "util/wide.h"

namespace qx {

using namespace platform;  // the file services

namespace {
using namespace detail;  // the line rules: profile/profile_rules.h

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

// Paths are compared by hash and length first. Kept files often share a long
// folder and differ only near the end: the hash takes the last eight units
// alone.
uint32_t HashPath(const char16_t* path, size_t n) {
    const size_t tail = n < 8 ? n : 8;
    return KeyHash(WView(path + n - tail, tail));
}

// A key as the kept sections store it: byte for byte first, the usual case.
bool SameKey(const char* a, size_t an, const char* b, size_t bn) {
    return an == bn && (std::memcmp(a, b, an) == 0 || EqualFoldAscii(a, an, b, bn));
}

}  // namespace

struct ProfileService::Section {
    // Offsets into the text are 32 bits: a longer section is never kept.
    static constexpr size_t kMaxBytes = UINT32_MAX - 1;
    static constexpr uint32_t kNoValue = UINT32_MAX;  // a key line without "="

    // One slot per distinct key, the first line of each: the stored hash and
    // the offsets in 16 bytes, so a probe reads one cache line, then the text.
    // Not blocks/'s HashIndex: a section is built whole, once, under the
    // service's lock and read under it too, its keys are bytes that compare
    // without regard to ASCII case, and its slots hold offsets into its own
    // block; only the hash (FoldedKeyHash) is the one every index shares.
    struct Slot {
        uint32_t tag;  // the key's hash with its low bit set; 0: free
        uint32_t key, key_len;
        uint32_t value;  // NUL-terminated in the text; kNoValue
    };

    // The slots, then the section's body (each value NUL-terminated), in one
    // block: on large pages where it fills them, since probes land at random.
    void* block = nullptr;
    size_t block_bytes = 0;
    Slot* slots = nullptr;  // open addressing, at most half of them in use
    size_t mask = 0;        // the number of slots - 1
    const char* text = nullptr;
    size_t text_bytes = 0;  // with the NUL after the body

    Section() = default;
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    ~Section() { FreeLarge(block, block_bytes); }

    void Build(const char* body, const char* body_end) {
        const size_t size = static_cast<size_t>(body_end - body);
        size_t lines = 0;
        ForEachLine(body, body_end, [&](const Line&, const char*) {
            ++lines;
            return true;
        });
        size_t cap = 16;
        while (cap < lines * 2) cap <<= 1;
        const size_t need = LargeBlockBytes(cap * sizeof(Slot) + size + 1);
        void* fresh = AllocateLarge(need);
        FreeLarge(block, block_bytes);
        block = fresh;
        block_bytes = need;
        slots = static_cast<Slot*>(block);
        std::memset(slots, 0, cap * sizeof(Slot));
        mask = cap - 1;
        char* base = reinterpret_cast<char*>(slots + cap);
        std::memcpy(base, body, size);
        base[size] = 0;
        text = base;
        text_bytes = size + 1;
        ForEachLine(base, base + size, [&](const Line& l, const char*) {
            KeyLine k;
            if (!SplitKeyLine(l, k)) return true;
            const uint32_t h = FoldedKeyHash(k.key.p, k.key.n);
            for (size_t s = h & mask;; s = (s + 1) & mask) {
                Slot& o = slots[s];
                if (!o.tag) {
                    o = {h | 1u, static_cast<uint32_t>(k.key.p - base),
                         static_cast<uint32_t>(k.key.n),
                         k.has_value ? static_cast<uint32_t>(k.value.p - base) : kNoValue};
                    break;
                }
                if (o.tag == (h | 1u) && SameKey(base + o.key, o.key_len, k.key.p, k.key.n))
                    break;  // first wins
            }
            // The value's end becomes a NUL (a blank or the line's end before):
            // the value is then read up to its first NUL, as it is given anyway.
            if (k.has_value) base[static_cast<size_t>(k.value.p - base) + k.value.n] = 0;
            return true;
        });
    }

    // Asks the memory for the slot where a probe for `hash` starts.
    void Prefetch(uint32_t hash) const {
        if (slots) qx::Prefetch(slots + (hash & mask));
    }

    // Asks the memory for the text of the first slot whose hash is `hash`'s
    // (the key line the probe will most likely compare): reads the slots.
    void PrefetchText(uint32_t hash) const {
        if (!slots) return;
        const uint32_t tag = hash | 1u;
        for (size_t s = hash & mask; slots[s].tag; s = (s + 1) & mask) {
            const Slot& e = slots[s];
            if (e.tag != tag) continue;
            qx::Prefetch(text + e.key);
            if (e.value != kNoValue) qx::Prefetch(text + e.value);
            return;
        }
    }

    bool Find(Span key, uint32_t hash, KeyLine& hit) const {
        if (!slots) return false;
        const uint32_t tag = hash | 1u;
        for (size_t s = hash & mask; slots[s].tag; s = (s + 1) & mask) {
            const Slot& e = slots[s];
            if (e.tag == tag && SameKey(text + e.key, e.key_len, key.p, key.n)) {
                // A value's length is the room to its NUL: ValueSpan measures it
                // there, as it measures any value, in one scan.
                const bool has_value = e.value != kNoValue;
                const char* v = has_value ? text + e.value : text + e.key + e.key_len;
                const size_t room = static_cast<size_t>(text + text_bytes - v);
                hit = {{text + e.key, e.key_len}, {v, has_value ? room : 0}, has_value};
                return true;
            }
        }
        return false;
    }
};

struct ProfileService::Cached {
    std::u16string path;
    uint32_t path_hash = 0;
    QueryPath query;      // the path as the system's query takes it, made once
    std::string section;  // folded name the section was found by
    FileStamp stamp;
    Section data;
    bool found = false;  // the file held the section
    uint64_t used = 0;
};

ProfileService::Key::Key(const char* key) {
    const Span k = TrimName(key);
    p_ = k.p;
    n_ = k.n;
    hash_ = FoldedKeyHash(k.p, k.n);
    usable_ = UsableKey(k);
}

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
    uint32_t path_hash;
    Span section;
    const Key& key;
    Span key_name() const { return {key.p_, key.n_}; }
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
    fresh->query.Prepare(fresh->path.c_str());
    fresh->section.assign(r.section.p, r.section.n);
    cache_.push_back(std::move(fresh));
    return *cache_.back();
}

bool ProfileService::AnswerFromRead(const Request& r, const FileStamp& before, bool keepable,
                                    Cached* slot, KeyLine& hit) {
    const size_t skip = StartsWithUtf8Mark(bytes_.data(), bytes_.size()) ? kUtf8MarkBytes : 0;
    const char* data = bytes_.data() + skip;
    const size_t size = bytes_.size() - skip;
    // A file changed too lately (or too long for the kept offsets) cannot be
    // kept whatever the read finds, so the read looks for the key alone and
    // stops there.
    if (!keepable || size > Section::kMaxBytes)
        return FindKey(data, size, r.section, r.key_name(), hit);
    const char *body, *body_end;
    const bool found = FindSection(data, size, r.section, body, body_end);

    // Nor is a file the read may have overlapped kept. (A forged write time
    // still changes the status-change time, which the stamp compares too.)
    FileStamp after;
    const bool clean = StatFile(r.path, after) && after == before;
    if (!clean) return found && ScanBody(body, body_end, r.key_name(), hit);

    Cached& kept = SlotFor(r, slot);
    kept.stamp = FileStamp{};  // invalid until rebuilt: a failed build never serves
    kept.found = found;
    kept.used = ++clock_;
    if (found) kept.data.Build(body, body_end);
    kept.stamp = before;
    return found && r.key.usable_ && kept.data.Find(r.key_name(), r.key.hash_, hit);
}

FileResult ProfileService::Lookup(const char16_t* path, size_t path_len, const char* section,
                                  const Key& key, KeyLine& hit, bool& found_key) {
    found_key = false;
    Request r{path, path_len, HashPath(path, path_len), TrimName(section), key};
    Cached* slot = FindCached(r);
    // The key's line comes from memory while the system checks the file.
    if (slot && slot->found) slot->data.PrefetchText(key.hash_);
    FileStamp before;
    const FileResult queried =
        slot ? QueryFile(path, slot->query, before) : QueryFile(path, before);
    if (queried != FileResult::kOk) return queried;
    if (slot && slot->stamp == before) {
        ++stats_.cache_hits;
        slot->used = ++clock_;
        found_key = slot->found && key.usable_ && slot->data.Find(r.key_name(), key.hash_, hit);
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

ProfileService::Stats ProfileService::stats() const {
    platform::SharedLock hold(lock_);
    return stats_;
}

void ProfileService::set_granularity_ns(int64_t ns) {
    platform::ExclusiveLock hold(lock_);
    granularity_ns_ = ns;
}

void ProfileService::Prefetch(const Key& key) const {
    // The slots all at once: one wait for memory, not one per file.
    for (const auto& c : cache_)
        if (c->found) c->data.Prefetch(key.hash_);
}

ProfileService::Value ProfileService::Find(const char16_t* path, const char* section,
                                           const Key& key, size_t cap) {
    Value v;
    char16_t room[kMaxPathUnits];
    size_t units = 0;
    const char16_t* resolved = path ? ResolveProfilePath(path, room, units) : nullptr;
    KeyLine hit;
    bool found = false;
    if (resolved && section) v.file = Lookup(resolved, units, section, key, hit, found);
    if (!found || !hit.has_value) return v;
    const Span kept = ValueSpan(hit.value.p, hit.value.n, cap);
    v.p = kept.p;
    v.n = kept.n;
    v.found = true;
    return v;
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
    if (!key) return CopyDefault(fallback, out, cap);
    Turn turn(*this);
    const Value v = Find(path, section, Key(key), cap);
    file = v.file;
    if (!v.found) return CopyDefault(fallback, out, cap);
    std::memcpy(out, v.p, v.n);
    out[v.n] = 0;
    return v.n;
}

}  // namespace qx
