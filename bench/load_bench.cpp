// Loading a resource file into a table: our SetResourceInfo against inih and
// SimpleIni filling a std::map of UTF-16 strings from the same UTF-8 file,
// against building that map from ready pairs, and against the floor of
// reading the bytes once. Every variant leaves its table's destruction out of
// the timed part, so only the building is compared.
#include <algorithm>
#include <cstring>
#include <memory>

#include "api/controller.h"
#include "bench_api.h"
#include "bench_support.h"

namespace {

using namespace qxbench;

const char* FileFor(int64_t entries, bool utf16 = false) {
    if (utf16) return kFile20kUtf16;
    return entries == 2000 ? kFile2k : kFile20k;
}

std::string FolderOf(const char* relative) {
    const std::string r = relative;
    return r.substr(0, r.find('/'));
}

void SetFileCounters(benchmark::State& state, const std::string& path, size_t entries) {
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["bytes"] = static_cast<double>(ReadBytes(path).size());
}

void LoadOurs(benchmark::State& state, bool utf16) {
    const char* file = FileFor(state.range(0), utf16);
    const std::u16string folder = U16(DataPath(FolderOf(file)));
    size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<qx::ResourceController>();
        c->SetResourceFolderPath(folder.c_str(), qx::platform::kMaxPathUnits);
        state.ResumeTiming();
        const int32_t r = c->SetResourceInfo(qx::kTypeLanguage, 1);
        state.PauseTiming();
        if (r != qx::kOk) Fail("SetResourceInfo failed on " + DataPath(file));
        entries = c->table().size();
        c.reset();
        state.ResumeTiming();
    }
    SetFileCounters(state, DataPath(file), entries);
}

void Load_Ours_Utf8(benchmark::State& state) {
    LoadOurs(state, false);
}
void Load_Ours_Utf16(benchmark::State& state) {
    LoadOurs(state, true);
}

// Once, untimed: the peer must give every value whole (a parser that cuts
// long lines would be timed on less work).
template <bool (*Load)(const std::string&, U16Map&)>
bool SameAsFile(const std::string& path) {
    U16Map map;
    if (!Load(path, map)) return false;
    const U16Pairs pairs = PairsInFileOrder(path);
    if (map.size() != pairs.size()) return false;
    for (const auto& p : pairs) {
        auto it = map.find(p.first);
        if (it == map.end() || it->second != p.second) return false;
    }
    return true;
}

template <bool (*Load)(const std::string&, U16Map&)>
void LoadPeer(benchmark::State& state, const char* name) {
    const std::string path = DataPath(FileFor(state.range(0)));
    if (!SameAsFile<Load>(path)) {
        state.SkipWithError(name);
        return;
    }
    size_t entries = 0;
    for (auto _ : state) {
        auto map = std::make_unique<U16Map>();
        if (!Load(path, *map)) {
            state.SkipWithError(name);
            break;
        }
        state.PauseTiming();
        entries = map->size();
        map.reset();
        state.ResumeTiming();
    }
    SetFileCounters(state, path, entries);
}

#if defined(QXRES_BENCH_HAVE_INIH)
void Load_Inih(benchmark::State& state) {
    LoadPeer<InihLoad>(state, "inih did not give the file's values");
}
#endif
#if defined(QXRES_BENCH_HAVE_SIMPLEINI)
void Load_SimpleIni(benchmark::State& state) {
    LoadPeer<SimpleIniLoad>(state, "SimpleIni did not give the file's values");
}
#endif

// The map alone: copies of ready UTF-16 pairs inserted in the file's order
// (random key order), or in key order, which the tree handles far faster.
void MapFromPairs(benchmark::State& state, bool sorted) {
    const std::string path = DataPath(FileFor(state.range(0)));
    U16Pairs pairs = PairsInFileOrder(path);
    if (sorted) std::sort(pairs.begin(), pairs.end());
    size_t entries = 0;
    for (auto _ : state) {
        auto map = std::make_unique<U16Map>();
        for (const auto& p : pairs) map->emplace(p.first, p.second);
        state.PauseTiming();
        entries = map->size();
        map.reset();
        state.ResumeTiming();
    }
    SetFileCounters(state, path, entries);
}

void Load_MapFromPairsFileOrder(benchmark::State& state) {
    MapFromPairs(state, false);
}
void Load_MapFromPairsSorted(benchmark::State& state) {
    MapFromPairs(state, true);
}

// The least any loader does: the bytes into memory and one look at each.
void Load_FloorReadMemchr(benchmark::State& state) {
    const std::string path = DataPath(FileFor(state.range(0)));
    WholeFileReader reader;
    size_t lines = 0;
    for (auto _ : state) {
        const size_t n = reader.Read(path);
        const char* p = reader.data();
        const char* end = p + n;
        lines = 0;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
            ++lines;
            ++p;
        }
        benchmark::DoNotOptimize(lines);
    }
    SetFileCounters(state, path, PairsInFileOrder(path).size());
}

}  // namespace

BENCHMARK(Load_Ours_Utf8)->Arg(20000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Load_Ours_Utf16)->Arg(20000)->Unit(benchmark::kMicrosecond);
#if defined(QXRES_BENCH_HAVE_INIH)
BENCHMARK(Load_Inih)->Arg(20000)->Arg(2000)->Unit(benchmark::kMicrosecond);
#endif
#if defined(QXRES_BENCH_HAVE_SIMPLEINI)
BENCHMARK(Load_SimpleIni)->Arg(20000)->Arg(2000)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(Load_MapFromPairsFileOrder)->Arg(20000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Load_MapFromPairsSorted)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Load_FloorReadMemchr)->Arg(20000)->Arg(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
