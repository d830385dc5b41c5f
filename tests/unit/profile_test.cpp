// Our profile service: its rules, and when it may answer from a kept section.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "profile/profile_service.h"
#include "unit/support.h"

namespace fs = std::filesystem;

namespace {

std::string Get(qx::ProfileService& s, const std::u16string& path, const char* key,
                const char* fallback = "DEF", size_t cap = 1024) {
    std::string out(cap, '\x7f');
    const size_t n = s.GetString(path.c_str(), "STRINGTABLE", key, fallback, out.data(), cap);
    EXPECT_EQ(out[n], '\0');
    return out.substr(0, n);
}

void Age(const std::string& file, int seconds) {
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(seconds));
}

// A service that trusts a 20 ms tick, and a wait past it: a file whose
// write time was set back still changed status just now, so only time
// makes it old enough to keep.
constexpr int64_t kTestTickNs = 20'000'000;
void PassTick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
}

struct RuleCase {
    const char* what;
    const char* key;
    const char* expected;
};

TEST(ProfileRules, MatchTheSystemServiceOnAsciiFiles) {
    qxtest::TempDir dir;
    const std::string file =
        dir.Write("rules.ini",
                  "\xEF\xBB\xBFK0=before any section\n"
                  "[Other]\nK1=other section\n"
                  "  [stringtable]  trailing\r\n"
                  "; K2=comment\n"
                  "  K3  =  v3  \n"
                  "\tK4\t=\tv4\t\r\n"
                  "K5=\"quoted\"\nK6='single'\nK7=\"unmatched\nK8=\"\nK9=\"\"\nK10=  \"  in  \"  \n"
                  "K11\nK12=\nK13=a = b\nK14=first\nk14=second\n"
                  "K15=x\ry=z\n"
                  "K16=\\n stays\n"
                  "[STRINGTABLE]\nK17=second section\n"
                  "K18=last line");
    const std::u16string path = qxtest::U16(file);
    const RuleCase cases[] = {
        {"keys before any section are not in it", "K0", "DEF"},
        {"another section", "K1", "DEF"},
        {"section and key names ignore case", "k3", "v3"},
        {"comment lines are passed over", "; K2", "DEF"},
        {"blanks around key and value", "K4", "v4"},
        {"a key asked with blanks", "  K3 ", "v3"},
        {"one pair of quotes goes", "K5", "quoted"},
        {"single quotes too", "K6", "single"},
        {"an unmatched quote stays", "K7", "\"unmatched"},
        {"a lone quote stays", "K8", "\""},
        {"empty quotes", "K9", ""},
        {"blanks inside quotes stay", "K10", "  in  "},
        {"a line without = answers the default", "K11", "DEF"},
        {"empty value", "K12", ""},
        {"the first = splits", "K13", "a = b"},
        {"the first of two keys wins", "K14", "first"},
        {"a lone CR ends a line", "K15", "x"},
        {"a lone CR ends a line (next)", "y", "z"},
        {"backslashes are not escapes", "K16", "\\n stays"},
        {"only the first matching section", "K17", "DEF"},
        {"absent key", "NOPE", "DEF"},
    };
    // Just written: each read scans the file once and stops at the key.
    {
        qx::ProfileService young;
        for (const RuleCase& c : cases)
            EXPECT_EQ(Get(young, path, c.key), c.expected) << c.what << " (young)";
        EXPECT_EQ(young.stats().cache_hits, 0u);
    }
    qx::ProfileService fresh, warm;
    warm.set_granularity_ns(kTestTickNs);
    Age(file, 10);  // so that the warm service keeps it
    PassTick();
    for (int round = 0; round < 2; ++round)
        for (const RuleCase& c : cases) {
            EXPECT_EQ(Get(fresh, path, c.key), c.expected) << c.what;
            EXPECT_EQ(Get(warm, path, c.key), c.expected) << c.what << " (kept)";
            qx::ProfileService once;
            EXPECT_EQ(Get(once, path, c.key), c.expected) << c.what << " (new)";
        }
    EXPECT_EQ(warm.stats().file_reads, 1u);
    qx::ProfileService last;
    const std::string file2 = dir.Write("last.ini", "[STRINGTABLE]\nK18=last line");
    EXPECT_EQ(Get(last, qxtest::U16(file2), "K18"), "last line");
}

