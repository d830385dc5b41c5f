// Lookups in the 20,000-entry table on keys in random order: GetResource and
// GetResourceByKey(EX) against std::map and std::unordered_map answering the
// same keys, and against the platform's own catalogues of the same strings
// (dgettext on the .mo on POSIX, LoadStringW from the satellite DLL on
// Windows, each answer held against ours), with heap allocations counted per
// call. The same 2,000 keys asked of
// tables of 2,000, 20,000 and 200,000 entries, so that only the table's size
// differs. Also the heap a loaded table holds against the size of the file's
// UTF-16LE form.
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "api/controller.h"
#include "bench_api.h"
#include "bench_support.h"
#include "common/heap_hook.h"
#include "platform/large_block.h"

#undef QXRES_BUILDING  // the exports below come from the shared library
#include "api/qxres.h"

namespace {

using namespace qxbench;

constexpr uint32_t kBufferUnits = 2048;  // a host's fixed buffer; values are at most 120
// Enough for any value, and small: the 4 KB the fixed buffer's clearing
// costs on every call would hide how the table itself scales.
constexpr uint32_t kScaleBufferUnits = 256;

struct Fixture {
    std::unique_ptr<qx::ResourceController> ours;
    std::vector<std::u16string> keys;  // every key, in a fixed random order
    std::vector<std::string> narrow;   // the same keys as gettext takes them
    std::vector<unsigned> ids;         // and their string IDs in the satellite DLL
    U16Map map;
    std::map<std::u16string, std::u16string, std::less<>> hetero;
    std::unordered_map<std::u16string, std::u16string> hashed;

