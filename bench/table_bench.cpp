// The StringTable's own index against tsl::robin_map on the same entries.
// Both keep keys and values in a qx::Arena laid out alike (each key, its NUL,
// its value, its NUL), hash with qx::KeyHash, compare text only on a
// stored-hash match, take their large blocks from the same allocator and are
// sized from the entry count at the same point, so only the index differs.
// Measured: inserting every entry of the 2,000-, 20,000- and 200,000-entry
// files (time per entry; also the arena alone, the floor), finding the
// 2,000-entry file's keys and every key in a fixed random order (time per
// key), and the heap each index holds. robin_map runs at its own default
// load (50 %) and at the table's (70 %), and once with the reader lock the
// library would need around it.
#include <tsl/robin_map.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>

#include "bench_api.h"
#include "bench_support.h"
#include "common/heap_hook.h"
#include "loader/string_table.h"
#include "platform/large_block.h"

namespace {

using namespace qxbench;
using qx::WView;

// The blocks the table's own index lives in (2 MB pages where Linux has
// them), so that page faults and TLB misses do not tell the two apart.
template <class T>
struct LargeBlocks {
    using value_type = T;
    LargeBlocks() = default;
    template <class U>
    LargeBlocks(const LargeBlocks<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(qx::platform::AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { qx::platform::FreeLarge(p, n * sizeof(T)); }
    bool operator==(const LargeBlocks&) const { return true; }
    bool operator!=(const LargeBlocks&) const { return false; }
};

struct KeyHash {
    size_t operator()(WView k) const { return qx::KeyHash(k); }
};
// As the table's probe: the length, then the units (the stored hash is
// compared first by robin_map itself).
struct KeyEqual {
    bool operator()(WView a, WView b) const {
        return a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
    }
};

// The key, its NUL, the value, its NUL, as StringTable::Add stores them.
const char16_t* Store(qx::Arena& arena, WView key, WView value) {
    char16_t* k = arena.Units(key.size() + value.size() + 2);
    std::memcpy(k, key.data(), key.size() * sizeof(char16_t));
    k[key.size()] = 0;
    char16_t* v = k + key.size() + 1;
    if (!value.empty()) std::memcpy(v, value.data(), value.size() * sizeof(char16_t));
    v[value.size()] = 0;
    return k;
}

// StringTable::ReserveFor's foretelling, to the unit: the arena's next chunk
// for the rest of the text; gives the number of entries to make room for.
size_t ReserveArena(qx::Arena& arena, size_t entries, size_t done, size_t total) {
    const double scale = static_cast<double>(total) / static_cast<double>(done);
    const double rest = static_cast<double>(arena.units_used()) * (scale - 1.0) * 1.02;
    arena.ReserveNext((static_cast<size_t>(rest) + 1024) * sizeof(char16_t));
    return static_cast<size_t>(static_cast<double>(entries) * scale) + 16;
}

// StringTable's Add, Find and ReserveFor over robin_map instead of its index.
class RobinTable {
public:
    explicit RobinTable(int load_percent) {
        map_.max_load_factor(static_cast<float>(load_percent) / 100.0f);
    }

    bool Add(WView key, WView value) {
        if (key.empty() || key.size() > qx::StringTable::kMaxUnits ||
            value.size() > qx::StringTable::kMaxUnits)
            return false;
        // The text first, then one probe that inserts; a repeated key would
        // leave its copy unused (the generated files repeat none).
        const char16_t* k = Store(arena_, key, value);
        return map_.insert({WView(k, key.size()), WView(k + key.size() + 1, value.size())}).second;
    }

    std::optional<WView> Find(WView key) const {
        auto it = map_.find(key);
        if (it == map_.end()) return std::nullopt;
        return it->second;
    }

    void ReserveFor(size_t done, size_t total) {
        map_.reserve(ReserveArena(arena_, map_.size(), done, total));
    }

    size_t size() const { return map_.size(); }
    size_t arena_bytes() const { return arena_.bytes_held(); }

private:
    using Map = tsl::robin_map<WView, WView, KeyHash, KeyEqual,
                               LargeBlocks<std::pair<WView, WView>>, /*StoreHash=*/true>;
    qx::Arena arena_;
    Map map_;
};

// The floor both share: the text copied into the arena, no index at all.
class ArenaOnly {
public:
    bool Add(WView key, WView value) {
        Store(arena_, key, value);
        ++size_;
        return true;
    }
    void ReserveFor(size_t done, size_t total) { ReserveArena(arena_, size_, done, total); }
    size_t size() const { return size_; }

private:
    qx::Arena arena_;
    size_t size_ = 0;
};

// What robin_map would need in the library, where one thread adds while
// others look up: an insert may move entries between buckets or replace the
// buckets, so every lookup takes a shared lock (uncontended here).
struct Locked {
    const RobinTable& table;
    mutable std::shared_mutex mutex;
    std::optional<WView> Find(WView key) const {
        std::shared_lock<std::shared_mutex> hold(mutex);
        return table.Find(key);
    }
    size_t size() const { return table.size(); }
};

// As a load does: the first entries, then room for the rest foretold from them.
template <class Table>
void Fill(Table& t, const U16Pairs& pairs) {
    constexpr size_t kFirst = 256;
    for (size_t i = 0; i < pairs.size(); ++i) {
        t.Add(pairs[i].first, pairs[i].second);
        if (i + 1 == kFirst) t.ReserveFor(kFirst, pairs.size());
    }
}

int64_t HeldNow() {
    return qxheap::Heap().bytes_in_use + static_cast<int64_t>(qx::platform::MappedBytesInUse());
}

// One file's entries, the keys to ask, and the tables built once for lookups.
struct Sized {
    U16Pairs pairs;          // file order
    std::vector<WView> few;  // the 2,000-entry file's keys, fixed random order
    std::vector<WView> all;  // every key, fixed random order
    std::vector<std::u16string> few_keys;
    size_t arena_bytes = 0;  // the same in both tables
    qx::StringTable ours;
    std::map<int, std::unique_ptr<RobinTable>> robin;  // by load percent

    explicit Sized(int64_t entries) {
        const std::string file = entries == 2000    ? kFile2k
                                 : entries == 20000 ? kFile20k
                                                    : "load200k/QXResKor.ini";
        pairs = PairsInFileOrder(DataPath(file));
        if (pairs.size() != static_cast<size_t>(entries)) Fail(file + ": unexpected entry count");
        const U16Pairs small = PairsInFileOrder(DataPath(kFile2k));
        for (size_t i : Shuffled(small.size(), 0x2000)) few_keys.push_back(small[i].first);
        for (const auto& k : few_keys) few.push_back(k);
        for (size_t i : Shuffled(pairs.size(), 0x51ED)) all.push_back(pairs[i].first);
        Fill(ours, pairs);
        for (int load : {50, 70}) {
            auto& t = robin[load];
            t = std::make_unique<RobinTable>(load);
            Fill(*t, pairs);
            arena_bytes = t->arena_bytes();
        }
        // Both give every entry's value, so both do the same work.
        for (const auto& p : pairs) {
            const auto a = ours.Find(p.first);
            const auto b = robin[50]->Find(p.first);
            const auto c = robin[70]->Find(p.first);
            if (!a || !b || !c || *a != p.second || *b != p.second || *c != p.second)
                Fail(file + ": the tables disagree");
        }
    }
};

Sized& Data(int64_t entries) {
    static std::map<int64_t, std::unique_ptr<Sized>> sized;
    auto& s = sized[entries];
    if (!s) s = std::make_unique<Sized>(entries);
    return *s;
}

// A fresh table per iteration, filled with every entry; it dies outside the
// timed part. Reports the heap its index holds: all it took, less the arena.
template <class Make>
void InsertAll(benchmark::State& state, Make make) {
    const Sized& d = Data(state.range(0));
    int64_t index_bytes = 0;
    for (auto _ : state) {
        const int64_t before = HeldNow();
        auto t = make();
        Fill(*t, d.pairs);
        state.PauseTiming();
        index_bytes = HeldNow() - before - static_cast<int64_t>(d.arena_bytes);
        if (t->size() != d.pairs.size()) state.SkipWithError("entries lost");
        t.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(d.pairs.size());
    state.counters["entries"] = n;
    state.counters["calls_per_iteration"] = n;
    state.counters["index_bytes"] = static_cast<double>(index_bytes);
    state.counters["index_bytes_per_entry"] = static_cast<double>(index_bytes) / n;
}

template <class Table>
void FindKeys(benchmark::State& state, const Table& t, const std::vector<WView>& keys) {
    size_t i = 0;
    for (auto _ : state) {
        auto v = t.Find(keys[i]);
        benchmark::DoNotOptimize(v);
        if (++i == keys.size()) i = 0;
    }
    state.counters["entries"] = static_cast<double>(t.size());
}

void Table_Insert_Ours(benchmark::State& state) {
    InsertAll(state, [] { return std::make_unique<qx::StringTable>(); });
}
void Table_Insert_Robin(benchmark::State& state) {
    const int load = static_cast<int>(state.range(1));
    InsertAll(state, [load] { return std::make_unique<RobinTable>(load); });
}

void Table_Insert_ArenaOnly(benchmark::State& state) {
    InsertAll(state, [] { return std::make_unique<ArenaOnly>(); });
}

void Table_Find2k_Ours(benchmark::State& state) {
    const Sized& d = Data(state.range(0));
    FindKeys(state, d.ours, d.few);
}
void Table_Find2k_Robin(benchmark::State& state) {
    const Sized& d = Data(state.range(0));
    FindKeys(state, *d.robin.at(static_cast<int>(state.range(1))), d.few);
}
void Table_FindAll_Ours(benchmark::State& state) {
    const Sized& d = Data(state.range(0));
    FindKeys(state, d.ours, d.all);
}
void Table_FindAll_Robin(benchmark::State& state) {
    const Sized& d = Data(state.range(0));
    FindKeys(state, *d.robin.at(static_cast<int>(state.range(1))), d.all);
}
void Table_Find2k_RobinLocked(benchmark::State& state) {
    const Sized& d = Data(state.range(0));
    const Locked locked{*d.robin.at(50), {}};
    FindKeys(state, locked, d.few);
}
void Table_FindAll_RobinLocked(benchmark::State& state) {
    const Sized& d = Data(state.range(0));
    const Locked locked{*d.robin.at(50), {}};
    FindKeys(state, locked, d.all);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n : {2000, 20000, 200000}) b->Arg(n);
}
// robin_map at its default maximum load and at the table's own.
void SizesAndLoads(benchmark::internal::Benchmark* b) {
    for (int64_t load : {50, 70})
        for (int64_t n : {2000, 20000, 200000}) b->Args({n, load});
}

}  // namespace

BENCHMARK(Table_Insert_Ours)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Table_Insert_Robin)->Apply(SizesAndLoads)->Unit(benchmark::kMicrosecond);
BENCHMARK(Table_Insert_ArenaOnly)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(Table_Find2k_Ours)->Apply(Sizes);
BENCHMARK(Table_Find2k_Robin)->Apply(SizesAndLoads);
BENCHMARK(Table_FindAll_Ours)->Apply(Sizes);
BENCHMARK(Table_FindAll_Robin)->Apply(SizesAndLoads);
BENCHMARK(Table_Find2k_RobinLocked)->Apply(Sizes);
BENCHMARK(Table_FindAll_RobinLocked)->Apply(Sizes);

BENCHMARK_MAIN();
