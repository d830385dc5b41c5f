// Calls per second of the lookups from 1, 2, 4 and 8 threads at once, through
// the shared library's exports: GetResource and GetResourceByKey on the
// 20,000-entry table, WcscmpAllLang with every key's nine values cached. A
// lookup that never waits for another thread scales with the cores.
//
// Every measure runs once untimed first (threads started, caches and pages
// warm), then --benchmark_repetitions=N rounds (default 3), each of which
// runs every measure once, in an order of its own: the machine's load then
// falls on all of them alike, and the figure is each measure's median.
// Writes Google Benchmark's JSON (real_time: wall time per call over all
// threads; every round, then the medians) to the file named by
// --benchmark_out=PATH, and a table to stdout.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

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

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    double seconds = 0.5;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_out=", 16) == 0) out = argv[i] + 16;
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
        if (std::strncmp(argv[i], "--benchmark_repetitions=", 24) == 0)
            rounds = std::atoi(argv[i] + 24);
    }
    if (rounds < 1) rounds = 1;
    const std::u16string folder = U16(DataPath("load20k"));
    if (SetResourceFolderPath(W(folder), 260) != 0 || SetResourceInfo(1, 1) != 0)
        Fail("the library did not load load20k");
    std::vector<std::u16string> keys;
    for (size_t i : Shuffled(ReadKeys(DataPath(kKeys20k)).size(), 0x7EAD5)) {
        static const std::vector<std::string> all = ReadKeys(DataPath(kKeys20k));
        keys.push_back(U16(all[i]));
    }
    const std::u16string lang = U16(DataPath("lang"));
    const std::u16string none = u"a text that no language holds";
    // The cross-language cache is filled before the timed part.
    const size_t hot = 2000;
    if (SetResourceFolderPath(W(lang), 260) != 0) Fail("no lang folder");
    for (size_t i = 0; i < hot; ++i) WcscmpAllLang(W(none), W(keys[i]));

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
    const char* const names[] = {"Threads_GetResource", "Threads_GetResourceByKey",
                                 "Threads_WcscmpAllLang_Hot"};
    // Each measure's loop is its own instance of Measure: no call through a
    // pointer in the timed loop.
    auto run = [&](size_t measure, int threads, double secs) {
        if (measure == 0) return Measure(threads, secs, get_resource);
        if (measure == 1) return Measure(threads, secs, get_resource_by_key);
        return Measure(threads, secs, wcscmp_hot);
    };
    std::vector<Result> results;
    std::vector<size_t> measure_of;
    for (size_t m = 0; m < 3; ++m)
        for (int threads : {1, 2, 4, 8}) {
            results.push_back({names[m], threads, {}});
            measure_of.push_back(m);
        }
    // Warm up: every measure once, untimed.
    for (size_t i = 0; i < results.size(); ++i) run(measure_of[i], results[i].threads, seconds / 5);
    for (int round = 0; round < rounds; ++round)
        for (size_t i : Shuffled(results.size(), 0x7EAD5u + static_cast<uint64_t>(round)))
            results[i].ns_per_call.push_back(run(measure_of[i], results[i].threads, seconds));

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