    Fixture() {
        const std::u16string folder = U16(DataPath("load20k"));
        ours = std::make_unique<qx::ResourceController>();
        ours->SetResourceFolderPath(folder.c_str(), qx::platform::kMaxPathUnits);
        if (ours->SetResourceInfo(qx::kTypeLanguage, 1) != qx::kOk) Fail("cannot load load20k");
        const std::vector<std::string> listed = ReadKeys(DataPath(kKeys20k));
        for (size_t i : Shuffled(listed.size(), 0x51ED)) {
            keys.push_back(U16(listed[i]));
            narrow.push_back(listed[i]);
            ids.push_back(static_cast<unsigned>(i + 1));  // the key on line N has ID N
        }
        for (const auto& p : PairsInFileOrder(DataPath(kFile20k))) {
            map.insert(p);
            hetero.insert(p);
            hashed.insert(p);
        }
        if (ours->table().size() != keys.size() || map.size() != keys.size())
            Fail("the table and the key list disagree");
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

// Runs `call(i)` for i = 0 .. count - 1 in turn, round and round, and
// reports heap allocations per call.
template <class Call>
void OverIndices(benchmark::State& state, size_t count, Call call) {
    size_t i = 0;
    const uint64_t before = qxheap::Heap().allocations;
    for (auto _ : state) {
        call(i);
        if (++i == count) i = 0;
    }
    state.counters["allocs_per_call"] = static_cast<double>(qxheap::Heap().allocations - before) /
                                        static_cast<double>(state.iterations());
}

// Runs `call(key)` on the keys in turn and reports heap allocations per call.
template <class Call>
void OverKeys(benchmark::State& state, Call call) {
    Fixture& f = Data();
    std::vector<const char16_t*> keys;
    for (const auto& k : f.keys) keys.push_back(k.c_str());
    OverIndices(state, keys.size(), [&](size_t i) { call(keys[i]); });
}

void Lookup_Ours_GetResource(benchmark::State& state) {
    qx::ResourceController& c = *Data().ours;
    char16_t buffer[kBufferUnits];
    OverKeys(state, [&](const char16_t* key) {
        const int32_t r = c.GetResource(key, buffer, kBufferUnits);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    });
}

void Lookup_Ours_GetResourceByKey(benchmark::State& state) {
    qx::ResourceController& c = *Data().ours;
    OverKeys(state, [&](const char16_t* key) {
        const char16_t* v = c.GetResourceByKey(key);
        benchmark::DoNotOptimize(v);
    });
}

// Through the shared library's exports: the same table in the one process-wide
// controller.
void Lookup_Dll_GetResource(benchmark::State& state) {
    const std::u16string folder = U16(DataPath("load20k"));
    const auto* w = reinterpret_cast<const qxres_wchar*>(folder.c_str());
    if (SetResourceFolderPath(w, qx::platform::kMaxPathUnits) != 0 ||
        SetResourceInfo(qx::kTypeLanguage, 1) != 0) {
        state.SkipWithError("the library did not load load20k");
        return;
    }
    qxres_wchar buffer[kBufferUnits];
    OverKeys(state, [&](const char16_t* key) {
        const int32_t r =
            GetResource(reinterpret_cast<const qxres_wchar*>(key), buffer, kBufferUnits);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    });
}

void Lookup_Ours_GetResourceByKeyEX(benchmark::State& state) {
    qx::ResourceController& c = *Data().ours;
    OverKeys(state, [&](const char16_t* key) {
        const char16_t* v = c.GetResourceByKeyEX(key);
        benchmark::DoNotOptimize(v);
    });
}

// The platform's catalogues, asked the same keys in the same order. Every
// answer is held against GetResource's once, before the first timing; a
// catalogue this build lacks skips its benchmark.
struct Catalogues {
    CatalogueCheck checked;
    Catalogues() {
        Fixture& f = Data();
        checked = CheckCatalogues([&](const std::string& key) {
            char16_t buffer[kBufferUnits];
            if (f.ours->GetResource(U16(key).c_str(), buffer, kBufferUnits) != qx::kOk)
                Fail("GetResource has no value for " + key);
            return std::u16string(buffer);
        });
    }
};

const Catalogues& Checked() {
    static const Catalogues c;
    return c;
}

void Lookup_Gettext_dgettext(benchmark::State& state) {
    if (Checked().checked.gettext == 0) {
        state.SkipWithError("no .mo in this build (msgfmt, POSIX)");
        return;
    }
    const Fixture& f = Data();
    OverIndices(state, f.narrow.size(), [&](size_t i) {
        const char* v = GettextLookup(f.narrow[i].c_str());
        benchmark::DoNotOptimize(v);
    });
    state.counters["answers_checked"] = static_cast<double>(Checked().checked.gettext);
}

void Lookup_Satellite_LoadStringW(benchmark::State& state) {
    if (Checked().checked.satellite == 0) {
        state.SkipWithError("no satellite DLL in this build (windres, Windows)");
        return;
    }
    static const SatelliteStrings satellite;
    const Fixture& f = Data();
    char16_t buffer[kBufferUnits];
    OverIndices(state, f.ids.size(), [&](size_t i) {
        const int n = satellite.Load(f.ids[i], buffer, static_cast<int>(kBufferUnits));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    });
    state.counters["answers_checked"] = static_cast<double>(Checked().checked.satellite);
}

void CopyOut(const std::u16string& value, char16_t* buffer) {
    std::memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(char16_t));
    benchmark::ClobberMemory();
}

void Lookup_MapStringKey(benchmark::State& state) {
    const U16Map& m = Data().map;
    char16_t buffer[kBufferUnits];
    OverKeys(state, [&](const char16_t* key) {
        auto it = m.find(std::u16string(key));
        if (it != m.end()) CopyOut(it->second, buffer);
    });
}

void Lookup_MapHeterogeneous(benchmark::State& state) {
    const auto& m = Data().hetero;
    char16_t buffer[kBufferUnits];
    OverKeys(state, [&](const char16_t* key) {
        auto it = m.find(std::u16string_view(key));
        if (it != m.end()) CopyOut(it->second, buffer);
    });
}

void Lookup_MapHeterogeneousNoCopy(benchmark::State& state) {
    const auto& m = Data().hetero;
    OverKeys(state, [&](const char16_t* key) {
        auto it = m.find(std::u16string_view(key));
        const char16_t* v = it != m.end() ? it->second.c_str() : nullptr;
        benchmark::DoNotOptimize(v);
    });
}

// C++17's unordered_map has no lookup by view: a key string per call.
void Lookup_UnorderedMap(benchmark::State& state) {
    const auto& m = Data().hashed;
    char16_t buffer[kBufferUnits];
    OverKeys(state, [&](const char16_t* key) {
        auto it = m.find(std::u16string(key));
        if (it != m.end()) CopyOut(it->second, buffer);
    });
}

// The 2,000-entry file's keys, which the larger files hold with the same
// values, asked in a fixed random order of tables of each size.
struct ScaleFixture {
    std::unique_ptr<qx::ResourceController> ours;
    std::vector<std::u16string> keys;
    std::map<std::u16string, std::u16string, std::less<>> hetero;
    std::unordered_map<std::u16string, std::u16string> hashed;

