// Calls per second of the exports from 1, 2, 4 and 8 threads at once: the
// lookups through the shared library (GetResource and GetResourceByKey on
// the 20,000-entry table, WcscmpAllLang with every key's nine values
// cached); direct reads (GetResourceEX of the unchanged 1 MB file, each
// thread its own keys) through the shared library; cold cross-language
// passes (WcscmpAllLang and StrStrAllLang over the nine language files, each
// thread its own keys, none cached before) on a fresh white-box controller
// per batch; and beside them the system's metadata query alone (stat() or
// GetFileAttributesExW) on the same files from as many threads, the bound of
// any reader that proves a file unchanged. A lookup that never waits for
// another thread scales with the cores; a direct read or a cold pass, as
// the query does.
//
// Every measure runs once untimed first (threads started, caches and pages
// warm), then --benchmark_repetitions=N rounds (default 3), each of which
// runs every measure once, in an order of its own: the machine's load then
// falls on all of them alike, and the figure is each measure's median. The
// time-based measures run --seconds=S (default 0.5); a cold batch is a fixed
// number of first questions per thread. Every answer is checked: a direct
// read against the file's text, a cold pass's result and, after each batch,
// every value the cache then holds for each key asked against the files.
// Writes Google Benchmark's JSON (real_time: wall time per call over all
// threads; every round, then the medians) to the file named by
// --benchmark_out=PATH, and a table to stdout.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "api/controller.h"
#include "api/languages.h"
#include "bench_support.h"
#include "util/utf.h"

#undef QXRES_BUILDING  // the exports below come from the shared library
#include "api/qxres.h"

namespace {

using namespace qxbench;
using Clock = std::chrono::steady_clock;

const qxres_wchar* W(const std::u16string& s) {
    return reinterpret_cast<const qxres_wchar*>(s.c_str());
}

struct Result {
    std::string name;
    int threads;
    std::vector<double> ns_per_call;  // one per round: wall time over all threads' calls
    double Median() const {
        std::vector<double> v = ns_per_call;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
};

// Runs `call(thread, i)` from `threads` threads for about `seconds`.
template <class Call>
double Measure(int threads, double seconds, Call call) {
    std::atomic<bool> go{false}, stop{false};
    std::atomic<long long> total{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            long long n = 0;
            for (size_t i = static_cast<size_t>(t) * 7919; !stop.load(std::memory_order_relaxed);
                 ++i, ++n)
                call(t, i);
            total.fetch_add(n);
        });
    const auto start = Clock::now();
    go.store(true);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop.store(true);
    for (std::thread& th : pool) th.join();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return ns / static_cast<double>(total.load());
}

// The values of [STRINGTABLE] of a generated file, by key, as the profile
// service gives them (the generated values have no blanks or quotes at their
// ends, and the service replaces no escape).
std::unordered_map<std::string, std::u16string> SectionValues(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    if (bytes.empty()) Fail("cannot read " + path);
    std::unordered_map<std::string, std::u16string> values;
    bool in_section = false;
    for (size_t p = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; p < bytes.size();) {
        size_t e = bytes.find('\n', p);
        if (e == std::string::npos) e = bytes.size();
        size_t end = e;
        if (end > p && bytes[end - 1] == '\r') --end;
        const std::string line = bytes.substr(p, end - p);
        p = e + 1;
        if (!line.empty() && line[0] == '[') {
            in_section = line == "[STRINGTABLE]";
            continue;
        }
        const size_t eq = line.find('=');
        if (in_section && !line.empty() && line[0] != ';' && eq != std::string::npos)
            values.emplace(line.substr(0, eq), U16(line.substr(eq + 1)));
    }
    return values;
}

// Starts `threads` threads, each running `work(thread)` once, together;
// gives the wall time from their start to the last one's end.
template <class Work>
double TimeTogether(int threads, Work work) {
    std::atomic<bool> go{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            work(t);
        });
    while (ready.load() < threads) std::this_thread::yield();
    const auto start = Clock::now();
    go.store(true);
    for (std::thread& th : pool) th.join();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The cold cross-language passes: each batch a fresh controller on the
// language folder whose profile service has read the nine files once (as
// any GetResourceEX before leaves them), then kPerThread first questions
// from each thread, each thread its own keys; the texts match no language,
// so every call reads all nine values.
class ColdPasses {
public:
    static constexpr size_t kPerThread = 2000;
    static constexpr int kMaxThreads = 8;

