// Matching a text across the nine languages: WcscmpAllLang and StrStrAllLang
// cold (the first question for each key, each language's value read from its
// 20,000-entry file) and hot (every value already kept), against one
// GetResourceEX of the same files and one GetResource lookup. The texts match
// no language, so every call visits all nine values.
#include <chrono>
#include <memory>
#include <thread>

#include "api/controller.h"
#include "api/languages.h"
#include "bench_api.h"
#include "bench_support.h"
#include "common/heap_hook.h"
#include "util/utf.h"

namespace {

using namespace qxbench;

constexpr int kBatch = 1000;  // first questions per fresh controller
const char16_t kEqualsNone[] = u"0000 #### 1111";
const char16_t kHoldsNone[] =
    u"0123456789 #### 0123456789 #### 0123456789 #### 0123456789 #### 0123456789";

struct Fixture {
    std::u16string folder = U16(DataPath("lang"));
    std::vector<std::u16string> keys;  // random order
    Fixture() {
        for (const qx::Language& l : qx::kLanguageTable) {
            const std::string name = qx::ToUtf8(l.file_name);
            if (!SetWriteTimeAgo(DataPath("lang/" + name), 3600))
                Fail("cannot set the time of lang/" + name);
        }
        // Setting the time moved the change time, which the profile service
        // trusts only once it is older than its tick: wait that out, or the
        // first seconds would measure re-reads.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        const std::vector<std::string> narrow = ReadKeys(DataPath(kKeys20k));
        for (size_t i : Shuffled(narrow.size(), 0xA11A)) keys.push_back(U16(narrow[i]));
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

std::unique_ptr<qx::ResourceController> FreshController() {
    auto c = std::make_unique<qx::ResourceController>();
    c->SetResourceFolderPath(Data().folder.c_str(), qx::platform::kMaxPathUnits);
    return c;
}

// Has the profile service parse and keep all nine files, as it does for any
// GetResourceEX before: the cold calls then pay what one first question costs.
void ReadAllFilesOnce(qx::ResourceController& c) {
    char16_t buffer[256];
    for (int32_t lang = qx::kFirstLanguage; lang <= qx::kLastLanguage; ++lang)
        if (c.GetResourceEX(1, lang, u"PRODUCT_NAME", buffer, 256) != qx::kOk)
            Fail("GetResourceEX failed on the language files");
}

// One controller whose cache holds all nine values of every key.
qx::ResourceController& Hot() {
    static std::unique_ptr<qx::ResourceController> c = [] {
        auto fresh = FreshController();
        ReadAllFilesOnce(*fresh);
        for (const auto& k : Data().keys) fresh->AllLanguageComparison(kEqualsNone, k.c_str(), 1);
        return fresh;
    }();
    return *c;
}

template <class Call>
void HotCalls(benchmark::State& state, Call call) {
    qx::ResourceController& c = Hot();
    const std::vector<std::u16string>& keys = Data().keys;
    const uint64_t reads = c.profile().stats().file_reads + c.profile().stats().cache_hits;
    const uint64_t before = qxheap::Heap().allocations;
    size_t i = 0;
    for (auto _ : state) {
        call(c, keys[i].c_str());
        if (++i == keys.size()) i = 0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_call"] =
        static_cast<double>(qxheap::Heap().allocations - before) / n;
    state.counters["file_lookups_per_call"] =
        static_cast<double>(c.profile().stats().file_reads + c.profile().stats().cache_hits -
                            reads) /
        n;
}

void Match_Wcscmp_Hot(benchmark::State& state) {
    HotCalls(state, [](qx::ResourceController& c, const char16_t* key) {
        const int32_t r = c.AllLanguageComparison(kEqualsNone, key, 1);
        benchmark::DoNotOptimize(r);
    });
}

void Match_StrStr_Hot(benchmark::State& state) {
    HotCalls(state, [](qx::ResourceController& c, const char16_t* key) {
        const char16_t* r = c.AllLanguageSearch(kHoldsNone, key, 1);
        benchmark::DoNotOptimize(r);
    });
}

// Each iteration: a fresh controller (empty cache), then kBatch first
// questions, each for another key. With `files_kept`, the nine files were
// parsed before the timed part; without, the batch also pays their first parse.
template <class Call>
void ColdBatch(benchmark::State& state, bool files_kept, Call call) {
    const std::vector<std::u16string>& keys = Data().keys;
    size_t next = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = FreshController();
        if (files_kept) ReadAllFilesOnce(*c);
        const uint64_t before = qxheap::Heap().allocations;
        state.ResumeTiming();
        for (int k = 0; k < kBatch; ++k) {
            call(*c, keys[next].c_str());
            if (++next == keys.size()) next = 0;
        }
        state.PauseTiming();
        allocations += qxheap::Heap().allocations - before;
        c.reset();
        state.ResumeTiming();
    }
    state.counters["calls_per_iteration"] = kBatch;
    state.counters["allocs_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kBatch);
}

void WcscmpCall(qx::ResourceController& c, const char16_t* key) {
    const int32_t r = c.AllLanguageComparison(kEqualsNone, key, 1);
    benchmark::DoNotOptimize(r);
}

void StrStrCall(qx::ResourceController& c, const char16_t* key) {
    const char16_t* r = c.AllLanguageSearch(kHoldsNone, key, 1);
    benchmark::DoNotOptimize(r);
}

void Match_Wcscmp_Cold(benchmark::State& state) {
    ColdBatch(state, true, WcscmpCall);
}
void Match_StrStr_Cold(benchmark::State& state) {
    ColdBatch(state, true, StrStrCall);
}
void Match_Wcscmp_ColdWithFirstParse(benchmark::State& state) {
    ColdBatch(state, false, WcscmpCall);
}

// The references: one GetResourceEX of the same (kept) files, the languages
// in turn; one GetResource in a 20,000-entry table.
void Match_Ref_GetResourceEX(benchmark::State& state) {
    auto c = FreshController();
    ReadAllFilesOnce(*c);
    const std::vector<std::u16string>& keys = Data().keys;
    char16_t buffer[1024];
    size_t i = 0;
    int32_t lang = 1;
    for (auto _ : state) {
        const int32_t r = c->GetResourceEX(1, lang, keys[i].c_str(), buffer, 1024);
        benchmark::DoNotOptimize(r);
        if (++i == keys.size()) i = 0;
        if (++lang > qx::kLastLanguage) lang = 1;
    }
}

void Match_Ref_GetResource(benchmark::State& state) {
    auto c = FreshController();
    if (c->SetResourceInfo(1, 1) != qx::kOk) Fail("cannot load lang/QXResKor.ini");
    const std::vector<std::u16string>& keys = Data().keys;
    char16_t buffer[256];
    size_t i = 0;
    for (auto _ : state) {
        const int32_t r = c->GetResource(keys[i].c_str(), buffer, 256);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
        if (++i == keys.size()) i = 0;
    }
}

}  // namespace

BENCHMARK(Match_Ref_GetResource);
BENCHMARK(Match_Ref_GetResourceEX)->Unit(benchmark::kMicrosecond);
BENCHMARK(Match_Wcscmp_Hot);
BENCHMARK(Match_StrStr_Hot);
BENCHMARK(Match_Wcscmp_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(Match_StrStr_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(Match_Wcscmp_ColdWithFirstParse)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