    explicit ScaleFixture(int64_t entries) {
        const std::string folder = entries == 2000    ? "load2k"
                                   : entries == 20000 ? "load20k"
                                                      : "load200k";
        const std::u16string path = U16(DataPath(folder));
        ours = std::make_unique<qx::ResourceController>();
        ours->SetResourceFolderPath(path.c_str(), qx::platform::kMaxPathUnits);
        if (ours->SetResourceInfo(qx::kTypeLanguage, 1) != qx::kOk) Fail("cannot load " + folder);
        for (const auto& p : PairsInFileOrder(DataPath(folder + "/QXResKor.ini"))) {
            hetero.insert(p);
            hashed.insert(p);
        }
        const U16Pairs small = PairsInFileOrder(DataPath(kFile2k));
        for (size_t i : Shuffled(small.size(), 0x2000)) {
            auto it = hetero.find(small[i].first);
            if (it == hetero.end() || it->second != small[i].second)
                Fail(folder + " does not hold the 2,000-entry file's entries");
            keys.push_back(small[i].first);
        }
        if (ours->table().size() != static_cast<size_t>(entries) ||
            hetero.size() != ours->table().size())
            Fail("the tables of " + folder + " disagree");
    }
};

ScaleFixture& ScaleData(int64_t entries) {
    static std::map<int64_t, std::unique_ptr<ScaleFixture>> fixtures;
    auto& f = fixtures[entries];
    if (!f) f = std::make_unique<ScaleFixture>(entries);
    return *f;
}

template <class Call>
void OverScaleKeys(benchmark::State& state, const ScaleFixture& f, Call call) {
    std::vector<const char16_t*> keys;
    for (const auto& k : f.keys) keys.push_back(k.c_str());
    OverIndices(state, keys.size(), [&](size_t i) { call(keys[i]); });
    state.counters["entries"] = static_cast<double>(f.hetero.size());
}

void Scale_Ours_GetResource(benchmark::State& state) {
    const ScaleFixture& f = ScaleData(state.range(0));
    qx::ResourceController& c = *f.ours;
    char16_t buffer[kScaleBufferUnits];
    OverScaleKeys(state, f, [&](const char16_t* key) {
        const int32_t r = c.GetResource(key, buffer, kScaleBufferUnits);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    });
}

void Scale_MapHeterogeneous(benchmark::State& state) {
    const ScaleFixture& f = ScaleData(state.range(0));
    char16_t buffer[kScaleBufferUnits];
    OverScaleKeys(state, f, [&](const char16_t* key) {
        auto it = f.hetero.find(std::u16string_view(key));
        if (it != f.hetero.end()) CopyOut(it->second, buffer);
    });
}

void Scale_UnorderedMap(benchmark::State& state) {
    const ScaleFixture& f = ScaleData(state.range(0));
    char16_t buffer[kScaleBufferUnits];
    OverScaleKeys(state, f, [&](const char16_t* key) {
        auto it = f.hashed.find(std::u16string(key));
        if (it != f.hashed.end()) CopyOut(it->second, buffer);
    });
}

// Heap held after the load, counted in the bytes asked of operator new; the
// controller's own fixed members are counted before the load and left out.
void Memory_Ours(benchmark::State& state) {
    const std::u16string folder = U16(DataPath("load20k"));
    int64_t held = 0;
    size_t table_bytes = 0;
    for (auto _ : state) {
        auto c = std::make_unique<qx::ResourceController>();
        c->SetResourceFolderPath(folder.c_str(), qx::platform::kMaxPathUnits);
        // Blocks mapped outside the heap count too.
        const int64_t base =
            qxheap::Heap().bytes_in_use + static_cast<int64_t>(qx::platform::MappedBytesInUse());
        c->SetResourceInfo(qx::kTypeLanguage, 1);
        held = qxheap::Heap().bytes_in_use +
               static_cast<int64_t>(qx::platform::MappedBytesInUse()) - base;
        table_bytes = c->table().bytes_held();
    }
    state.counters["heap_bytes"] = static_cast<double>(held);
    state.counters["arena_bytes"] = static_cast<double>(table_bytes);
    state.counters["utf16_bytes"] = static_cast<double>(ReadBytes(DataPath(kFile20kUtf16)).size());
}

// The same for std::map filled from ready pairs: what the peers' tables hold.
void Memory_StdMap(benchmark::State& state) {
    const U16Pairs pairs = PairsInFileOrder(DataPath(kFile20k));
    int64_t held = 0;
    for (auto _ : state) {
        const int64_t base = qxheap::Heap().bytes_in_use;
        auto map = std::make_unique<U16Map>();
        for (const auto& p : pairs) map->emplace(p.first, p.second);
        held = qxheap::Heap().bytes_in_use - base;
    }
    state.counters["heap_bytes"] = static_cast<double>(held);
    state.counters["utf16_bytes"] = static_cast<double>(ReadBytes(DataPath(kFile20kUtf16)).size());
}

}  // namespace

BENCHMARK(Lookup_Ours_GetResource);
BENCHMARK(Lookup_Ours_GetResourceByKey);
BENCHMARK(Lookup_Ours_GetResourceByKeyEX);
BENCHMARK(Lookup_Dll_GetResource);
BENCHMARK(Lookup_Gettext_dgettext);
BENCHMARK(Lookup_Satellite_LoadStringW);
BENCHMARK(Lookup_MapStringKey);
BENCHMARK(Lookup_MapHeterogeneous);
BENCHMARK(Lookup_MapHeterogeneousNoCopy);
BENCHMARK(Lookup_UnorderedMap);
BENCHMARK(Scale_Ours_GetResource)->Arg(2000)->Arg(20000)->Arg(200000);
BENCHMARK(Scale_MapHeterogeneous)->Arg(2000)->Arg(20000)->Arg(200000);
BENCHMARK(Scale_UnorderedMap)->Arg(2000)->Arg(20000)->Arg(200000);
BENCHMARK(Memory_Ours)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Memory_StdMap)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
