// The part of Google Benchmark's interface the benchmarks use, for builds
// where the real library is not available (the mingw-w64 cross build run
// under Wine). Same names and the same JSON output, so one report script
// reads both: the State loop with PauseTiming/ResumeTiming, plain counters,
// BENCHMARK registration with Arg/Args/Apply/Unit/Iterations/MinTime, and the
// --benchmark_filter/_repetitions/_min_time/_out/_out_format/
// _report_aggregates_only/_enable_random_interleaving flags.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace benchmark {

// The empty asm names the value as an input, so the compiler has to compute it although nothing
// uses it; the "memory" clobber also makes it finish pending writes. No instruction is added.
template <class T>
inline void DoNotOptimize(T const& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}
// Chosen for non-const lvalues. The value is an output as well, so the compiler cannot assume it
// still holds what it knew before the call.
template <class T>
inline void DoNotOptimize(T& value) {
    asm volatile("" : "+r,m"(value) : : "memory");
}
// A barrier for the compiler, not a CPU fence: stores made before it, such as those into a result
// buffer, may not be dropped as dead.
inline void ClobberMemory() {
    asm volatile("" : : : "memory");
}

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

// Plain counters only: the value each iteration set, reported as it is.
struct Counter {
    double value = 0;
    Counter(double v = 0) : value(v) {}
    operator double() const { return value; }
};

// One run of a fixed number of iterations. The range-for drives the clock: begin() starts it, and
// the comparison that ends the loop stops it, so setup before the loop and reporting after it are
// not timed.
class State {
    using Clock = std::chrono::steady_clock;

public:
    // The attribute keeps the unused loop variable in `for (auto _ : state)` from raising a
    // warning.
    struct __attribute__((unused)) Value {};
    struct Iterator {
        State* s;
        int64_t left;
        // Counts down here and ignores its argument. With left = 3 it gives true three times; the
        // fourth call stops the clock and ends the loop.
        bool operator!=(const Iterator&) {
            if (left-- > 0) return true;
            s->Finish();
            return false;
        }
        void operator++() {}
        Value operator*() const { return {}; }
    };

    State(int64_t iterations, std::vector<int64_t> args)
        : iterations_(iterations), args_(std::move(args)) {}

    // The clock starts as the last step before the iterator is built, so little but the loop
    // itself falls into the timed span.
    Iterator begin() {
        running_ = true;
        start_ = Clock::now();
        return {this, iterations_};
    }
    Iterator end() { return {this, 0}; }

    // Closes the current span and adds it to the sum. The guard makes a second pause harmless,
    // which Finish relies on when the loop body leaves the clock paused.
    void PauseTiming() {
        if (!running_) return;
        elapsed_ += Clock::now() - start_;
        running_ = false;
    }
    // Without the guard, a resume while running would move start_ and lose the time since the last
    // start.
    void ResumeTiming() {
        if (running_) return;
        start_ = Clock::now();
        running_ = true;
    }
    // Records the message and does not leave the loop: the remaining iterations still run. Null
    // becomes "error", because a non-empty text is what marks a run as failed.
    void SkipWithError(const char* message) { error_ = message ? message : "error"; }

    // An argument that was not registered reads as 0.
    int64_t range(size_t i = 0) const { return i < args_.size() ? args_[i] : 0; }
    int64_t iterations() const { return iterations_; }
    double seconds() const { return std::chrono::duration<double>(elapsed_).count(); }
    const std::string& error() const { return error_; }

    std::map<std::string, Counter> counters;

private:
    void Finish() { PauseTiming(); }

    int64_t iterations_;
    std::vector<int64_t> args_;
    bool running_ = false;
    Clock::time_point start_;
    // Sum of the closed spans; a span still running is not in it until PauseTiming adds it.
    Clock::duration elapsed_{};
    std::string error_;
};

