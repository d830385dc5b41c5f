// Calls per second of the lookups from 1, 2, 4 and 8 threads at once, through
// the shared library's exports: GetResource and GetResourceByKey on the
// 20,000-entry table, WcscmpAllLang with every key's nine values cached. A
// lookup that never waits for another thread scales with the cores.
// Writes Google Benchmark's JSON (real_time: wall time per call over all
// threads) to the file named by --benchmark_out=PATH, and a table to stdout.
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
    double ns_per_call;  // wall time over all threads' calls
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
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_out=", 16) == 0) out = argv[i] + 16;
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
    }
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

    std::vector<Result> results;
    for (int threads : {1, 2, 4, 8}) {
        results.push_back(
            {"Threads_GetResource", threads, Measure(threads, seconds, [&](int, size_t i) {
                 qxres_wchar buf[256];
                 GetResource(W(keys[i % keys.size()]), buf, 256);
             })});
        results.push_back(
            {"Threads_GetResourceByKey", threads, Measure(threads, seconds, [&](int, size_t i) {
                 volatile const qxres_wchar* v = GetResourceByKey(W(keys[i % keys.size()]));
                 (void)v;
             })});
        results.push_back(
            {"Threads_WcscmpAllLang_Hot", threads, Measure(threads, seconds, [&](int, size_t i) {
                 volatile int r = WcscmpAllLang(W(none), W(keys[i % hot]));
                 (void)r;
             })});
    }
    std::printf("%-28s %8s %14s %10s\n", "benchmark", "threads", "ns per call", "speed-up");
    for (const Result& r : results) {
        double one = r.ns_per_call;
        for (const Result& o : results)
            if (o.name == r.name && o.threads == 1) one = o.ns_per_call;
        std::printf("%-28s %8d %14.1f %9.2fx\n", r.name.c_str(), r.threads, r.ns_per_call,
                    one / r.ns_per_call);
    }
    if (!out.empty()) {
        FILE* f = std::fopen(out.c_str(), "w");
        if (!f) Fail("cannot write " + out);
        std::fprintf(f, "{\n  \"benchmarks\": [\n");
        for (size_t i = 0; i < results.size(); ++i)
            std::fprintf(f,
                         "    {\"name\": \"%s/threads:%d\", \"run_type\": \"iteration\", "
                         "\"real_time\": %.3f, \"time_unit\": \"ns\", \"threads\": %d}%s\n",
                         results[i].name.c_str(), results[i].threads, results[i].ns_per_call,
                         results[i].threads, i + 1 < results.size() ? "," : "");
        std::fprintf(f, "  ]\n}\n");
        std::fclose(f);
    }
    return 0;
}
