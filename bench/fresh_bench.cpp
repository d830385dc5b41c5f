// One load of one file in a process of its own, timed alone: a host loads its
// table once, into memory the process has never touched, and that first touch
// is part of what it pays. Repeated loads in one process reuse warm heap pages
// and hide it. bench/fresh_run.py starts this program many times per variant
// and size and keeps the median.
//
//   qxres_bench_fresh --list          the "NAME ENTRIES" pairs built here, one a line
//   qxres_bench_fresh NAME ENTRIES    prints "NANOSECONDS ENTRIES_LOADED FILE_BYTES"
//   qxres_bench_fresh --data-folder   the generated files' folder, as the programs name it
//   qxres_bench_fresh --check-catalogues
//                                     holds the platform's catalogues (dgettext, LoadStringW)
//                                     against GetResource on every key of the 20,000; prints
//                                     "gettext N satellite N", the keys checked in each
//
// Only the load is timed (steady clock): not the process start, not the
// folder path given to the controller, not the ready pairs of the map
// variant, and no table's destruction.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "api/controller.h"
#include "bench_support.h"

namespace {

using namespace qxbench;
using Clock = std::chrono::steady_clock;

const char* FolderFor(long entries) {
    switch (entries) {
        case 2000:
            return "load2k";
        case 20000:
            return "load20k";
        case 200000:
            return "load200k";
        default:
            return nullptr;
    }
}

struct Result {
    Clock::duration elapsed{};
    size_t entries = 0;
};

Result Ours(const std::string& folder) {
    const std::u16string path = U16(DataPath(folder));
    auto c = std::make_unique<qx::ResourceController>();
    c->SetResourceFolderPath(path.c_str(), qx::platform::kMaxPathUnits);
    const Clock::time_point start = Clock::now();
    const int32_t r = c->SetResourceInfo(qx::kTypeLanguage, 1);
    Result out{Clock::now() - start, 0};
    if (r != qx::kOk) Fail("SetResourceInfo failed on " + DataPath(folder));
    out.entries = c->table().size();
    static_cast<void>(c.release());  // the process ends right after: its pages go with it
    return out;
}

template <bool (*Load)(const std::string&, U16Map&)>
Result Peer(const std::string& folder, const char* name) {
    const std::string path = DataPath(folder + "/QXResKor.ini");
    auto map = std::make_unique<U16Map>();
    const Clock::time_point start = Clock::now();
    const bool ok = Load(path, *map);
    Result out{Clock::now() - start, map->size()};
    if (!ok) Fail(std::string(name) + " failed on " + path);
    static_cast<void>(map.release());
    return out;
}

// The table alone: copies of ready UTF-16 pairs inserted in the file's order.
Result MapFromPairs(const std::string& folder) {
    const U16Pairs pairs = PairsInFileOrder(DataPath(folder + "/QXResKor.ini"));
    auto map = std::make_unique<U16Map>();
    const Clock::time_point start = Clock::now();
    for (const auto& p : pairs) map->emplace(p.first, p.second);
    Result out{Clock::now() - start, map->size()};
    static_cast<void>(map.release());
    return out;
}

struct Variant {
    const char* name;
    bool built;
    Result (*run)(const std::string& folder);
};

const Variant kVariants[] = {
    {"Fresh_Ours", true, Ours},
    {"Fresh_Inih", HaveInih(), [](const std::string& f) { return Peer<InihLoad>(f, "inih"); }},
    {"Fresh_SimpleIni", HaveSimpleIni(),
     [](const std::string& f) { return Peer<SimpleIniLoad>(f, "SimpleIni"); }},
    {"Fresh_MapFromPairsFileOrder", true, MapFromPairs},
};

const long kSizes[] = {2000, 20000, 200000};

// Every key of the 20,000-entry file, its catalogues' answer against ours.
int CheckCatalogueAnswers() {
    qx::ResourceController c;
    const std::u16string path = U16(DataPath("load20k"));
    c.SetResourceFolderPath(path.c_str(), qx::platform::kMaxPathUnits);
    if (c.SetResourceInfo(qx::kTypeLanguage, 1) != qx::kOk) Fail("SetResourceInfo failed");
    std::u16string buf(2048, u'\0');
    const CatalogueCheck done = CheckCatalogues([&](const std::string& key) {
        const std::u16string k = U16(key);
        if (c.GetResource(k.c_str(), &buf[0], static_cast<uint32_t>(buf.size())) != qx::kOk)
            Fail("GetResource failed for " + key);
        return std::u16string(buf.c_str());
    });
    std::printf("gettext %zu satellite %zu\n", done.gettext, done.satellite);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--check-catalogues") == 0)
        return CheckCatalogueAnswers();
    if (argc == 2 && std::strcmp(argv[1], "--data-folder") == 0) {
        std::printf("%s\n", DataDir().c_str());
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Variant& v : kVariants)
            if (v.built)
                for (long n : kSizes) std::printf("%s %ld\n", v.name, n);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s --list | NAME ENTRIES\n", argv[0]);
        return 2;
    }
    const char* folder = FolderFor(std::strtol(argv[2], nullptr, 10));
    if (!folder) Fail(std::string("no file of ") + argv[2] + " entries");
    for (const Variant& v : kVariants) {
        if (std::strcmp(v.name, argv[1]) != 0) continue;
        if (!v.built) Fail(std::string(v.name) + " is not built here");
        const Result r = v.run(folder);
        const long long ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(r.elapsed).count();
        const size_t bytes = ReadBytes(DataPath(std::string(folder) + "/QXResKor.ini")).size();
        std::printf("%lld %zu %zu\n", ns, r.entries, bytes);
        std::fflush(stdout);
        std::_Exit(0);  // no destructors: nothing of this process is measured after the load
    }
    Fail(std::string("no variant ") + argv[1]);
}
