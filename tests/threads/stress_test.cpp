// Every export from many threads at once, through the shared library (the
// DLL under Wine): eight threads call with keys, languages and texts drawn at
// random, while one thread loads languages and another rewrites the files.
// Each answer must be one the folder can give; under ThreadSanitizer any
// race fails the run too. QXRES_STRESS_SECONDS sets the time (default 3).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/qxres.h"
#include "unit/support.h"

namespace {

const qxres_wchar* W(const std::u16string& s) {
    return reinterpret_cast<const qxres_wchar*>(s.c_str());
}
std::u16string S(const qxres_wchar* s) {
    return reinterpret_cast<const char16_t*>(s);
}

constexpr int kKeys = 64;
const char* const kFiles[] = {"Kor", "Jpn", "Eng", "Chn", "Deu", "Rus", "Fra", "Cze", "Cht"};

// The value of key `k` in language `lang` (1..9) at generation `gen` (0, 1):
// every value names all three, so an answer shows where it came from.
std::string Value(int lang, int k, int gen) {
    return "L" + std::to_string(lang) + "K" + std::to_string(k) + "G" + std::to_string(gen);
}
std::u16string Key(int k) {
    return qxtest::U16("K" + std::to_string(k));
}

std::string FileText(int lang, int gen) {
    std::string t = "\xEF\xBB\xBF[STRINGTABLE]\r\nPRODUCT_NAME=P" + std::to_string(lang) +
                    "\r\nMAIN_TITLE=T" + std::to_string(gen) + "\r\n";
    for (int k = 0; k < kKeys; ++k)
        t += "K" + std::to_string(k) + "=" + Value(lang, k, gen) + "\r\n";
    return t;
}

// Whether `v` is key k's value in some language and generation (with the
// loader's line break, or without it as the direct reads give it).
bool IsValueOf(const std::u16string& v, int k, bool with_break) {
    for (int lang = 1; lang <= 9; ++lang)
        for (int gen = 0; gen < 2; ++gen)
            if (v == qxtest::U16(Value(lang, k, gen) + (with_break ? "\n" : ""))) return true;
    return false;
}
bool IsTitle(const std::u16string& t) {
    // PRODUCT_NAME's value of some language, then the title's own.
    return t.size() == 6 && t[0] == u'P' && t[1] >= u'1' && t[1] <= u'9' && t[2] == u'\n' &&
           t[3] == u'T' && (t[4] == u'0' || t[4] == u'1') && t[5] == u'\n';
}

int Seconds() {
    const char* s = std::getenv("QXRES_STRESS_SECONDS");
    return s ? std::atoi(s) : 3;
}

TEST(Threads, EveryExportFromManyThreadsGivesAnswersTheFolderCanGive) {
    qxtest::TempDir dir;
    for (int lang = 1; lang <= 9; ++lang)
        dir.Write(std::string("QXRes") + kFiles[lang - 1] + ".ini", FileText(lang, 0));
    const std::u16string folder = dir.wpath();

    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::atomic<long> wrong{0};
    auto fail = [&](const std::string& what) {
        if (wrong.fetch_add(1) < 5) ADD_FAILURE() << what;
    };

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

    auto caller = [&](unsigned seed) {
        std::mt19937 rng(seed);
        wait_all();
        while (!stop.load()) {
            const int k = static_cast<int>(rng() % kKeys);
            const std::u16string key = Key(k);
            qxres_wchar buf[64];
            switch (rng() % 8) {
                case 0: {  // GetResource
                    const int32_t r = GetResource(W(key), buf, 64);
                    if (r == QXRES_OK ? !IsValueOf(S(buf), k, true) : r != QXRES_KEY_NOT_FOUND)
                        fail("GetResource " + std::to_string(r) + " " + qxtest::U8(S(buf)));
                    break;
                }
                case 1: {  // GetResourceByKey, and a title this thread holds
                    const qxres_wchar* v = GetResourceByKey(W(key));
                    if (!v || (S(v) != key && !IsValueOf(S(v), k, true))) fail("GetResourceByKey");
                    const qxres_wchar* t = GetResourceByKeyEX(W(u"MAIN_TITLE"));
                    if (t) {
                        const std::u16string first = S(t);
                        if (!first.empty() && !IsTitle(first)) fail("title " + qxtest::U8(first));
                        std::this_thread::yield();  // others compose titles meanwhile
                        if (S(t) != first) fail("a thread's title was rewritten by another");
                    }
                    break;
                }
                case 2: {  // GetResourceEX
                    const int lang = 1 + static_cast<int>(rng() % 9);
                    const int32_t r = GetResourceEX(1, lang, W(key), buf, 64);
                    if (r != QXRES_OK || !IsValueOf(S(buf), k, false))
                        fail("GetResourceEX " + std::to_string(r) + " " + qxtest::U8(S(buf)));
                    break;
                }
                case 3: {  // WcscmpAllLang: a value some language had, or none ever
                    const int lang = 1 + static_cast<int>(rng() % 9);
                    const std::u16string text =
                        qxtest::U16(Value(lang, k, static_cast<int>(rng() % 2)));
                    const int32_t r = WcscmpAllLang(W(text), W(key));
                    if (r != 0 && r != 1) fail("WcscmpAllLang " + std::to_string(r));
                    if (WcscmpAllLang(W(u"no such text"), W(key)) != 0)
                        fail("WcscmpAllLang matched");
                    break;
                }
                case 4: {  // StrStrAllLang: the value inside a longer text, or null
                    const int lang = 1 + static_cast<int>(rng() % 9);
                    const std::u16string text =
                        u"<<" + qxtest::U16(Value(lang, k, static_cast<int>(rng() % 2))) + u">>";
                    const qxres_wchar* at = StrStrAllLang(W(text), W(key));
                    if (at && at != W(text) + 2) fail("StrStrAllLang found it elsewhere");
                    break;
                }
                case 5:  // the same folder set again
                    if (SetResourceFolderPath(W(folder), 260) != QXRES_OK) fail("folder");
                    break;
                case 6: {  // the type-wide forms with the language files' type
                    const int32_t r = WcscmpAllLangEX(W(u"no such text"), W(key), 1);
                    if (r != 0) fail("WcscmpAllLangEX " + std::to_string(r));
                    if (StrStrAllLangEX(W(u"no such text"), W(key), 1)) fail("StrStrAllLangEX");
                    break;
                }
                default: {  // a title through GetResource
                    const int32_t r = GetResource(W(u"MAIN_TITLE"), buf, 64);
                    if (r == QXRES_OK ? !IsTitle(S(buf)) : r != QXRES_KEY_NOT_FOUND)
                        fail("title through GetResource " + std::to_string(r));
                }
            }
            calls.fetch_add(1, std::memory_order_relaxed);
        }
    };

    auto loader = [&] {
        wait_all();
        std::mt19937 rng(7);
        while (!stop.load()) {
            const int32_t r = SetResourceInfo(1, 1 + static_cast<int>(rng() % 9));
            // 1 only while the file is briefly held by the rewriter (Windows).
            if (r != QXRES_OK && r != QXRES_NOT_LOADED)
                fail("SetResourceInfo " + std::to_string(r));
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
            const int lang = 1 + static_cast<int>(rng() % 9);
            gen ^= 1;
            const std::string name = std::string("QXRes") + kFiles[lang - 1] + ".ini";
            const std::string tmp = dir.Write(name + ".new", FileText(lang, gen));
            std::error_code ec;
            for (int tries = 0; tries < 100; ++tries) {
                std::filesystem::rename(tmp, dir.path() + "/" + name, ec);
                if (!ec) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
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
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(calls.load(), 1000);
}

}  // namespace
