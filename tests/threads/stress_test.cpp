// Every export from many threads at once, through the shared library (the
// DLL under Wine): eight threads call with keys, languages and texts drawn at
// random, while one thread loads languages and another rewrites the files.
// Each answer is checked exactly against what the folder and the calls so far
// allow: the table's values come from the first file loaded and never change,
// a direct read gives the file's value of one of its two generations, and
// each cross-language value, once read, answers every later call; a pointer
// kept early reads the same text after every later load. Under
// ThreadSanitizer any race fails the run too. QXRES_STRESS_SECONDS sets the
// time (default 3).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/languages.h"
#include "api/qxres.h"
#include "threads/generations.h"
#include "unit/support.h"

namespace {

const qxres_wchar* W(const std::u16string& s) {
    return reinterpret_cast<const qxres_wchar*>(s.c_str());
}
std::u16string S(const qxres_wchar* s) {
    return reinterpret_cast<const char16_t*>(s);
}

constexpr int kKeys = 64;

using qxtest::generations::FileName;
using qxtest::generations::Key;
using qxtest::generations::Value;
std::u16string Title(int lang, int gen) {
    return qxtest::U16("P" + std::to_string(lang) + "\nT" + std::to_string(gen) + "\n");
}

std::string FileText(int lang, int gen) {
    std::string t = "\xEF\xBB\xBF[STRINGTABLE]\r\nPRODUCT_NAME=P" + std::to_string(lang) +
                    "\r\nMAIN_TITLE=T" + std::to_string(gen) + "\r\n";
    for (int k = 0; k < kKeys; ++k)
        t += "K" + std::to_string(k) + "=" + Value(lang, k, gen) + "\r\n";
    return t;
}

int Seconds() {
    const char* s = std::getenv("QXRES_STRESS_SECONDS");
    return s ? std::atoi(s) : 3;
}

// What the calls so far have shown, shared by every thread: each later
// answer must agree with it.
class Known {
public:
    Known() {
        for (auto& row : cached_)
            for (auto& g : row) g.store(-1);
    }
    // The table's values all come from one load: one language and one
    // generation. False when an answer names another.
    bool Table(int lang, int gen) { return Learn(table_, lang * 2 + gen + 1); }
    bool TableKnown(int& lang, int& gen) const {
        const int id = table_.load();
        if (id == 0) return false;
        lang = (id - 1) / 2;
        gen = (id - 1) % 2;
        return true;
    }
    // The generation the cross-language cache keeps for (k, lang).
    bool Cached(int k, int lang, int gen) {
        int expected = -1;
        return cached_[k][lang].compare_exchange_strong(expected, gen) || expected == gen;
    }
    int CachedGen(int k, int lang) const { return cached_[k][lang].load(); }

private:
    static bool Learn(std::atomic<int>& slot, int id) {
        int expected = 0;
        return slot.compare_exchange_strong(expected, id) || expected == id;
    }
    std::atomic<int> table_{0};
    std::atomic<int> cached_[kKeys][qx::kLastLanguage + 1];
};

// Which language and generation a table value (with its line break) names.
bool ParseValue(const std::u16string& v, int k, int& lang, int& gen) {
    for (lang = qx::kFirstLanguage; lang <= qx::kLastLanguage; ++lang)
        for (gen = 0; gen < 2; ++gen)
            if (v == qxtest::U16(Value(lang, k, gen) + "\n")) return true;
    return false;
}
bool ParseTitle(const std::u16string& t, int& lang, int& gen) {
    for (lang = qx::kFirstLanguage; lang <= qx::kLastLanguage; ++lang)
        for (gen = 0; gen < 2; ++gen)
            if (t == Title(lang, gen)) return true;
    return false;
}

TEST(Threads, EveryExportFromManyThreadsGivesAnswersTheFolderCanGive) {
    qxtest::TempDir dir;
    for (int lang = qx::kFirstLanguage; lang <= qx::kLastLanguage; ++lang)
        dir.Write(FileName(lang), FileText(lang, 0));
    const std::u16string folder = dir.wpath();

    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::atomic<long> wrong{0};
    auto fail = [&](const std::string& what) {
        if (wrong.fetch_add(1) < 5) ADD_FAILURE() << what;
    };
    Known known;
    // Set once the loader's first load succeeded (release): every key is in
    // the table for a call that starts afterwards.
    std::atomic<bool> loaded{false};
    std::atomic<int> first_loaded{0};
    // Each language's renames: odd while one is under way.
    std::atomic<unsigned> renames[qx::kLastLanguage + 1] = {};

    // Threads start together and each first sets the folder, so that the
    // library's first call comes from many threads at once; then they wait
    // for one another again, so that no one asks a file before the folder is set.
    std::atomic<int> ready{0}, folder_set{0};
    const int kCallers = 8;
    auto wait_all = [&] {
        ready.fetch_add(1);
        while (ready.load() < kCallers + 2) {
        }
        if (SetResourceFolderPath(W(folder), 260) != QXRES_OK) fail("first folder");
        folder_set.fetch_add(1);
        while (folder_set.load() < kCallers + 2) std::this_thread::yield();
    };

    // A table value: from the one load every value comes from.
    auto table_value = [&](const std::u16string& v, int k, const char* what) {
        int lang, gen;
        if (!ParseValue(v, k, lang, gen) || !known.Table(lang, gen))
            fail(std::string(what) + " gave " + qxtest::U8(v));
    };
    auto title = [&](const std::u16string& t, const char* what) {
        int lang, gen;
        if (!ParseTitle(t, lang, gen) || !known.Table(lang, gen))
            fail(std::string(what) + " gave the title " + qxtest::U8(t));
    };
    // A cross-language answer for the value of (k, lang) at `gen`: a hit
    // shows that the cache keeps that generation, a miss the other (every
    // language is read and kept on a miss), and later answers must agree.
    auto cross = [&](bool hit, int k, int lang, int gen, const char* what) {
        if (!known.Cached(k, lang, hit ? gen : 1 - gen))
            fail(std::string(what) + (hit ? " matched " : " missed ") + Value(lang, k, gen) +
                 " against what earlier calls showed kept");
    };

    auto caller = [&](unsigned seed) {
        std::mt19937 rng(seed);
        std::map<int, std::pair<const qxres_wchar*, std::u16string>> kept;  // key's pointer, text
        wait_all();
        while (!stop.load()) {
            const int k = static_cast<int>(rng() % kKeys);
            const std::u16string key = Key(k);
            const int lang = 1 + static_cast<int>(rng() % qx::kLanguageCount);
            const int gen = static_cast<int>(rng() % 2);
            const bool was_loaded = loaded.load(std::memory_order_acquire);
            qxres_wchar buf[64];
            switch (rng() % 8) {
                case 0: {  // GetResource
                    const int32_t r = GetResource(W(key), buf, 64);
                    if (r == QXRES_OK)
                        table_value(S(buf), k, "GetResource");
                    else if (r != QXRES_KEY_NOT_FOUND || was_loaded)
                        fail("GetResource " + std::to_string(r));
                    break;
                }
                case 1: {  // GetResourceByKey, and a title this thread holds
                    const qxres_wchar* v = GetResourceByKey(W(key));
                    if (v == W(key)) {
                        if (was_loaded) fail("GetResourceByKey: absent after the load");
                    } else if (v) {
                        table_value(S(v), k, "GetResourceByKey");
                        auto [at, fresh] = kept.emplace(k, std::make_pair(v, S(v)));
                        if (!fresh && at->second.first != v) fail("a value moved");
                    } else {
                        fail("GetResourceByKey null");
                    }
                    const qxres_wchar* t = GetResourceByKeyEX(W(u"MAIN_TITLE"));
                    if (t) {
                        const std::u16string first = S(t);
                        title(first, "GetResourceByKeyEX");
                        std::this_thread::yield();  // others compose titles meanwhile
                        if (S(t) != first) fail("a thread's title was rewritten by another");
                    } else if (was_loaded) {
                        fail("GetResourceByKeyEX: no title after the load");
                    }
                    break;
                }
                case 2: {  // GetResourceEX: the file as it stands, of one generation or the other
                    const int32_t r = GetResourceEX(1, lang, W(key), buf, 64);
                    const std::u16string v = S(buf);
                    if (r != QXRES_OK || (v != qxtest::U16(Value(lang, k, 0)) &&
                                          v != qxtest::U16(Value(lang, k, 1))))
                        fail("GetResourceEX " + std::to_string(r) + " " + qxtest::U8(v));
                    break;
                }
                case 3: {  // WcscmpAllLang: a value some language had, or none ever
                    const std::u16string text = qxtest::U16(Value(lang, k, gen));
                    const int32_t r = WcscmpAllLang(W(text), W(key));
                    if (r != QXRES_MATCHED && r != QXRES_OK)
                        fail("WcscmpAllLang " + std::to_string(r));
                    else
                        cross(r == QXRES_MATCHED, k, lang, gen, "WcscmpAllLang");
                    if (WcscmpAllLang(W(u"no such text"), W(key)) != QXRES_OK)
                        fail("WcscmpAllLang matched no such text");
                    break;
                }
                case 4: {  // StrStrAllLang: the value inside a longer text, or null
                    const std::u16string text = u"<<" + qxtest::U16(Value(lang, k, gen)) + u">>";
                    const qxres_wchar* at = StrStrAllLang(W(text), W(key));
                    if (at && at != W(text) + 2)
                        fail("StrStrAllLang found it elsewhere");
                    else
                        cross(at != nullptr, k, lang, gen, "StrStrAllLang");
                    break;
                }
                case 5:  // the same folder set again
                    if (SetResourceFolderPath(W(folder), 260) != QXRES_OK) fail("folder");
                    break;
                case 6: {  // the type-wide forms with the language files' type share the cache
                    const std::u16string text = qxtest::U16(Value(lang, k, gen));
                    const int32_t r = WcscmpAllLangEX(W(text), W(key), 1);
                    if (r != QXRES_MATCHED && r != QXRES_OK)
                        fail("WcscmpAllLangEX " + std::to_string(r));
                    else
                        cross(r == QXRES_MATCHED, k, lang, gen, "WcscmpAllLangEX");
                    if (WcscmpAllLangEX(W(u"no such text"), W(key), 1) != QXRES_OK)
                        fail("WcscmpAllLangEX matched no such text");
                    if (StrStrAllLangEX(W(u"no such text"), W(key), 1)) fail("StrStrAllLangEX");
                    break;
                }
                default: {  // a title through GetResource
                    const int32_t r = GetResource(W(u"MAIN_TITLE"), buf, 64);
                    if (r == QXRES_OK)
                        title(S(buf), "GetResource");
                    else if (r != QXRES_KEY_NOT_FOUND || was_loaded)
                        fail("title through GetResource " + std::to_string(r));
                }
            }
            // Now and then a pointer kept early is read again: the same text,
            // and the same pointer for its key.
            if (!kept.empty() && rng() % 4 == 0) {
                auto it = kept.begin();
                std::advance(it, static_cast<long>(rng() % kept.size()));
                if (S(it->second.first) != it->second.second) fail("a kept value changed");
                if (GetResourceByKey(W(Key(it->first))) != it->second.first)
                    fail("a key's value pointer changed");
            }
            calls.fetch_add(1, std::memory_order_relaxed);
        }
    };

    // Every load of a file that is there succeeds. On Windows the rename
    // that replaces a file holds it for delete, as a writer would, and a load
    // that meets that instant gives 1: only a load the rename overlapped may.
    auto loader = [&] {
        wait_all();
        std::mt19937 rng(7);
        while (!stop.load()) {
            const int lang = 1 + static_cast<int>(rng() % qx::kLanguageCount);
            const unsigned before = renames[lang].load();
            const int32_t r = SetResourceInfo(1, lang);
            const bool renamed = before % 2 == 1 || renames[lang].load() != before;
#ifdef _WIN32
            const bool may_fail = renamed;
#else
            const bool may_fail = false;
#endif
            if (r != QXRES_OK && !(r == QXRES_NOT_LOADED && may_fail))
                fail("SetResourceInfo " + std::to_string(r) + (renamed ? " during a rename" : ""));
            if (r == QXRES_OK && !loaded.load()) {
                first_loaded.store(lang);
                loaded.store(true, std::memory_order_release);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };

    // Rewrites a language's file whole, through a rename, so that a reader
    // sees the old file or the new one, never a part.
    auto rewriter = [&] {
        wait_all();
        std::mt19937 rng(11);
        int gen = 0;
        while (!stop.load()) {
            const int lang = 1 + static_cast<int>(rng() % qx::kLanguageCount);
            gen ^= 1;
            const std::string name = FileName(lang);
            const std::string tmp = dir.Write(name + ".new", FileText(lang, gen));
            std::error_code ec;
            renames[lang].fetch_add(1);
            for (int tries = 0; tries < 100; ++tries) {
                std::filesystem::rename(tmp, dir.path() + "/" + name, ec);
                if (!ec) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            renames[lang].fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < kCallers; ++i)
        threads.emplace_back(caller, 1000u + static_cast<unsigned>(i));
    threads.emplace_back(loader);
    threads.emplace_back(rewriter);
    std::this_thread::sleep_for(std::chrono::seconds(Seconds()));
    stop.store(true);
    for (std::thread& t : threads) t.join();

    // The table holds the first loaded language's values; every kept
    // cross-language value still answers.
    int lang, gen;
    ASSERT_TRUE(loaded.load());
    ASSERT_TRUE(known.TableKnown(lang, gen)) << "no call saw the table";
    EXPECT_EQ(lang, first_loaded.load());
    qxres_wchar buf[64];
    ASSERT_EQ(GetResource(W(Key(0)), buf, 64), QXRES_OK);
    EXPECT_EQ(S(buf), qxtest::U16(Value(lang, 0, gen) + "\n"));
    size_t kept = 0;
    for (int k = 0; k < kKeys; ++k)
        for (int l = qx::kFirstLanguage; l <= qx::kLastLanguage; ++l) {
            const int g = known.CachedGen(k, l);
            if (g < 0) continue;
            ++kept;
            EXPECT_EQ(WcscmpAllLang(W(qxtest::U16(Value(l, k, g))), W(Key(k))), QXRES_MATCHED)
                << Value(l, k, g);
        }
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(calls.load(), 1000);
}

}  // namespace
