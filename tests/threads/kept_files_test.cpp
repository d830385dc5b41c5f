// Direct reads and cross-language passes from eight threads while the files
// they read are rewritten, on a controller whose profile service keeps a file
// 20 ms after it last changed: the readers then meet kept sections (read
// under the shared lock), files read again (by one thread while the others
// asking for them wait, then take what it kept), and files too young to keep
// (read by each thread itself). Every rewrite changes the content and the
// stamp, and every value names its generation, so each answer shows which
// version it came from: a direct read gives a version no older than the last
// one in place when the call began and no newer than the last one begun when
// it ended; a cross-language pass keeps, for each key and language, one
// version that was there, and every later answer agrees with it. Under
// ThreadSanitizer any race fails the run too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/controller.h"
#include "api/languages.h"
#include "profile/profile_service.h"
#include "threads/generations.h"
#include "unit/support.h"

namespace {

constexpr int kKeys = 600;  // enough that first questions go on for a while
constexpr int kReaders = 8;
constexpr int64_t kTickNs = 20'000'000;
constexpr int kLanguages = static_cast<int>(qx::kLanguageCount);

using qxtest::generations::FileName;
using qxtest::generations::Key;
using qxtest::generations::Value;
std::string FileText(int lang, int gen) {
    std::string t = "\xEF\xBB\xBF[STRINGTABLE]\r\n";
    for (int k = 0; k < kKeys; ++k)
        t += "K" + std::to_string(k) + "=" + Value(lang, k, gen) + "\r\n";
    return t;
}
// The generation a value of (lang, k) names; -1 when it is none of them.
int GenerationOf(const std::u16string& v, int lang, int k) {
    const std::string prefix = Value(lang, k, 0).substr(0, Value(lang, k, 0).size() - 1);
    const std::string s = qxtest::U8(v);
    if (s.size() <= prefix.size() || s.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::string digits = s.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atoi(digits.c_str());
}

double Seconds() {
    const char* s = std::getenv("QXRES_STRESS_SECONDS");
    return s ? std::atof(s) : 3.0;
}

TEST(ThreadsKeptFiles, DirectReadsAndPassesGiveAVersionThatWasThereWhileFilesAreRewritten) {
    qxtest::TempDir dir;
    for (int lang = qx::kFirstLanguage; lang <= qx::kLastLanguage; ++lang)
        dir.Write(FileName(lang), FileText(lang, 0));
    const std::u16string folder = dir.wpath();

    // Per language: the last generation begun (written, not yet in place)
    // and the last one in place.
    std::atomic<int> begun[qx::kLastLanguage + 1] = {};
    std::atomic<int> placed[qx::kLastLanguage + 1] = {};
    std::atomic<long> wrong{0}, direct_reads{0}, passes{0};
    auto fail = [&](const std::string& what) {
        if (wrong.fetch_add(1) < 5) ADD_FAILURE() << what;
    };
    uint64_t hits = 0, reads = 0;

    // Rounds of a fresh controller each, so that first questions come in
    // every round, not only at the start.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds());
    int rounds = 0;
    while (rounds < 2 || std::chrono::steady_clock::now() < end) {
        ++rounds;
        qx::ResourceController c;
        c.set_profile_granularity_ns(kTickNs);
        ASSERT_EQ(c.SetResourceFolderPath(folder.c_str(), qx::platform::kMaxPathUnits), qx::kOk);
        // The generation this round's cache keeps for (k, lang), once an
        // answer showed it; -1 before.
        std::vector<std::atomic<int>> kept(static_cast<size_t>(kKeys * (kLanguages + 1)));
        for (auto& g : kept) g.store(-1);
        auto keeps = [&](int k, int lang) -> std::atomic<int>& {
            return kept[static_cast<size_t>(k * (kLanguages + 1) + lang)];
        };
        std::atomic<bool> stop{false};

        auto reader = [&](unsigned seed) {
            std::mt19937 rng(seed);
            while (!stop.load()) {
                const int k = static_cast<int>(rng() % kKeys);
                const int lang = 1 + static_cast<int>(rng() % kLanguages);
                const std::u16string key = Key(k);
                if (rng() % 2 == 0) {
                    const int oldest = placed[lang].load();
                    char16_t buf[64];
                    const int32_t r = c.GetResourceEX(1, lang, key.c_str(), buf, 64);
                    const int newest = begun[lang].load();
                    const int gen = GenerationOf(buf, lang, k);
                    if (r != qx::kOk || gen < oldest || gen > newest)
                        fail("GetResourceEX " + std::to_string(r) + " gave " + qxtest::U8(buf) +
                             " while generations " + std::to_string(oldest) + " to " +
                             std::to_string(newest) + " were there");
                    direct_reads.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                // A text that equals (or holds) one version of (k, lang): a hit
                // shows that version kept, a miss that another one is.
                const int asked =
                    static_cast<int>(rng() % static_cast<unsigned>(placed[lang].load() + 1));
                const std::u16string value = qxtest::U16(Value(lang, k, asked));
                bool hit;
                if (rng() % 2 == 0) {
                    const int32_t r = c.AllLanguageComparison(value.c_str(), key.c_str(), 1);
                    if (r != qx::kMatched && r != qx::kOk)
                        fail("WcscmpAllLang " + std::to_string(r));
                    hit = r == qx::kMatched;
                } else {
                    const std::u16string text = u"<<" + value + u">>";
                    const char16_t* at = c.AllLanguageSearch(text.c_str(), key.c_str(), 1);
                    if (at && at != text.c_str() + 2) fail("StrStrAllLang found it elsewhere");
                    hit = at != nullptr;
                }
                int expected = -1;
                if (hit && !keeps(k, lang).compare_exchange_strong(expected, asked) &&
                    expected != asked)
                    fail(Value(lang, k, asked) + " matched, but generation " +
                         std::to_string(expected) + " was kept");
                if (!hit && keeps(k, lang).load() == asked)
                    fail(Value(lang, k, asked) + " missed, though it was kept");
                passes.fetch_add(1, std::memory_order_relaxed);
            }
        };

        // Replaces a language's file whole, through a rename, so that a reader
        // sees one version or the next, never a part; each a new generation.
        auto rewriter = [&] {
            std::mt19937 rng(static_cast<unsigned>(rounds));
            while (!stop.load()) {
                const int lang = 1 + static_cast<int>(rng() % kLanguages);
                const int gen = begun[lang].load() + 1;
                const std::string name = FileName(lang);
                begun[lang].store(gen);
                const std::string tmp = dir.Write(name + ".new", FileText(lang, gen));
                std::error_code ec;
                for (int tries = 0; tries < 100; ++tries) {
                    std::filesystem::rename(tmp, dir.path() + "/" + name, ec);
                    if (!ec) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (ec) fail("rename: " + ec.message());
                placed[lang].store(gen);
                // Long enough that most files outlive the tick and are kept.
                std::this_thread::sleep_for(std::chrono::milliseconds(8));
            }
        };

        std::vector<std::thread> threads;
        for (int i = 0; i < kReaders; ++i)
            threads.emplace_back(reader,
                                 100u * static_cast<unsigned>(rounds) + static_cast<unsigned>(i));
        threads.emplace_back(rewriter);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.store(true);
        for (std::thread& t : threads) t.join();

        // What the cache keeps is one version each language had, the one the
        // answers showed.
        for (int k = 0; k < kKeys; ++k) {
            const qx::AllLanguageCache::Values* v = c.cache().Find(Key(k));
            if (!v) continue;
            for (int lang = qx::kFirstLanguage; lang <= qx::kLastLanguage; ++lang) {
                if (!v->Has(lang)) continue;
                const int gen = GenerationOf(std::u16string(v->Get(lang)), lang, k);
                const int shown = keeps(k, lang).load();
                if (gen < 0 || gen > begun[lang].load() || (shown >= 0 && shown != gen))
                    fail("the cache keeps " + qxtest::U8(std::u16string(v->Get(lang))));
            }
        }
        hits += c.profile().stats().cache_hits;
        reads += c.profile().stats().file_reads;
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(direct_reads.load(), 1000);
    EXPECT_GT(passes.load(), 1000);
    // Both ways of answering were taken: from kept sections, and by reading.
    EXPECT_GT(hits, 0u);
    EXPECT_GT(reads, 0u);
}

// Threads asking at once for a file that is old enough to keep and not kept
// yet: one of them reads it, the others wait for that read and answer from
// the section it kept, however their calls overlap. Eight threads, each its
// own key, started together, on a fresh service each round.
TEST(ThreadsKeptFiles, ManyThreadsAskingANewFileAtOnceReadItOnce) {
    qxtest::TempDir dir;
    std::string text = "[STRINGTABLE]\n";
    for (int k = 0; k < kReaders; ++k)
        text += "K" + std::to_string(k) + "=v" + std::to_string(k) + "\n";
    const std::string file = dir.Write("once.ini", text);
    namespace fs = std::filesystem;
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kTickNs / 1'000'000));
    const std::u16string path = qxtest::U16(file);
    for (int round = 0; round < 20; ++round) {
        qx::ProfileService s;
        s.set_granularity_ns(kTickNs);
        std::atomic<int> ready{0};
        std::atomic<long> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kReaders; ++t)
            threads.emplace_back([&, t] {
                const std::string key = "K" + std::to_string(t);
                char out[16];
                ready.fetch_add(1);
                while (ready.load() < kReaders) {
                }
                s.GetString(path.c_str(), "STRINGTABLE", key.c_str(), "", out, sizeof out);
                if (std::string(out) != "v" + std::to_string(t)) wrong.fetch_add(1);
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
        EXPECT_EQ(s.stats().file_reads, 1u) << "round " << round;
        EXPECT_EQ(s.stats().cache_hits, static_cast<uint64_t>(kReaders - 1)) << "round " << round;
    }
}

// A kept, current file is answered under a shared hold only: another caller
// still inside its turn does not hold it up, as an exclusive hold would.
TEST(ThreadsKeptFiles, AKeptFileIsAnsweredWhileAnotherCallerHoldsATurn) {
    qxtest::TempDir dir;
    const std::string file = dir.Write("kept.ini", "[STRINGTABLE]\nK=v\n");
    namespace fs = std::filesystem;
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kTickNs / 1'000'000));
    const std::u16string path = qxtest::U16(file);
    qx::ProfileService s;
    s.set_granularity_ns(kTickNs);
    char out[8];
    s.GetString(path.c_str(), "STRINGTABLE", "K", "", out, sizeof out);
    ASSERT_EQ(s.stats().file_reads, 1u);
    std::atomic<bool> answered{false};
    std::thread other;
    {
        qx::ProfileService::Turn held(s);
        other = std::thread([&] {
            char got[8];
            s.GetString(path.c_str(), "STRINGTABLE", "K", "", got, sizeof got);
            if (std::string(got) == "v") answered.store(true);
        });
        for (int i = 0; i < 500 && !answered.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(answered.load()) << "the kept file waited for the other caller's turn";
    }
    other.join();
    EXPECT_TRUE(answered.load());
    EXPECT_EQ(s.stats().file_reads, 1u);
}

}  // namespace
