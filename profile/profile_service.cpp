// The profile service: rules as README "Profile rules" states them.
#include "profile/profile_service.h"

#include <cstdint>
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
    // Not blocks/'s HashIndex: a section is built whole, once, by the thread
    // that read it, before any other can see it, its keys are bytes that compare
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
    mutable std::atomic<uint64_t> used{0};
};

ProfileService::Key::Key(const char* key) {
    const Span k = TrimName(key);
    p_ = k.p;
    n_ = k.n;
    hash_ = FoldedKeyHash(k.p, k.n);
    usable_ = UsableKey(k);
}

ProfileService::ProfileService() {
    cache_.reserve(kMaxCachedFiles);  // keeping a file then never needs memory under the lock
}

ProfileService::~ProfileService() {
    delete spare_.load();
}

ProfileService::Turn::Turn(ProfileService& service) : service_(service) {
    service_.lock_.LockShared();
}

ProfileService::Turn::~Turn() {
    service_.lock_.UnlockShared();
    if (hits_) service_.counters_.cache_hits.fetch_add(hits_, std::memory_order_relaxed);
    if (bytes_) service_.GiveBack(std::move(bytes_));
}

namespace {

constexpr size_t kNotKept = SIZE_MAX;

size_t CopyDefault(const char* fallback, char* out, size_t cap) {
    if (!fallback) fallback = "";
    size_t n = std::strlen(fallback);
    size_t k = n < cap - 1 ? n : cap - 1;
    std::memcpy(out, fallback, k);
    out[k] = 0;
    return k;
}

// The bytes of a read past a UTF-8 mark.
Span Content(const ByteBuffer& bytes) {
    const size_t skip = StartsWithUtf8Mark(bytes.data(), bytes.size()) ? kUtf8MarkBytes : 0;
    return {bytes.data() + skip, bytes.size() - skip};
}

// Copies the value `hit` found into `room` (a turn's own), for a section
// that may be freed once the service's lock is let go.
void CopyOut(KeyLine& hit, std::string& room) {
    if (!hit.has_value) return;
    room.assign(hit.value.p, BytesBeforeNul(hit.value.p, hit.value.n));
    hit.key = {room.data(), 0};
    hit.value = {room.data(), room.size()};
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

std::unique_ptr<ByteBuffer> ProfileService::TakeBuffer() {
    std::unique_ptr<ByteBuffer> kept(spare_.exchange(nullptr, std::memory_order_acquire));
    return kept ? std::move(kept) : std::make_unique<ByteBuffer>();
}

void ProfileService::GiveBack(std::unique_ptr<ByteBuffer> bytes) {
    ByteBuffer* none = nullptr;
    if (spare_.compare_exchange_strong(none, bytes.get(), std::memory_order_release))
        (void)bytes.release();
}

size_t ProfileService::FindCached(const Request& r) const {
    for (size_t i = 0; i < cache_.size(); ++i) {
        const Cached& c = *cache_[i];
        if (c.path_hash == r.path_hash && c.path.size() == r.path_len &&
            std::memcmp(c.path.data(), r.path, r.path_len * sizeof(char16_t)) == 0 &&
            EqualFoldAscii(c.section.data(), c.section.size(), r.section.p, r.section.n))
            return i;
    }
    return kNotKept;
}

// Keep only what provably stays current: a file whose content and status last
// changed more than one timestamp tick before the read began (the later of
// write and change time, so a write time set into the past does not count). A
// file dated in the future is never kept.
bool ProfileService::Keepable(const FileStamp& before) const {
    const FileTime read_at = Now();
    return AddNs(before.latest(), granularity_ns_ > 0 ? granularity_ns_ : 0) < read_at;
}

bool ProfileService::AnswerFromKept(const Cached* slot, const Request& r, const FileStamp& before,
                                    Turn& turn, KeyLine& hit, bool& found_key) {
    if (!slot || !(slot->stamp == before)) return false;
    ++turn.hits_;
    if (full_.load(std::memory_order_relaxed) &&
        last_used_.load(std::memory_order_relaxed) != slot) {
        slot->used.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
        last_used_.store(slot, std::memory_order_relaxed);
    }
    found_key = slot->found && r.key.usable_ && slot->data.Find(r.key_name(), r.key.hash_, hit);
    return true;
}

std::unique_ptr<ProfileService::Cached> ProfileService::Keep(std::unique_ptr<Cached> fresh,
                                                             const Request& r) {
    fresh->used.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1,
                      std::memory_order_relaxed);
    // The section kept is now the one used last: the next answer from any
    // other, the one last used before it included, records its use again.
    last_used_.store(fresh.get(), std::memory_order_relaxed);
    size_t at = FindCached(r);
    if (at == kNotKept && cache_.size() < kMaxCachedFiles) {
        cache_.push_back(std::move(fresh));  // within the room reserved: never throws
        full_.store(cache_.size() == kMaxCachedFiles, std::memory_order_relaxed);
        return nullptr;
    }
    if (at == kNotKept) {
        at = 0;
        for (size_t i = 1; i < cache_.size(); ++i)
            if (cache_[i]->used.load(std::memory_order_relaxed) <
                cache_[at]->used.load(std::memory_order_relaxed))
                at = i;
    }
    cache_[at].swap(fresh);
    return fresh;
}

FileResult ProfileService::ReadAgain(const Request& r, const FileStamp& before, bool keepable,
                                     Turn& turn, KeyLine& hit, bool& found_key) {
    if (!turn.bytes_) turn.bytes_ = TakeBuffer();
    ByteBuffer& bytes = *turn.bytes_;
    // A file changed too lately cannot be kept whatever the read finds: no
    // one waits for this read, which looks for the key alone and stops there.
    if (!keepable) {
        const FileResult read = ReadFile(r.path, bytes, FileSharing::kEveryone);
        if (read != FileResult::kOk) return read;
        counters_.file_reads.fetch_add(1, std::memory_order_relaxed);
        const Span content = Content(bytes);
        found_key = FindKey(content.p, content.n, r.section, r.key_name(), hit);
        return FileResult::kOk;
    }

    // One read of the file at a time: a thread that waited here takes what
    // the read before it kept, when that proves the file as this one found it.
    ExclusiveLock file_turn(file_turns_[r.path_hash % kFileTurns]);
    {
        SharedLock look(lock_);
        const size_t at = FindCached(r);
        if (at != kNotKept && AnswerFromKept(cache_[at].get(), r, before, turn, hit, found_key)) {
            if (found_key) CopyOut(hit, turn.value_);
            return FileResult::kOk;
        }
    }
    // Nothing failed is kept: the kept section, if any, stays as it was.
    const FileResult read = ReadFile(r.path, bytes, FileSharing::kEveryone);
    if (read != FileResult::kOk) return read;
    counters_.file_reads.fetch_add(1, std::memory_order_relaxed);
    const Span content = Content(bytes);
    // Nor is a section too long for the kept offsets.
    if (content.n > Section::kMaxBytes) {
        found_key = FindKey(content.p, content.n, r.section, r.key_name(), hit);
        return FileResult::kOk;
    }
    const char *body, *body_end;
    const bool found = FindSection(content.p, content.n, r.section, body, body_end);

    // Nor is a file the read may have overlapped kept. (A forged write time
    // still changes the status-change time, which the stamp compares too.)
    FileStamp after;
    const bool clean = StatFile(r.path, after) && after == before;
    if (!clean) {
        found_key = found && ScanBody(body, body_end, r.key_name(), hit);
        return FileResult::kOk;
    }

    // Built where no other thread sees it, then put in place in one brief
    // exclusive hold; what it replaced is freed after the hold.
    auto fresh = std::make_unique<Cached>();
    fresh->path.assign(r.path, r.path_len);
    fresh->path_hash = r.path_hash;
    fresh->query.Prepare(fresh->path.c_str());
    fresh->section.assign(r.section.p, r.section.n);
    fresh->found = found;
    if (found) fresh->data.Build(body, body_end);
    fresh->stamp = before;
    found_key = found && r.key.usable_ && fresh->data.Find(r.key_name(), r.key.hash_, hit);
    if (found_key) CopyOut(hit, turn.value_);
    std::unique_ptr<Cached> replaced;
    {
        ExclusiveLock hold(lock_);
        replaced = Keep(std::move(fresh), r);
    }
    return FileResult::kOk;
}

FileResult ProfileService::Lookup(const Request& r, Turn& turn, KeyLine& hit, bool& found_key) {
    found_key = false;
    const size_t at = FindCached(r);
    const Cached* slot = at == kNotKept ? nullptr : cache_[at].get();
    // The key's line comes from memory while the system checks the file.
    if (slot && slot->found) slot->data.PrefetchText(r.key.hash_);
    FileStamp before;
    const FileResult queried =
        slot ? QueryFile(r.path, slot->query, before) : QueryFile(r.path, before);
    if (queried != FileResult::kOk) return queried;
    if (AnswerFromKept(slot, r, before, turn, hit, found_key)) return FileResult::kOk;
    const bool keepable = Keepable(before);  // judged by the time before the read
    // The read lets go of the lock: readers of kept files go on meanwhile.
    lock_.UnlockShared();
    FileResult read;
    try {
        read = ReadAgain(r, before, keepable, turn, hit, found_key);
    } catch (...) {
        lock_.LockShared();
        throw;
    }
    lock_.LockShared();
    return read;
}

ProfileService::Stats ProfileService::stats() const {
    Stats s;
    s.file_reads = counters_.file_reads.load();
    s.cache_hits = counters_.cache_hits.load();
    return s;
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
                                           const Key& key, size_t cap, Turn& turn) {
    Value v;
    char16_t room[kMaxPathUnits];
    size_t units = 0;
    const char16_t* resolved = path ? ResolveProfilePath(path, room, units) : nullptr;
    KeyLine hit;
    bool found = false;
    if (resolved && section) {
        const Request r{resolved, units, HashPath(resolved, units), TrimName(section), key};
        v.file = Lookup(r, turn, hit, found);
    }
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
    const Value v = Find(path, section, Key(key), cap, turn);
    file = v.file;
    if (!v.found) return CopyDefault(fallback, out, cap);
    std::memcpy(out, v.p, v.n);
    out[v.n] = 0;
    return v.n;
}

}  // namespace qx