TEST(ProfileRules, MissingFileOrSectionAndNoDefault) {
    qxtest::TempDir dir;
    const std::string file = dir.Write("a.ini", "[OTHER]\nA=1\n");
    qx::ProfileService s;
    EXPECT_EQ(Get(s, qxtest::U16(file), "A"), "DEF");
    EXPECT_EQ(Get(s, qxtest::U16(file), "A", nullptr), "");
    EXPECT_EQ(Get(s, dir.WPath("missing.ini"), "A"), "DEF");
    EXPECT_EQ(Get(s, dir.wpath(), "A"), "DEF");  // a folder is no file
    // Blanks inside the brackets do not count.
    const std::string spaced = dir.Write("b.ini", "[ \tStringTable ]\nA=1\n");
    EXPECT_EQ(Get(s, qxtest::U16(spaced), "A"), "1");
}

TEST(ProfileRules, ValuesAreCutTo1023BytesAsTheSystemCutsThem) {
    qxtest::TempDir dir;
    struct Case {
        size_t letters;
        bool quoted;
        size_t expected;
    } cases[] = {{1022, false, 1022},
                 {1023, false, 1023},
                 {1024, false, 1023},
                 {1500, false, 1023},
                 {1021, true, 1021},
                 {1022, true, 1022},
                 // A quoted value cut by the buffer also loses its last kept byte.
                 {1023, true, 1022},
                 {1024, true, 1023}};
    qx::ProfileService s;
    int i = 0;
    for (const Case& c : cases) {
        std::string v(c.letters, 'a');
        if (c.quoted) v = "\"" + v + "\"";
        const std::string f =
            dir.Write("v" + std::to_string(i++) + ".ini", "[STRINGTABLE]\nL=" + v + "\n");
        EXPECT_EQ(Get(s, qxtest::U16(f), "L").size(), c.expected) << c.letters << c.quoted;
    }
}

TEST(ProfileCache, KeepsOnlyFilesOlderThanOneTick) {
    qxtest::TempDir dir;
    const std::string file = dir.Write("c.ini", "[STRINGTABLE]\nA=one\n");
    const std::u16string path = qxtest::U16(file);
    qx::ProfileService s;

    // Just written: read each time, so an edit in the same tick is seen even
    // when it keeps the size and the write time.
    EXPECT_EQ(Get(s, path, "A"), "one");
    const auto stamp = fs::last_write_time(file);
    dir.Write("c.ini", "[STRINGTABLE]\nA=two\n");
    fs::last_write_time(file, stamp);
    EXPECT_EQ(Get(s, path, "A"), "two");
    EXPECT_EQ(s.stats().file_reads, 2u);
    EXPECT_EQ(s.stats().cache_hits, 0u);

    // Old enough: read once, then answered from the kept section.
    s.set_granularity_ns(kTestTickNs);
    Age(file, 10);
    PassTick();
    EXPECT_EQ(Get(s, path, "A"), "two");
    EXPECT_EQ(Get(s, path, "A"), "two");
    EXPECT_EQ(Get(s, path, "B"), "DEF");
    EXPECT_EQ(s.stats().file_reads, 3u);
    EXPECT_EQ(s.stats().cache_hits, 2u);

    // Any rewrite changes the stamp and is read again.
    dir.Write("c.ini", "[STRINGTABLE]\nA=three\n");
    EXPECT_EQ(Get(s, path, "A"), "three");
    EXPECT_EQ(s.stats().file_reads, 4u);
    std::error_code ec;
    fs::remove(file, ec);
    EXPECT_EQ(Get(s, path, "A"), "DEF");
}

