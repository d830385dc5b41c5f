#include "loader/string_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qx {

Arena::~Arena() {
    for (void* c : chunks_) ::operator delete(c);
}

void Arena::NewChunk(size_t bytes) {
    chunks_.reserve(chunks_.size() + 1);
    void* c = ::operator new(bytes);
    chunks_.push_back(c);
    cur_ = static_cast<char*>(c);
    left_ = bytes;
    held_ += bytes;
}

void* Arena::do_allocate(size_t bytes, size_t align) {
    size_t pad = (align - reinterpret_cast<uintptr_t>(cur_) % align) % align;
    if (pad + bytes > left_) {
        NewChunk(std::max(bytes + align, kChunkBytes));
        pad = (align - reinterpret_cast<uintptr_t>(cur_) % align) % align;
    }
    void* p = cur_ + pad;
    cur_ += pad + bytes;
    left_ -= pad + bytes;
    return p;
}

StringTable::StringTable() : map_(&arena_) {}

namespace {

// What the sort moves: the first eight units packed so that integer order is
// the keys' order (keys hold no U+0000), the key, and the entry's place.
// Most keys differ within eight units, so most comparisons touch no text.
struct SortRecord {
    uint64_t head;  // units 0..3
    uint64_t next;  // units 4..7
    const char16_t* key;
    uint32_t len;
    uint32_t index;
};

uint64_t Pack(WView k, size_t from) {
    uint64_t p = 0;
    for (size_t i = from; i < from + 4; ++i) p = (p << 16) | (i < k.size() ? k[i] : 0);
    return p;
}

bool Before(const SortRecord& a, const SortRecord& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    const int c = WView(a.key, a.len).compare(WView(b.key, b.len));
    return c != 0 ? c < 0 : a.index < b.index;  // the first of equal keys first
}

// Radix passes over the first four units order the records by them; runs
// that share those units are then sorted by comparison. Keys spread widely
// in their first units, so the comparisons stay few.
void SortByKey(std::vector<SortRecord>& order) {
    if (order.size() < 8192) {  // the radix passes pay off only for large files
        std::sort(order.begin(), order.end(), Before);
        return;
    }
    std::vector<SortRecord> spare(order.size());
    std::vector<uint32_t> count(1 << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(count.begin(), count.end(), 0);
        for (const SortRecord& r : order) ++count[(r.head >> shift) & 0xFFFF];
        uint32_t sum = 0;
        for (uint32_t& c : count) {
            const uint32_t n = c;
            c = sum;
            sum += n;
        }
        for (const SortRecord& r : order) spare[count[(r.head >> shift) & 0xFFFF]++] = r;
        order.swap(spare);
    }
    for (size_t i = 0; i < order.size();) {
        size_t j = i + 1;
        while (j < order.size() && order[j].head == order[i].head) ++j;
        if (j - i > 1) std::sort(order.begin() + i, order.begin() + j, Before);
        i = j;
    }
}

}  // namespace

void StringTable::AddAll(std::vector<Entry>& entries) {
    // Sorting first lets every insertion land next to the previous one, and
    // lets one walk along the table tell which keys it holds already.
    std::vector<SortRecord> order;
    order.reserve(entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i)
        if (!entries[i].key.empty())  // a table key is never empty
            order.push_back({Pack(entries[i].key, 0), Pack(entries[i].key, 4),
                             entries[i].key.data(), static_cast<uint32_t>(entries[i].key.size()),
                             i});
    SortByKey(order);

    // Keep the first of each key that the table lacks.
    size_t kept = 0;
    auto at = map_.begin();
    for (size_t i = 0; i < order.size(); ++i) {
        const WView key(order[i].key, order[i].len);
        if (i && key == WView(order[i - 1].key, order[i - 1].len)) continue;
        while (at != map_.end() && at->first < key) ++at;
        if (at != map_.end() && at->first == key) continue;
        order[kept++] = order[i];
    }
    order.resize(kept);
    if (order.empty()) return;

    auto hint = map_.begin();
    for (const SortRecord& r : order) {
        const Entry& e = entries[r.index];
        auto* k =
            static_cast<char16_t*>(arena_.allocate((e.key.size() + 1) * 2, alignof(char16_t)));
        auto* v =
            static_cast<char16_t*>(arena_.allocate((e.value.size() + 1) * 2, alignof(char16_t)));
        std::memcpy(k, e.key.data(), e.key.size() * 2);
        k[e.key.size()] = 0;
        // A line without a second "=" has a value with no storage: memcpy takes no null.
        if (!e.value.empty()) std::memcpy(v, e.value.data(), e.value.size() * 2);
        v[e.value.size()] = 0;
        const WView key(k, e.key.size());
        while (hint != map_.end() && hint->first < key) ++hint;
        hint = map_.emplace_hint(hint, key, WView(v, e.value.size()));
        ++hint;
    }
}

}  // namespace qx