    ColdPasses(const std::u16string& folder, const std::vector<std::u16string>& keys,
               const std::vector<std::string>& narrow)
        : folder_(folder), keys_(keys), narrow_(narrow) {
        if (keys_.size() < kPerThread * kMaxThreads) Fail("too few keys for the cold passes");
        for (const qx::Language& l : qx::kLanguageTable)
            values_.push_back(SectionValues(DataPath("lang/" + qx::ToUtf8(l.file_name))));
    }

    // ns per call over all threads; `search`: StrStrAllLang, else WcscmpAllLang.
    double Run(int threads, bool search) {
        auto c = std::make_unique<qx::ResourceController>();
        c->SetResourceFolderPath(folder_.c_str(), qx::platform::kMaxPathUnits);
        char16_t buffer[256];
        for (int32_t lang = qx::kFirstLanguage; lang <= qx::kLastLanguage; ++lang)
            if (c->GetResourceEX(1, lang, u"PRODUCT_NAME", buffer, 256) != qx::kOk)
                Fail("GetResourceEX failed on the language files");
        std::atomic<long> wrong{0};
        const double ns = TimeTogether(threads, [&](int t) {
            long bad = 0;
            for (size_t i = 0; i < kPerThread; ++i) {
                const char16_t* key = keys_[static_cast<size_t>(t) * kPerThread + i].c_str();
                if (search)
                    bad += c->AllLanguageSearch(kHoldsNone, key, 1) != nullptr;
                else
                    bad += c->AllLanguageComparison(kEqualsNone, key, 1) != qx::kOk;
            }
            wrong.fetch_add(bad);
        });
        if (wrong.load()) Fail("a cold pass matched a text no language holds");
        // Each key asked now holds every language's value, as its file has it.
        for (size_t k = 0; k < static_cast<size_t>(threads) * kPerThread; ++k) {
            const qx::AllLanguageCache::Values* v = c->cache().Find(keys_[k]);
            if (!v) Fail("a cold pass kept nothing for " + narrow_[k]);
            for (int32_t lang = qx::kFirstLanguage; lang <= qx::kLastLanguage; ++lang) {
                const auto& file = values_[static_cast<size_t>(lang - 1)];
                const auto want = file.find(narrow_[k]);
                if (!v->Has(lang) || want == file.end() || v->Get(lang) != want->second)
                    Fail("a cold pass kept another value of " + narrow_[k]);
            }
        }
        return ns / static_cast<double>(static_cast<size_t>(threads) * kPerThread);
    }

private:
    static constexpr const char16_t* kEqualsNone = u"0000 #### 1111";
    static constexpr const char16_t* kHoldsNone =
        u"0123456789 #### 0123456789 #### 0123456789 #### 0123456789 #### 0123456789";
    const std::u16string folder_;
    const std::vector<std::u16string>& keys_;
    const std::vector<std::string>& narrow_;
    std::vector<std::unordered_map<std::string, std::u16string>> values_;  // by language - 1
};

}  // namespace