// `n` files f0.ini, f1.ini, ..., each holding its number under K, old enough
// to keep, and a service with the test's tick. Ask(i) reads fi's K and gives
// the service's file reads so far.
struct NumberedFiles {
    qxtest::TempDir dir;
    qx::ProfileService s;
    explicit NumberedFiles(size_t n) {
        s.set_granularity_ns(kTestTickNs);
        for (size_t i = 0; i < n; ++i)
            Age(dir.Write(Name(i), "[STRINGTABLE]\nK=" + std::to_string(i) + "\n"), 10);
        PassTick();
    }
    static std::string Name(size_t i) { return "f" + std::to_string(i) + ".ini"; }
    uint64_t Ask(size_t i) {
        EXPECT_EQ(Get(s, dir.WPath(Name(i)), "K"), std::to_string(i));
        return s.stats().file_reads;
    }
};

TEST(ProfileCache, ManyFilesEvictTheLeastRecentlyUsed) {
    const size_t n = qx::ProfileService::kMaxCachedFiles + 3;
    NumberedFiles files(n);
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < n; ++i) files.Ask(i);
}

// The count of file reads shows which files are kept: sixteen at most, and
// the one used least recently goes first.
TEST(ProfileCache, KeepsSixteenFilesAndEvictsTheLeastRecentlyUsed) {
    ASSERT_EQ(qx::ProfileService::kMaxCachedFiles, 16u);
    NumberedFiles files(17);
    auto ask = [&](size_t i) { return files.Ask(i); };
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(ask(i), i + 1);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(ask(i), 16u) << "f" << i << " is kept";
    ask(0);                   // f1 is now the least recently used
    EXPECT_EQ(ask(16), 17u);  // a seventeenth file: read, and f1 gives way
    for (size_t i = 0; i <= 16; ++i) {
        if (i != 1) {
            EXPECT_EQ(ask(i), 17u) << "f" << i << " is kept";
        }
    }
    EXPECT_EQ(ask(1), 18u);  // read again, and now f0 gives way
    for (size_t i = 1; i <= 16; ++i) EXPECT_EQ(ask(i), 18u) << "f" << i << " is kept";
    EXPECT_EQ(ask(0), 19u);
}

// A file asked between each of many new ones is always the one used last
// but one: it never gives way, however many files come and go around it.
TEST(ProfileCache, AFileAskedBetweenNewOnesStaysKept) {
    const size_t n = 2 * qx::ProfileService::kMaxCachedFiles + 2;
    NumberedFiles files(n);
    auto ask = [&](size_t i) { return files.Ask(i); };
    const size_t kept = qx::ProfileService::kMaxCachedFiles;
    for (size_t i = 0; i < kept; ++i) ask(i);
    for (size_t i = 0; i < kept; ++i) ask(i);
    EXPECT_EQ(ask(0), kept);
    for (size_t i = kept; i < n; ++i) {
        EXPECT_EQ(ask(i), i + 1) << "f" << i << " is new";
        EXPECT_EQ(ask(0), i + 1) << "f0 is kept after f" << i;
    }
}

// What copy, restore and archive tools do: the same bytes count, written in
// place or renamed into the path's place, with the old write time put back.
// The change time moved, so the kept section is not used, seconds later too.
TEST(ProfileCache, RewriteWithTheWriteTimePutBackIsReadAgain) {
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed into place" : "rewritten in place");
        qxtest::TempDir dir;
        const std::string file = dir.Write("r.ini", "[STRINGTABLE]\nA=one\n");
        const std::u16string path = qxtest::U16(file);
        qx::ProfileService s;
        s.set_granularity_ns(kTestTickNs);
        Age(file, 10);
        PassTick();
        EXPECT_EQ(Get(s, path, "A"), "one");
        EXPECT_EQ(Get(s, path, "A"), "one");
        ASSERT_EQ(s.stats().cache_hits, 1u);

        const auto written = fs::last_write_time(file);
        const std::string fresh = dir.Write(renamed ? "r.new" : "r.ini", "[STRINGTABLE]\nA=two\n");
        fs::last_write_time(fresh, written);
        if (renamed) fs::rename(fresh, file);
        ASSERT_EQ(fs::last_write_time(file), written);
        PassTick();
        EXPECT_EQ(Get(s, path, "A"), "two");
        EXPECT_EQ(Get(s, path, "A"), "two");
        EXPECT_EQ(s.stats().file_reads, 2u);
    }
}

