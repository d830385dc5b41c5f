// StrStrAllLang and WcscmpAllLang over the nine language files, and the cache.
#include <gtest/gtest.h>

#include <filesystem>

#include "api/controller.h"
#include "blocks/key_hash.h"
#include "match/all_language.h"
#include "unit/support.h"

using qxtest::U16;

namespace {

std::string FileOf(int32_t lang) {
    return qxtest::U8(qx::LanguageCatalogue(lang).file_name);
}
const char* kValues[] = {"저장",      "保存",        "Save",   "保存文件", "Speichern",
                         "Сохранить", "Enregistrer", "Uložit", "儲存"};

class AllLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t lang = qx::kFirstLanguage; lang <= qx::kLastLanguage; ++lang)
            WriteLang(lang, std::string("SAVE=") + kValues[lang - 1] + "\r\n");
        folder_ = dir_.wpath();
        ASSERT_EQ(c_.SetResourceFolderPath(folder_.c_str(), 260), QXRES_OK);
    }
    void WriteLang(int lang, const std::string& lines) {
        dir_.Write(FileOf(lang), "\xEF\xBB\xBF[STRINGTABLE]\r\n" + lines);
    }
    uint16_t Cached(const char16_t* key) {
        const auto* v = c_.cache().Find(key);
        return v ? v->present() : 0;
    }
    uint64_t Reads() const {
        return c_.profile().stats().file_reads + c_.profile().stats().cache_hits;
    }
    static std::u16string V(int lang) { return U16(kValues[lang - 1]); }

    qxtest::TempDir dir_;
    std::u16string folder_;
    qx::ResourceController c_;
};

