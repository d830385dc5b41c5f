// One key straight from a 1 MB ASCII file, random keys: GetResourceEX while
// the file is unchanged (written long ago, so our profile service keeps its
// parsed section) and right after a rewrite (fresh write time: it must read
// the file again), against SimpleIni loading per call, the floors (one
// metadata query; one whole read plus one pass over the bytes) and, on
// Windows, the system's GetPrivateProfileStringA on the same file.
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "api/controller.h"
#include "bench_api.h"
#include "bench_support.h"
#include "common/heap_hook.h"

#undef QXRES_BUILDING  // the exports below come from the shared library
#include "api/qxres.h"

namespace {

using namespace qxbench;

constexpr int32_t kEnglish = 3;  // direct/QXResEng.ini
constexpr int32_t kBufferUnits = 1024;
constexpr int kLongAgo = 3600;

struct Fixture {
    std::string path = DataPath(kFileDirect);
    std::string bytes = ReadBytes(path);
    std::u16string folder = U16(DataPath("direct"));
    std::vector<std::string> narrow;   // random order
    std::vector<std::u16string> wide;  // the same keys
    Fixture() {
        const std::vector<std::string> keys = ReadKeys(DataPath(kKeysDirect));
        for (size_t i : Shuffled(keys.size(), 0xD1EC7)) {
            narrow.push_back(keys[i]);
            wide.push_back(U16(keys[i]));
        }
        if (bytes.empty()) Fail("cannot read " + path);
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

bool g_changed_lately = true;  // since the last MakeOld

// Puts the file's write time an hour back and waits out the profile
// service's tick: setting the time moved the change time, which the service
// trusts only once it is older than the tick.
void MakeOld() {
    if (!g_changed_lately) return;
    if (!SetWriteTimeAgo(Data().path, kLongAgo)) Fail("cannot set the time of " + Data().path);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    g_changed_lately = false;
}

void Rewrite() {
    if (!RewriteFile(Data().path, Data().bytes)) Fail("cannot rewrite " + Data().path);
    g_changed_lately = true;
}

void ReportPerCall(benchmark::State& state, uint64_t allocations_before, uint64_t reads = 0,
                   bool with_reads = false) {
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_call"] =
        static_cast<double>(qxheap::Heap().allocations - allocations_before) / n;
    if (with_reads) state.counters["file_reads_per_call"] = static_cast<double>(reads) / n;
}

std::unique_ptr<qx::ResourceController> FreshController() {
    auto c = std::make_unique<qx::ResourceController>();
    c->SetResourceFolderPath(Data().folder.c_str(), qx::platform::kMaxPathUnits);
    return c;
}

void Direct_Ours_Unchanged(benchmark::State& state) {
    Fixture& f = Data();
    MakeOld();
    auto c = FreshController();
    char16_t buffer[kBufferUnits];
    if (c->GetResourceEX(1, kEnglish, f.wide[0].c_str(), buffer, kBufferUnits) != qx::kOk)
        Fail("GetResourceEX failed on " + f.path);
    const uint64_t reads = c->profile().stats().file_reads;
    const uint64_t before = qxheap::Heap().allocations;
    size_t i = 0;
    for (auto _ : state) {
        const int32_t r = c->GetResourceEX(1, kEnglish, f.wide[i].c_str(), buffer, kBufferUnits);
        benchmark::DoNotOptimize(r);
        if (++i == f.wide.size()) i = 0;
    }
    ReportPerCall(state, before, c->profile().stats().file_reads - reads, true);
}

void Direct_Ours_AfterRewrite(benchmark::State& state) {
    Fixture& f = Data();
    auto c = FreshController();
    char16_t buffer[kBufferUnits];
    const uint64_t reads = c->profile().stats().file_reads;
    uint64_t allocations = 0;
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Rewrite();
        const uint64_t before = qxheap::Heap().allocations;
        state.ResumeTiming();
        const int32_t r = c->GetResourceEX(1, kEnglish, f.wide[i].c_str(), buffer, kBufferUnits);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        allocations += qxheap::Heap().allocations - before;
        if (++i == f.wide.size()) i = 0;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / n;
    state.counters["file_reads_per_call"] =
        static_cast<double>(c->profile().stats().file_reads - reads) / n;
    MakeOld();
}

// The same through the shared library's exported function.
void DllCall(benchmark::State& state, bool rewrite) {
    Fixture& f = Data();
    if (!rewrite) MakeOld();
    const auto* folder = reinterpret_cast<const qxres_wchar*>(f.folder.c_str());
    if (SetResourceFolderPath(folder, qx::platform::kMaxPathUnits) != 0) {
        state.SkipWithError("SetResourceFolderPath failed");
        return;
    }
    qxres_wchar buffer[kBufferUnits];
    size_t i = 0;
    for (auto _ : state) {
        if (rewrite) {
            state.PauseTiming();
            Rewrite();
            state.ResumeTiming();
        }
        const auto* key = reinterpret_cast<const qxres_wchar*>(f.wide[i].c_str());
        const int32_t r = GetResourceEX(1, kEnglish, key, buffer, kBufferUnits);
        benchmark::DoNotOptimize(r);
        if (++i == f.wide.size()) i = 0;
    }
    if (rewrite) MakeOld();
}

void Direct_Dll_Unchanged(benchmark::State& state) {
    DllCall(state, false);
}
void Direct_Dll_AfterRewrite(benchmark::State& state) {
    DllCall(state, true);
}

void Direct_FloorStat(benchmark::State& state) {
    StatProbe probe(Data().path);
    for (auto _ : state) {
        const bool ok = probe();
        benchmark::DoNotOptimize(ok);
    }
}

// The floor after a rewrite reads the file in the same state ours finds it:
// just written, its pages fresh in the cache.
void FloorReadBytePass(benchmark::State& state, bool rewrite) {
    WholeFileReader reader;
    const std::string& path = Data().path;
    for (auto _ : state) {
        if (rewrite) {
            state.PauseTiming();
            Rewrite();
            state.ResumeTiming();
        }
        const size_t n = reader.Read(path);
        const char* p = reader.data();
        const char* end = p + n;
        size_t lines = 0;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
            ++lines;
            ++p;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["bytes"] = static_cast<double>(Data().bytes.size());
    if (rewrite) MakeOld();
}

void Direct_FloorReadBytePass(benchmark::State& state) {
    FloorReadBytePass(state, false);
}
void Direct_FloorReadBytePass_AfterRewrite(benchmark::State& state) {
    FloorReadBytePass(state, true);
}

#if defined(QXRES_BENCH_HAVE_SIMPLEINI)
void Direct_SimpleIni_PerCall(benchmark::State& state) {
    Fixture& f = Data();
    MakeOld();
    std::string value;
    size_t i = 0;
    for (auto _ : state) {
        if (!SimpleIniLookup(f.path, f.narrow[i].c_str(), value)) {
            state.SkipWithError("SimpleIni failed");
            break;
        }
        if (++i == f.narrow.size()) i = 0;
    }
}
#endif

#if defined(_WIN32)
void SystemCall(benchmark::State& state, bool rewrite) {
    Fixture& f = Data();
    if (!rewrite) MakeOld();
    char out[1024];
    size_t i = 0;
    // The first call opens the file; when unchanged, the rest use its cache.
    SystemProfileString("STRINGTABLE", f.narrow[0].c_str(), "Resource Error", out, sizeof out,
                        f.path.c_str());
    for (auto _ : state) {
        if (rewrite) {
            state.PauseTiming();
            Rewrite();
            state.ResumeTiming();
        }
        const size_t n = SystemProfileString("STRINGTABLE", f.narrow[i].c_str(), "Resource Error",
                                             out, sizeof out, f.path.c_str());
        benchmark::DoNotOptimize(n);
        if (++i == f.narrow.size()) i = 0;
    }
    if (rewrite) MakeOld();
}

void Direct_System_Unchanged(benchmark::State& state) {
    SystemCall(state, false);
}
void Direct_System_AfterRewrite(benchmark::State& state) {
    SystemCall(state, true);
}
#endif

}  // namespace

BENCHMARK(Direct_Ours_Unchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direct_Dll_Unchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direct_FloorStat)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direct_Ours_AfterRewrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direct_Dll_AfterRewrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direct_FloorReadBytePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direct_FloorReadBytePass_AfterRewrite)->Unit(benchmark::kMicrosecond);
#if defined(QXRES_BENCH_HAVE_SIMPLEINI)
BENCHMARK(Direct_SimpleIni_PerCall)->Unit(benchmark::kMicrosecond);
#endif
#if defined(_WIN32)
BENCHMARK(Direct_System_Unchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direct_System_AfterRewrite)->Unit(benchmark::kMicrosecond);
#endif

BENCHMARK_MAIN();