// A write time set into the past does not make a just-changed file old
// enough: the age counts from the later of write and change time.
TEST(ProfileCache, WriteTimeSetIntoThePastIsNotKeptAtOnce) {
    qxtest::TempDir dir;
    const std::string file = dir.Write("p.ini", "[STRINGTABLE]\nA=one\n");
    const std::u16string path = qxtest::U16(file);
    qx::ProfileService s;  // the 2-second tick
    Age(file, 3600);
    EXPECT_EQ(Get(s, path, "A"), "one");
    EXPECT_EQ(Get(s, path, "A"), "one");
    EXPECT_EQ(s.stats().file_reads, 2u);
    EXPECT_EQ(s.stats().cache_hits, 0u);
}

// A kept file named by a relative path: each call looks for it from the
// current folder as it is then, though the service prepares a kept path for
// the system's query only once.
TEST(ProfileCache, RelativePathIsLookedForFromTheCurrentFolder) {
    qxtest::TempDir dir;
    fs::create_directories(fs::path(dir.path()) / "a" / "d");
    fs::create_directories(fs::path(dir.path()) / "b" / "d");
    Age(dir.Write("a/d/rel.ini", "[STRINGTABLE]\nA=one\n"), 10);
    Age(dir.Write("b/d/rel.ini", "[STRINGTABLE]\nA=two\n"), 10);
    PassTick();
    const auto cwd = fs::current_path();
    qx::ProfileService s;
    s.set_granularity_ns(kTestTickNs);
    for (const char* folder : {"a", "b", "a"}) {
        fs::current_path(fs::path(dir.path()) / folder);
        const std::string want = folder[0] == 'a' ? "one" : "two";
        EXPECT_EQ(Get(s, u"d/rel.ini", "A"), want) << folder;
        EXPECT_EQ(Get(s, u"d/rel.ini", "A"), want) << folder << " (kept)";
    }
    fs::current_path(cwd);
    EXPECT_EQ(s.stats().file_reads, 3u);
    EXPECT_EQ(s.stats().cache_hits, 3u);
}

struct AddCase {
    qx::platform::FileTime t;
    int64_t ns;
    qx::platform::FileTime expected;
};

TEST(FileTimes, AddCarriesAndSaturates) {
    constexpr int64_t kMax = INT64_MAX;
    const AddCase cases[] = {
        {{5, 100}, 0, {5, 100}},
        {{5, 999'999'999}, 1, {6, 0}},
        {{-3, 500'000'000}, 2'600'000'000, {0, 100'000'000}},
        {{10'413'792'000, 0}, 2'000'000'000, {10'413'792'002, 0}},  // year 2300
        {{kMax - 1, 999'999'999}, 2'000'000'000, {kMax, 999'999'999}},
        {{kMax, 0}, INT64_MAX, {kMax, 999'999'999}},
    };
    for (const AddCase& c : cases) {
        const qx::platform::FileTime got = qx::platform::AddNs(c.t, c.ns);
        EXPECT_TRUE(got == c.expected) << c.t.sec << "." << c.t.nsec << " + " << c.ns << " gave "
                                       << got.sec << "." << got.nsec;
    }
    EXPECT_TRUE((qx::platform::FileTime{-1, 999'999'999} < qx::platform::FileTime{0, 0}));
    EXPECT_FALSE((qx::platform::FileTime{1, 0} < qx::platform::FileTime{0, 999'999'999}));
}

}  // namespace