TEST_F(AllLanguage, NullArgumentsChangeNothing) {
    EXPECT_EQ(c_.AllLanguageSearch(nullptr, u"SAVE", 1), nullptr);
    EXPECT_EQ(c_.AllLanguageSearch(u"x", nullptr, 1), nullptr);
    EXPECT_EQ(c_.AllLanguageComparison(nullptr, u"SAVE", 1), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(c_.AllLanguageComparison(u"x", nullptr, 1), QXRES_NULL_ARGUMENT);
    EXPECT_TRUE(c_.cache().empty());
    EXPECT_EQ(Reads(), 0u);
}

TEST_F(AllLanguage, SearchReadsUpToTheFirstHitAndPointsIntoTheText) {
    const std::u16string text = u"File: " + V(2) + u" now";
    const char16_t* hit = c_.AllLanguageSearch(text.c_str(), u"SAVE", 1);
    EXPECT_EQ(hit, text.c_str() + 6);
    EXPECT_EQ(Cached(u"SAVE"), 0b11);  // Korean and Japanese read, the rest not
    // The same question again is answered from the cache alone.
    const uint64_t reads = Reads();
    EXPECT_EQ(c_.AllLanguageSearch(text.c_str(), u"SAVE", 1), text.c_str() + 6);
    EXPECT_EQ(Reads(), reads);
    // A text matching only French: the cache pass misses, then 3..7 are read.
    const std::u16string fr = u"[" + V(7) + u"]";
    EXPECT_EQ(c_.AllLanguageSearch(fr.c_str(), u"SAVE", 1), fr.c_str() + 1);
    EXPECT_EQ(Cached(u"SAVE"), 0b1111111);
    // Languages above the hit stay unread: change their files now and they
    // answer with the new values later.
    WriteLang(8, "SAVE=changed\r\n");
    EXPECT_EQ(c_.AllLanguageComparison(u"changed", u"SAVE", 1), QXRES_MATCHED);
}

TEST_F(AllLanguage, LowestLanguageWinsWithinAPass) {
    // English appears before Korean in the text; Korean is the lower language.
    const std::u16string text = V(3) + u" / " + V(1);
    EXPECT_EQ(c_.AllLanguageSearch(text.c_str(), u"SAVE", 1), text.c_str() + V(3).size() + 3);
    // Now cached 1..: a cached language wins before any file is read, even
    // over an uncached one standing earlier in the text.
    const std::u16string t2 = V(9) + u" " + V(1);
    const uint64_t reads = Reads();
    EXPECT_EQ(c_.AllLanguageSearch(t2.c_str(), u"SAVE", 1), t2.c_str() + V(9).size() + 1);
    EXPECT_EQ(Reads(), reads);
    EXPECT_EQ(Cached(u"SAVE"), 0b1);
}

TEST_F(AllLanguage, ComparisonIsExactAndShareTheCache) {
    EXPECT_EQ(c_.AllLanguageComparison(U16("speichern").c_str(), u"SAVE", 1), QXRES_OK);
    EXPECT_EQ(Cached(u"SAVE"), 0x1FF);
    EXPECT_EQ(c_.AllLanguageComparison((V(5) + u" ").c_str(), u"SAVE", 1), QXRES_OK);
    EXPECT_EQ(c_.AllLanguageComparison(V(5).c_str(), u"SAVE", 1), QXRES_MATCHED);
    const uint64_t reads = Reads();
    EXPECT_NE(c_.AllLanguageSearch((u"x" + V(6)).c_str(), u"SAVE", 1), nullptr);
    EXPECT_EQ(Reads(), reads);
}

// The cached pass turns values away by the units the text holds; a text of
// any length, with the value at its start or end, must still be searched
// whole, from the files and from the cache alike.
TEST_F(AllLanguage, ValuesAreFoundAtEitherEndOfTextsOfEveryLength) {
    for (size_t pad = 0; pad <= 40; ++pad) {
        for (int lang : {1, 3}) {
            const std::u16string filler(pad, u'.');
            const std::u16string front = V(lang) + filler, back = filler + V(lang);
            qx::ResourceController fresh;
            ASSERT_EQ(fresh.SetResourceFolderPath(folder_.c_str(), 260), QXRES_OK);
            for (int pass = 0; pass < 2; ++pass) {  // from the files, then cached
                SCOPED_TRACE(testing::Message()
                             << "pad " << pad << " lang " << lang << " pass " << pass);
                EXPECT_EQ(fresh.AllLanguageSearch(front.c_str(), u"SAVE", 1), front.c_str());
                EXPECT_EQ(fresh.AllLanguageSearch(back.c_str(), u"SAVE", 1), back.c_str() + pad);
                // Equal only when nothing stands beside the value.
                EXPECT_EQ(fresh.AllLanguageComparison(front.c_str(), u"SAVE", 1), pad == 0 ? 1 : 0);
                EXPECT_EQ(fresh.AllLanguageComparison(back.c_str(), u"SAVE", 1), pad == 0 ? 1 : 0);
                // A text that is the value cut short equals nothing.
                const std::u16string cut = V(lang).substr(0, V(lang).size() - 1);
                EXPECT_EQ(fresh.AllLanguageComparison(cut.c_str(), u"SAVE", 1), QXRES_OK);
            }
        }
    }
}

TEST_F(AllLanguage, CachedValuesOutliveEditsAndDeletions) {
    EXPECT_EQ(c_.AllLanguageComparison(u"nothing", u"SAVE", 1), QXRES_OK);
    for (const qx::Language& l : qx::kLanguageTable)
        std::filesystem::remove(dir_.path() + qxtest::Sep() + FileOf(l.code));
    EXPECT_EQ(c_.AllLanguageComparison(V(4).c_str(), u"SAVE", 1), QXRES_MATCHED);
    EXPECT_EQ(c_.AllLanguageComparison(V(4).c_str(), u"SAVE", 2),
              QXRES_MATCHED);  // whatever the type
}

TEST_F(AllLanguage, AbsentKeysCacheTheEmptyValue) {
    WriteLang(1, "OTHER=1\r\n");
    // The empty value never "contains": no match at the text's first character.
    EXPECT_EQ(c_.AllLanguageSearch(u"Some text", u"SAVE", 1), nullptr);
    // But it equals the empty text.
    EXPECT_EQ(c_.AllLanguageComparison(u"", u"SAVE", 1), QXRES_MATCHED);
    EXPECT_EQ(c_.AllLanguageComparison(V(2).c_str(), u"SAVE", 1), QXRES_MATCHED);
    // A key no file has: nine empty values.
    EXPECT_EQ(c_.AllLanguageSearch(u"x", u"NONE", 1), nullptr);
    EXPECT_EQ(Cached(u"NONE"), 0x1FF);
    WriteLang(1, "NONE=x\r\n");
    EXPECT_EQ(c_.AllLanguageSearch(u"x", u"NONE", 1), nullptr);  // never refreshed
}

TEST_F(AllLanguage, KeysOfUpTo256Units) {
    const std::u16string k256(256, u'K'), k257(257, u'K');
    WriteLang(3, qxtest::U8(k256) + "=long key\r\n");
    EXPECT_EQ(c_.AllLanguageComparison(u"long key", k256.c_str(), 1), QXRES_MATCHED);
    const uint64_t reads = Reads();
    EXPECT_EQ(c_.AllLanguageComparison(u"long key", k257.c_str(), 1), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(c_.AllLanguageSearch(u"long key", k257.c_str(), 1), nullptr);
    EXPECT_EQ(Reads(), reads);
    EXPECT_EQ(c_.cache().Find(k257), nullptr);
}

TEST_F(AllLanguage, OtherTypesReadTheBareNameForAllNine) {
    // POSIX opens a bare name in the current directory.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    dir_.Write("QXResKor.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nSAVE=bare\r\n");
#ifndef _WIN32
    EXPECT_EQ(c_.AllLanguageComparison(u"no match", u"SAVE", 2), QXRES_OK);
    const auto* v = c_.cache().Find(u"SAVE");
    ASSERT_NE(v, nullptr);
    for (int lang = 1; lang <= 9; ++lang) EXPECT_EQ(v->Get(lang), u"bare") << lang;
#else
    // Windows looks in the Windows directory, where no such file is: nine
    // empty values, all the same.
    EXPECT_EQ(c_.AllLanguageComparison(u"", u"SAVE", 2), QXRES_MATCHED);
#endif
    std::filesystem::current_path(cwd);
}

// Another call kept Korean's value for the key (the file held another then)
// after this question's cache pass and before its file pass: the answer is
// the one the cache now gives, as a one-thread run of the other call and then
// this one gives, not the one the file now holds.
TEST(AllLanguagePass, AValuePublishedMeanwhileIsWhatTheAnswerComesFrom) {
    struct Case {
        const char16_t* text;
        int32_t compared;    // WcscmpAllLang's answer
        ptrdiff_t found_at;  // StrStrAllLang's, -1 for none
    };
    const Case cases[] = {
        {u"Save", QXRES_OK, -1},      // only the file read held it
        {u"Keep", QXRES_MATCHED, 0},  // the cache keeps it
        {u"Do Keep", QXRES_OK, 3},
    };
    qxtest::TempDir dir;
    const std::u16string path = qxtest::U16(dir.Write("k.ini", "[STRINGTABLE]\r\nSAVE=Save\r\n"));
    qx::PassFiles files;
    files.path[0] = path.c_str();
    for (const Case& c : cases) {
        SCOPED_TRACE(qxtest::U8(c.text));
        for (const bool search : {false, true}) {
            qx::AllLanguageCache cache(9);
            qx::ProfileService profile;
            qx::AllLanguageComparison comparison(cache, c.text, u"SAVE");
            qx::AllLanguageSearch searching(cache, c.text, u"SAVE");
            ASSERT_FALSE(comparison.answered());
            ASSERT_FALSE(searching.answered());
            qx::AllLanguageCache::Read other;
            other.Set(1, u"Keep");
            cache.Publish(u"SAVE", qx::KeyHash(u"SAVE"), other);
            if (search) {
                searching.ReadFiles(cache, profile, files);
                ASSERT_TRUE(searching.answered());
                EXPECT_EQ(searching.result(), c.found_at < 0 ? nullptr : c.text + c.found_at);
            } else {
                comparison.ReadFiles(cache, profile, files);
                ASSERT_TRUE(comparison.answered());
                EXPECT_EQ(comparison.result(), c.compared);
            }
            ASSERT_NE(cache.Find(u"SAVE"), nullptr);
            EXPECT_EQ(cache.Find(u"SAVE")->Get(1), u"Keep");
        }
    }
}

}  // namespace