namespace internal {

// A registration: the function, its argument sets and its settings. The setters return this, so
// they can be chained behind BENCHMARK.
class Benchmark {
public:
    Benchmark(std::string name, std::function<void(State&)> fn)
        : name_(std::move(name)), fn_(std::move(fn)) {}
    // Each Arg or Args call adds one instance to run, not one more argument to the same instance:
    // Args({2000, 50}) is a single instance with two arguments.
    Benchmark* Arg(int64_t a) {
        args_.push_back({a});
        return this;
    }
    Benchmark* Args(const std::vector<int64_t>& a) {
        args_.push_back(a);
        return this;
    }
    // Calls fn at once, during registration, so that it can add argument sets in a loop.
    Benchmark* Apply(void (*fn)(Benchmark*)) {
        fn(this);
        return this;
    }
    Benchmark* Unit(TimeUnit u) {
        unit_ = u;
        return this;
    }
    // A count above 0 is used as it is and switches off the search for one in RunRepetition.
    Benchmark* Iterations(int64_t n) {
        iterations_ = n;
        return this;
    }
    Benchmark* MinTime(double seconds) {
        min_time_ = seconds;
        return this;
    }
    Benchmark* UseRealTime() { return this; }  // real time is the only clock here

    std::string name_;
    std::function<void(State&)> fn_;
    std::vector<std::vector<int64_t>> args_;
    TimeUnit unit_ = kNanosecond;
    int64_t iterations_ = 0;
    double min_time_ = 0;
};

// A local static, built on first use, because registrations run from static initializers before
// main. The unique_ptrs keep each Benchmark at its address while the vector grows; the chained
// setters and Instance::b hold raw pointers to them.
inline std::vector<std::unique_ptr<Benchmark>>& Registry() {
    static std::vector<std::unique_ptr<Benchmark>> all;
    return all;
}

inline Benchmark* Register(const char* name, void (*fn)(State&)) {
    Registry().push_back(std::make_unique<Benchmark>(name, fn));
    return Registry().back().get();
}

struct Options {
    std::string filter = ".";
    int repetitions = 1;
    double min_time = 0.5;
    std::string out;
    bool aggregates_only = false;
    bool interleave = false;  // repetitions of all instances in turn, in a shuffled order
};

inline Options& Flags() {
    static Options o;
    return o;
}

inline const char* UnitName(TimeUnit u) {
    switch (u) {
        case kMicrosecond:
            return "us";
        case kMillisecond:
            return "ms";
        case kSecond:
            return "s";
        default:
            return "ns";
    }
}
// Factor from seconds to the unit, so 0.002 s in microseconds is 0.002 * 1e6 = 2000. The cases
// must stay in step with UnitName.
inline double UnitScale(TimeUnit u) {
    switch (u) {
        case kMicrosecond:
            return 1e6;
        case kMillisecond:
            return 1e3;
        case kSecond:
            return 1;
        default:
            return 1e9;
    }
}

// One row of the report, either a single repetition or an aggregate over several. The name is the
// instance's in both cases; WriteJson adds the suffix.
struct Run {
    std::string name;
    std::string aggregate;  // empty for one repetition
    int repetition = 0;
    int64_t iterations = 0;
    double time = 0;  // per iteration, in the benchmark's unit
    TimeUnit unit = kNanosecond;
    std::map<std::string, double> counters;
    std::string error;
};

// Every run gets a new State, so counters and errors do not carry over. The function's own setup
// is repeated for every count tried.
inline State RunOnce(const Benchmark& b, const std::vector<int64_t>& args, int64_t n) {
    State s(n, args);
    b.fn_(s);
    return s;
}

inline std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

inline void WriteJson(const std::vector<Run>& runs, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return;
    }
    std::fprintf(f, "{\n  \"context\": {\"library\": \"mini_benchmark\"},\n  \"benchmarks\": [");
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        // An aggregate is named like "X_mean" while run_name stays "X", which lets a reader group
        // the rows of one instance.
        const std::string name = r.aggregate.empty() ? r.name : r.name + "_" + r.aggregate;
        std::fprintf(f, "%s\n    {\"name\": %s, \"run_name\": %s, \"run_type\": \"%s\",",
                     i ? "," : "", JsonString(name).c_str(), JsonString(r.name).c_str(),
                     r.aggregate.empty() ? "iteration" : "aggregate");
        if (!r.aggregate.empty())
            std::fprintf(f, " \"aggregate_name\": \"%s\",", r.aggregate.c_str());
        else
            std::fprintf(f, " \"repetition_index\": %d,", r.repetition);
        if (!r.error.empty())
            std::fprintf(f, " \"error_occurred\": true, \"error_message\": %s,",
                         JsonString(r.error).c_str());
        // One clock is measured, so cpu_time repeats the real time.
        std::fprintf(f,
                     " \"iterations\": %lld, \"real_time\": %.6g, \"cpu_time\": %.6g,"
                     " \"time_unit\": \"%s\"",
                     static_cast<long long>(r.iterations), r.time, r.time, UnitName(r.unit));
        for (const auto& c : r.counters)
            std::fprintf(f, ", %s: %.9g", JsonString(c.first).c_str(), c.second);
        std::fprintf(f, "}");
    }
    std::fprintf(f, "\n  ]\n}\n");
    std::fclose(f);
}

