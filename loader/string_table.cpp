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

void Arena::Reserve(size_t bytes) {
    if (bytes > left_) NewChunk(bytes);
}

void* Arena::do_allocate(size_t bytes, size_t align) {
    size_t pad = (align - reinterpret_cast<uintptr_t>(cur_) % align) % align;
    if (pad + bytes > left_) {
        NewChunk(std::max(bytes + align, next_));
        if (next_ < (size_t{1} << 20)) next_ *= 2;
        pad = (align - reinterpret_cast<uintptr_t>(cur_) % align) % align;
    }
    void* p = cur_ + pad;
    cur_ += pad + bytes;
    left_ -= pad + bytes;
    return p;
}

StringTable::StringTable() : map_(&arena_) {}

namespace {
// What one node of the map costs in the arena: the tree's links and colour
// beside the two views, with room for alignment.
constexpr size_t kNodeBytes = 4 * sizeof(void*) + 2 * sizeof(WView) + 16;
}  // namespace

void StringTable::AddAll(std::vector<Entry>& entries) {
    // Sorting first lets every insertion land next to the previous one; the
    // stable sort keeps the first of equal keys first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    size_t need = 0, fresh = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i && entries[i].key == entries[i - 1].key) continue;
        if (map_.find(entries[i].key) != map_.end()) {
            entries[i].key = WView();  // marks: already held
            continue;
        }
        need +=
            (entries[i].key.size() + entries[i].value.size() + 2) * sizeof(char16_t) + kNodeBytes;
        ++fresh;
    }
    if (!fresh) return;
    arena_.Reserve(need);
    auto hint = map_.end();
    WView previous;
    bool first = true;
    for (const Entry& e : entries) {
        if (e.key.empty()) {
            first = false;
            previous = WView();
            continue;
        }
        if (!first && e.key == previous) continue;
        first = false;
        previous = e.key;
        auto* k =
            static_cast<char16_t*>(arena_.allocate((e.key.size() + 1) * 2, alignof(char16_t)));
        auto* v =
            static_cast<char16_t*>(arena_.allocate((e.value.size() + 1) * 2, alignof(char16_t)));
        std::memcpy(k, e.key.data(), e.key.size() * 2);
        k[e.key.size()] = 0;
        // A line without a second "=" has a value with no storage: memcpy takes no null.
        if (!e.value.empty()) std::memcpy(v, e.value.data(), e.value.size() * 2);
        v[e.value.size()] = 0;
        hint = map_.emplace_hint(hint, WView(k, e.key.size()), WView(v, e.value.size()));
        ++hint;
    }
}

}  // namespace qx