int main(int argc, char** argv) {
    std::string out, filter;  // filter: measures whose names hold it (all when empty)
    double seconds = 0.5;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_out=", 16) == 0) out = argv[i] + 16;
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
        if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) filter = argv[i] + 19;
        if (std::strncmp(argv[i], "--benchmark_repetitions=", 24) == 0)
            rounds = std::atoi(argv[i] + 24);
    }
    if (rounds < 1) rounds = 1;
    // The files read directly are old: the profile service keeps their
    // sections once the change time that setting the write time moved is
    // older than its tick.
    const std::string direct_path = DataPath(kFileDirect);
    std::vector<std::string> lang_paths;
    for (const qx::Language& l : qx::kLanguageTable)
        lang_paths.push_back(DataPath("lang/" + qx::ToUtf8(l.file_name)));
    for (const std::string& p : lang_paths)
        if (!SetWriteTimeAgo(p, 3600)) Fail("cannot set the time of " + p);
    if (!SetWriteTimeAgo(direct_path, 3600)) Fail("cannot set the time of " + direct_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    const std::u16string folder = U16(DataPath("load20k"));
    if (SetResourceFolderPath(W(folder), 260) != 0 || SetResourceInfo(1, 1) != 0)
        Fail("the library did not load load20k");
    std::vector<std::u16string> keys;
    std::vector<std::string> narrow;
    {
        const std::vector<std::string> all = ReadKeys(DataPath(kKeys20k));
        for (size_t i : Shuffled(all.size(), 0x7EAD5)) {
            keys.push_back(U16(all[i]));
            narrow.push_back(all[i]);
        }
    }
    const std::u16string lang = U16(DataPath("lang"));
    const std::u16string none = u"a text that no language holds";
    // The cross-language cache is filled before the timed part.
    const size_t hot = 2000;
    if (SetResourceFolderPath(W(lang), 260) != 0) Fail("no lang folder");
    for (size_t i = 0; i < hot; ++i) WcscmpAllLang(W(none), W(keys[i]));
    ColdPasses cold(lang, keys, narrow);

    // Direct reads go to the 1 MB file's folder from here on (the hot keys
    // above are all cached, so no pass reads a file). Each thread asks its
    // own eighth of the keys; each answer is checked against the file.
    constexpr int32_t kEnglish = 3;  // direct/QXResEng.ini
    const std::u16string direct_folder = U16(DataPath("direct"));
    if (SetResourceFolderPath(W(direct_folder), 260) != 0) Fail("no direct folder");
    std::vector<std::u16string> direct_keys, direct_values;
    {
        const auto values = SectionValues(direct_path);
        for (const std::string& k : ReadKeys(DataPath(kKeysDirect))) {
            const auto v = values.find(k);
            if (v == values.end()) Fail("the direct file lacks " + k);
            direct_keys.push_back(U16(k));
            direct_values.push_back(v->second);
        }
    }
    const size_t direct_share = direct_keys.size() / 8;
    std::atomic<long> wrong{0};

    const StatProbe direct_probe(direct_path);
    std::vector<std::unique_ptr<StatProbe>> lang_probes;
    for (const std::string& p : lang_paths) lang_probes.push_back(std::make_unique<StatProbe>(p));

    auto get_resource = [&](int, size_t i) {
        qxres_wchar buf[256];
        GetResource(W(keys[i % keys.size()]), buf, 256);
    };
    auto get_resource_by_key = [&](int, size_t i) {
        volatile const qxres_wchar* v = GetResourceByKey(W(keys[i % keys.size()]));
        (void)v;
    };
    auto wcscmp_hot = [&](int, size_t i) {
        volatile int r = WcscmpAllLang(W(none), W(keys[i % hot]));
        (void)r;
    };
    auto get_resource_ex = [&](int t, size_t i) {
        const size_t k = static_cast<size_t>(t) * direct_share + i % direct_share;
        qxres_wchar buf[1024];
        if (GetResourceEX(1, kEnglish, W(direct_keys[k]), buf, 1024) != 0 ||
            direct_values[k] != reinterpret_cast<const char16_t*>(buf))
            wrong.fetch_add(1, std::memory_order_relaxed);
    };
    auto stat_direct = [&](int, size_t) {
        if (!direct_probe()) wrong.fetch_add(1, std::memory_order_relaxed);
    };
    auto stat_lang = [&](int, size_t i) {
        if (!(*lang_probes[i % lang_probes.size()])())
            wrong.fetch_add(1, std::memory_order_relaxed);
    };
    const char* const names[] = {"Threads_GetResource",        "Threads_GetResourceByKey",
                                 "Threads_WcscmpAllLang_Hot",  "Threads_GetResourceEX",
                                 "Threads_Stat_Direct",        "Threads_WcscmpAllLang_Cold",
                                 "Threads_StrStrAllLang_Cold", "Threads_Stat_Lang"};
    constexpr size_t kMeasures = sizeof names / sizeof names[0];
    // Each measure's loop is its own instance of Measure: no call through a
    // pointer in the timed loop.
    auto run = [&](size_t measure, int threads, double secs) {
        switch (measure) {
            case 0:
                return Measure(threads, secs, get_resource);
            case 1:
                return Measure(threads, secs, get_resource_by_key);
            case 2:
                return Measure(threads, secs, wcscmp_hot);
            case 3:
                return Measure(threads, secs, get_resource_ex);
            case 4:
                return Measure(threads, secs, stat_direct);
            case 5:
                return cold.Run(threads, false);
            case 6:
                return cold.Run(threads, true);
            default:
                return Measure(threads, secs, stat_lang);
        }
    };
    std::vector<Result> results;
    std::vector<size_t> measure_of;
    for (size_t m = 0; m < kMeasures; ++m)
        for (int threads : {1, 2, 4, 8}) {
            if (std::string(names[m]).find(filter) == std::string::npos) continue;
            results.push_back({names[m], threads, {}});
            measure_of.push_back(m);
        }
    // Warm up: every measure once, untimed.
    for (size_t i = 0; i < results.size(); ++i) run(measure_of[i], results[i].threads, seconds / 5);
    for (int round = 0; round < rounds; ++round)
        for (size_t i : Shuffled(results.size(), 0x7EAD5u + static_cast<uint64_t>(round)))
            results[i].ns_per_call.push_back(run(measure_of[i], results[i].threads, seconds));
    if (wrong.load()) Fail(std::to_string(wrong.load()) + " wrong answers");

    std::printf("%-28s %8s %14s %10s   each round\n", "benchmark", "threads", "ns per call",
                "speed-up");
    for (const Result& r : results) {
        double one = r.Median();
        for (const Result& o : results)
            if (o.name == r.name && o.threads == 1) one = o.Median();
        std::printf("%-28s %8d %14.1f %9.2fx  ", r.name.c_str(), r.threads, r.Median(),
                    one / r.Median());
        for (double ns : r.ns_per_call) std::printf(" %.1f", ns);
        std::printf("\n");
    }
    if (!out.empty()) {
        FILE* f = std::fopen(out.c_str(), "w");
        if (!f) Fail("cannot write " + out);
        std::fprintf(f, "{\n  \"benchmarks\": [\n");
        bool first = true;
        auto entry = [&](const Result& r, double ns, const char* type) {
            std::fprintf(
                f,
                "%s    {\"name\": \"%s/threads:%d%s\", \"run_name\": \"%s/threads:%d\", "
                "\"run_type\": \"%s\",%s \"real_time\": %.3f, \"time_unit\": \"ns\", "
                "\"threads\": %d}",
                first ? "" : ",\n", r.name.c_str(), r.threads,
                std::strcmp(type, "aggregate") == 0 ? "_median" : "", r.name.c_str(), r.threads,
                type, std::strcmp(type, "aggregate") == 0 ? " \"aggregate_name\": \"median\"," : "",
                ns, r.threads);
            first = false;
        };
        for (const Result& r : results)
            for (double ns : r.ns_per_call) entry(r, ns, "iteration");
        for (const Result& r : results) entry(r, r.Median(), "aggregate");
        std::fprintf(f, "\n  ]\n}\n");
        std::fclose(f);
    }
    return 0;
}