// Takes a copy, so sorting leaves the caller's order alone. The input must not be empty. An even
// count averages the middle two: {1, 2, 4, 10} gives 3.
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One benchmark instance (a registration with one set of arguments) and the
// repetitions it has run.
struct Instance {
    const Benchmark* b;
    std::vector<int64_t> args;
    std::string name;
    int64_t iterations = 0;  // found by the first repetition
    std::vector<Run> reps;
};

// One repetition: the first finds an iteration count that fills the minimum
// time (as Google Benchmark does); the others reuse it.
inline void RunRepetition(Instance& in) {
    const Benchmark& b = *in.b;
    // The benchmark's own MinTime goes before the flag.
    const double min_time = b.min_time_ > 0 ? b.min_time_ : Flags().min_time;
    // A fixed count comes first, then the count found by an earlier repetition, and otherwise the
    // search starts at 1.
    int64_t n = b.iterations_ > 0 ? b.iterations_ : in.iterations > 0 ? in.iterations : 1;
    for (;;) {
        State s = RunOnce(b, in.args, n);
        const double t = s.seconds();
        // The run counts as the result if it failed, if its count was given or already found, if
        // it lasted long enough, or if the count has reached the cap. Shorter trial runs are
        // thrown away.
        if (!s.error().empty() || b.iterations_ > 0 || in.iterations > 0 || t >= min_time ||
            n >= 1000000000) {
            Run r;
            r.name = in.name;
            r.repetition = static_cast<int>(in.reps.size());
            r.iterations = n;
            r.unit = b.unit_;
            r.time = t / static_cast<double>(n) * UnitScale(b.unit_);
            r.error = s.error();
            for (const auto& c : s.counters) r.counters[c.first] = c.second.value;
            in.reps.push_back(r);
            in.iterations = n;
            std::printf("%-60s %12.1f %s %10lld\n", in.name.c_str(), r.time, UnitName(b.unit_),
                        static_cast<long long>(n));
            std::fflush(stdout);
            return;
        }
        // Aims 40 % past the minimum so that the next run is likely to suffice, growing at most
        // tenfold. With a minimum of 0.5 s, 100 iterations in 0.1 s give factor 7 and so 700; in
        // 0.01 s the factor 70 is cut to 10. A time of zero also gives 10.
        const double grow = t > 0 ? min_time * 1.4 / t : 10.0;
        n = std::max<int64_t>(n + 1, static_cast<int64_t>(std::ceil(n * std::min(grow, 10.0))));
    }
}

inline void Summarize(const Instance& in, std::vector<Run>& out) {
    const std::vector<Run>& reps = in.reps;
    // A lone repetition is kept even when just aggregates are wanted, since no aggregate is made
    // from it and the instance would vanish from the report.
    if (!Flags().aggregates_only || reps.size() == 1)
        for (const Run& r : reps) out.push_back(r);
    if (reps.size() < 2) return;
    for (const char* agg : {"mean", "median"}) {
        // The copy supplies name, unit and iteration count; the time and the counters are then
        // replaced by the aggregated values.
        Run a = reps.front();
        a.aggregate = agg;
        std::vector<double> times;
        std::map<std::string, std::vector<double>> counters;
        for (const Run& r : reps) {
            times.push_back(r.time);
            for (const auto& c : r.counters) counters[c.first].push_back(c.second);
        }
        const bool median = std::strcmp(agg, "median") == 0;
        auto pick = [&](const std::vector<double>& v) {
            if (median) return Median(v);
            double sum = 0;
            for (double x : v) sum += x;
            return sum / static_cast<double>(v.size());
        };
        a.time = pick(times);
        for (auto& c : counters) a.counters[c.first] = pick(c.second);
        out.push_back(a);
    }
}

}  // namespace internal

// Takes out the flags it knows and moves the other arguments to the front of argv, lowering argc
// to match. argv[0] stays in place.
inline void Initialize(int* argc, char** argv) {
    internal::Options& o = internal::Flags();
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const std::string a = argv[i];
        // The "=" belongs to the prefix, so "--benchmark_out" does not also match
        // "--benchmark_out_format=json".
        auto value = [&](const char* flag, std::string& v) {
            const std::string prefix = std::string(flag) + "=";
            if (a.compare(0, prefix.size(), prefix) != 0) return false;
            v = a.substr(prefix.size());
            return true;
        };
        std::string v;
        // A repetition count that is not a number reads as 0 and is raised to 1. strtod stops at
        // the first character it cannot use, so "0.5s" gives 0.5.
        if (value("--benchmark_filter", v))
            o.filter = v;
        else if (value("--benchmark_repetitions", v))
            o.repetitions = std::max(1, std::atoi(v.c_str()));
        else if (value("--benchmark_min_time", v))
            o.min_time = std::strtod(v.c_str(), nullptr);
        else if (value("--benchmark_out", v))
            o.out = v;
        else if (value("--benchmark_out_format", v))
            continue;  // JSON is the only format
        else if (value("--benchmark_report_aggregates_only", v))
            o.aggregates_only = v == "true";
        else if (value("--benchmark_enable_random_interleaving", v))
            o.interleave = v == "true";
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
}

// Runs every instance the filter selects. Interleaved, each round runs one
// repetition of every instance in a new shuffled order, so that a machine
// whose speed drifts slows all of them alike.
inline size_t RunSpecifiedBenchmarks() {
    const internal::Options& o = internal::Flags();
    const std::regex filter(o.filter);
    std::vector<internal::Instance> instances;
    for (const auto& b : internal::Registry()) {
        std::vector<std::vector<int64_t>> sets = b->args_;
        // A benchmark without arguments still needs one, empty, set to be run once.
        if (sets.empty()) sets.push_back({});
        for (const auto& args : sets) {
            std::string name = b->name_;
            for (int64_t a : args) name += "/" + std::to_string(a);
            // The filter is searched for in the full name, arguments included, as in
            // "Table_Insert_Robin/2000/50", so it can pick out single sizes.
            if (std::regex_search(name, filter)) instances.push_back({b.get(), args, name, 0, {}});
        }
    }
    // An instance whose last repetition failed is not run again.
    auto failed = [](const internal::Instance& in) {
        return !in.reps.empty() && !in.reps.back().error.empty();
    };
    if (o.interleave) {
        std::vector<size_t> order(instances.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // The start value is fixed, so every execution uses the same sequence of orders. It must
        // not be zero, or the shifts below would yield nothing but zeros.
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (int rep = 0; rep < o.repetitions; ++rep) {
            // Fisher-Yates shuffle: position i - 1 is swapped with one in 0 to i - 1. Both x and
            // order carry over into the next round.
            for (size_t i = order.size(); i > 1; --i) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                std::swap(order[i - 1], order[x % i]);
            }
            for (size_t i : order)
                if (!failed(instances[i])) internal::RunRepetition(instances[i]);
        }
    } else {
        for (auto& in : instances)
            for (int rep = 0; rep < o.repetitions && !failed(in); ++rep)
                internal::RunRepetition(in);
    }
    // Rows follow the order of registration, even when the repetitions ran interleaved.
    std::vector<internal::Run> runs;
    for (const auto& in : instances) internal::Summarize(in, runs);
    if (!o.out.empty()) internal::WriteJson(runs, o.out);
    return instances.size();
}

inline void Shutdown() {}

}  // namespace benchmark

// Two steps are needed because ## does not expand its operands: pasting directly would give the
// literal name qxb_registered___LINE__ instead of one ending in the line's number.
#define QXB_CONCAT2(a, b) a##b
#define QXB_CONCAT(a, b) QXB_CONCAT2(a, b)
// The initializer registers fn before main runs. The macro ends without a semicolon so that ->Arg
// or ->Unit can follow, and the line number keeps the variables of one source apart.
#define BENCHMARK(fn)                                                              \
    static ::benchmark::internal::Benchmark* QXB_CONCAT(qxb_registered_, __LINE__) \
        [[maybe_unused]] = ::benchmark::internal::Register(#fn, fn)
// Initialize has to come first, since the run reads the flags it sets.
#define BENCHMARK_MAIN()                       \
    int main(int argc, char** argv) {          \
        ::benchmark::Initialize(&argc, argv);  \
        ::benchmark::RunSpecifiedBenchmarks(); \
        ::benchmark::Shutdown();               \
        return 0;                              \
    }
