// The controller's codes, the path builder, SetResourceFolderPath and
// SetResourceInfo.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "api/controller.h"
#include "api/default_folder.h"
#include "platform/fault.h"
#include "platform/path.h"
#include "platform/test_roots.h"
#include "unit/guard_page.h"
#include "unit/guarded_buffer.h"
#include "unit/support.h"

using qxtest::U16;

namespace {

std::u16string Path(qx::ResourceController& c, int32_t type, int32_t lang) {
    char16_t out[qx::platform::kMaxPathUnits] = {};
    EXPECT_EQ(c.ResourcePathBuilder(type, lang, out), QXRES_OK);
    return out;
}

// On POSIX the default folder's roots point into an empty temporary folder,
// so no default folder exists unless a test makes one.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string none = dir_.path() + "/none";
        qx::platform::SetPosixRootsForTesting(none.c_str(), "");
    }
    void TearDown() override { qx::platform::SetPosixRootsForTesting(nullptr, nullptr); }
    qxtest::TempDir dir_;
    std::unique_ptr<qx::ResourceController> c_ = std::make_unique<qx::ResourceController>();
};

TEST(Codes, ValidatorsAcceptExactlyTheValidCodes) {
    for (int32_t t = -2; t <= 5000; ++t) {
        const bool valid = t == 1 || t == 2 || t == 4 || t == 8 || t == 16 || t == 32 || t == 256 ||
                           t == 512 || t == 768 || t == 4096;
        EXPECT_EQ(qx::ResourceTypeValidator(t), valid) << t;
    }
    for (int32_t l : {-1, 10, INT32_MIN, INT32_MAX})
        EXPECT_FALSE(qx::LanguageCodeValidator(l)) << l;
    for (int32_t l = 0; l <= 9; ++l) EXPECT_TRUE(qx::LanguageCodeValidator(l)) << l;
}

TEST(Codes, CatalogueAnswersKoreanOutsideOneToNine) {
    const char16_t* names[] = {u"QXResKor.ini", u"QXResKor.ini", u"QXResJpn.ini", u"QXResEng.ini",
                               u"QXResChn.ini", u"QXResDeu.ini", u"QXResRus.ini", u"QXResFra.ini",
                               u"QXResCze.ini", u"QXResCht.ini"};
    const char16_t* suffixes[] = {u"KOR", u"KOR", u"JPN", u"ENG", u"CHN",
                                  u"DEU", u"RUS", u"FRA", u"CZE", u"CHT"};
    for (int32_t i = 0; i <= 9; ++i) {
        EXPECT_EQ(qx::WView(qx::LanguageCatalogue(i).file_name), names[i]);
        EXPECT_EQ(qx::WView(qx::LanguageCatalogue(i).suffix), suffixes[i]);
    }
    for (int32_t i : {10, -1, 99999}) EXPECT_EQ(qx::WView(qx::LanguageCatalogue(i).suffix), u"KOR");
}

TEST(PathAppend, OneSeparatorAndNoCutPaths) {
    const std::u16string sep = U16(qxtest::Sep());
    struct Case {
        std::u16string folder, name, expected;
    } cases[] = {
        {u"", u"QXResEng.ini", u"QXResEng.ini"},
        {u"res", u"a.ini", u"res" + sep + u"a.ini"},
        {u"res" + sep, u"a.ini", u"res" + sep + u"a.ini"},
        {u"res/", u"a.ini", u"res/a.ini"},
        {std::u16string(250, u'd'), u"a.ini", std::u16string(250, u'd') + sep + u"a.ini"},  // 256
        {std::u16string(253, u'd'), u"a.ini", std::u16string(253, u'd') + sep + u"a.ini"},  // 259
        {std::u16string(254, u'd'), u"a.ini", u""},  // 260 would not fit
    };
    for (const Case& c : cases) {
        char16_t buf[qx::platform::kMaxPathUnits] = {};
        std::memcpy(buf, c.folder.c_str(), (c.folder.size() + 1) * 2);
        EXPECT_EQ(qx::platform::PathAppend(buf, c.name.c_str()), !c.expected.empty());
        EXPECT_EQ(std::u16string(buf), c.expected) << c.folder.size();
    }
}

TEST_F(ControllerTest, StartsEmptyWithTypeOne) {
    EXPECT_EQ(c_->current_resource_type(), QXRES_TYPE_LANGUAGE);
    EXPECT_EQ(c_->table().size(), 0u);
    EXPECT_EQ(c_->resource_folder()[0], 0);
    EXPECT_TRUE(c_->cache().empty());
}

TEST_F(ControllerTest, PathsByTypeAndLanguage) {
    const std::u16string sep = U16(qxtest::Sep());
    ASSERT_EQ(c_->SetResourceFolderPath(u"res", 4), QXRES_OK);
    EXPECT_EQ(Path(*c_, 1, 3), u"res" + sep + u"QXResEng.ini");
    EXPECT_EQ(Path(*c_, 1, 0), u"res" + sep + u"QXResKor.ini");
    EXPECT_EQ(Path(*c_, 1, 9), u"res" + sep + u"QXResCht.ini");
    // Every other type: the bare Korean name, whatever the language.
    EXPECT_EQ(Path(*c_, 2, 3), u"QXResKor.ini");
    EXPECT_EQ(Path(*c_, 768, 2), u"QXResKor.ini");
    EXPECT_EQ(Path(*c_, 12345, 9), u"QXResKor.ini");
    EXPECT_EQ(c_->ResourcePathBuilder(1, 3, nullptr), QXRES_BUFFER_TOO_SMALL);
    // No folder set and none to be found: the file name alone.
    ASSERT_EQ(c_->SetResourceFolderPath(u"", 1), QXRES_OK);
    qx::platform::ArmFault(qx::platform::Fault::kRegistry, 1);
    qx::platform::ArmFault(qx::platform::Fault::kWindowsDirectory, 1);
    EXPECT_EQ(Path(*c_, 1, 3), u"QXResEng.ini");
    qx::platform::DisarmAllFaults();
}

TEST_F(ControllerTest, FolderPathIsRefusedUnlessItFitsWhole) {
    ASSERT_EQ(c_->SetResourceFolderPath(u"first", 6), QXRES_OK);
    EXPECT_EQ(c_->SetResourceFolderPath(nullptr, 10), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(c_->SetResourceFolderPath(u"other", 0), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(c_->SetResourceFolderPath(u"other", 5),
              QXRES_NULL_ARGUMENT);  // the terminator does not fit
    const std::u16string long_path(260, u'p');
    EXPECT_EQ(c_->SetResourceFolderPath(long_path.c_str(), 1000), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(std::u16string(c_->resource_folder()), u"first");
    const std::u16string just(259, u'q');
    EXPECT_EQ(c_->SetResourceFolderPath(just.c_str(), 260), QXRES_OK);
    EXPECT_EQ(std::u16string(c_->resource_folder()), just);
    // Stored exactly as passed; "" empties it.
    EXPECT_EQ(c_->SetResourceFolderPath(u"rel/dir/", 100), QXRES_OK);
    EXPECT_EQ(std::u16string(c_->resource_folder()), u"rel/dir/");
    EXPECT_EQ(c_->SetResourceFolderPath(u"", 1), QXRES_OK);
    EXPECT_EQ(c_->resource_folder()[0], 0);
}

// The path is read no further than count units, nor than 260: each path here
// ends flush against an unreadable page, so one unit more would fault.
TEST_F(ControllerTest, FolderPathIsReadNoFurtherThanCountOr260) {
    struct Case {
        size_t units;     // 'p' units before the page ends
        bool terminated;  // the last unit before the page is a NUL
        uint32_t count;
        int32_t result;
    };
    const Case cases[] = {
        // No terminator within count: refused, the folder set before kept.
        {1, false, 1, QXRES_NULL_ARGUMENT},
        {3, false, 3, QXRES_NULL_ARGUMENT},
        {259, false, 259, QXRES_NULL_ARGUMENT},
        {260, false, 260, QXRES_NULL_ARGUMENT},
        // A count beyond 260: still no more than 260 units are read.
        {260, false, 4096, QXRES_NULL_ARGUMENT},
        {300, false, 0xFFFFFFFFu, QXRES_NULL_ARGUMENT},
        // A terminator beyond count is not looked for.
        {3, true, 3, QXRES_NULL_ARGUMENT},
        // Terminated within count and 260: set.
        {3, true, 4, QXRES_OK},
        {3, true, 4096, QXRES_OK},
        {259, true, 260, QXRES_OK},
        {259, true, 0xFFFFFFFFu, QXRES_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + (c.terminated ? " and NUL, count " : ", count ") +
                     std::to_string(c.count));
        ASSERT_EQ(c_->SetResourceFolderPath(u"before", 7), QXRES_OK);
        std::u16string units(c.units, u'p');
        if (c.terminated) units += u'\0';
        const qxtest::GuardedUnits path(units);
        EXPECT_EQ(c_->SetResourceFolderPath(path.data(), c.count), c.result);
        EXPECT_EQ(std::u16string(c_->resource_folder()),
                  c.result == QXRES_OK ? std::u16string(c.units, u'p') : u"before");
    }
}

TEST_F(ControllerTest, SetResourceInfoValidatesThenLoads) {
    dir_.Write("QXResJpn.ini", qxtest::Utf16Le(u"\xFEFFK=jpn\nJ=only\n"));
    dir_.Write("QXResEng.ini", qxtest::Utf16Le(u"\xFEFFK=eng\nE=only\n"));
    const std::u16string folder = dir_.wpath();
    ASSERT_EQ(c_->SetResourceFolderPath(folder.c_str(), 260), QXRES_OK);

    EXPECT_EQ(c_->SetResourceInfo(5, 2), QXRES_INVALID_CODE);
    EXPECT_EQ(c_->SetResourceInfo(1, 10), QXRES_INVALID_CODE);
    EXPECT_EQ(c_->SetResourceInfo(1, -1), QXRES_INVALID_CODE);
    EXPECT_EQ(c_->SetResourceInfo(5, 10), QXRES_INVALID_CODE);
    EXPECT_EQ(c_->current_resource_type(), QXRES_TYPE_LANGUAGE);
    EXPECT_EQ(c_->table().size(), 0u);

    EXPECT_EQ(c_->SetResourceInfo(1, 2), QXRES_OK);
    EXPECT_EQ(c_->SetResourceInfo(1, 3), QXRES_OK);
    EXPECT_EQ(*c_->table().Find(u"K"), u"jpn\n");  // the first load wins
    EXPECT_EQ(*c_->table().Find(u"E"), u"only\n");

    // A valid type whose file is missing: 1, the type kept, the table unchanged.
    EXPECT_EQ(c_->SetResourceInfo(768, 2), QXRES_NOT_LOADED);
    EXPECT_EQ(c_->current_resource_type(), 768);
    EXPECT_EQ(c_->table().size(), 3u);

    // The folder takes effect only at the next load.
    ASSERT_EQ(c_->SetResourceFolderPath(u"elsewhere", 100), QXRES_OK);
    EXPECT_EQ(*c_->table().Find(u"J"), u"only\n");
    EXPECT_EQ(c_->SetResourceInfo(1, 3), QXRES_NOT_LOADED);
}

// SetResourceInfo keeps no stamp: a file rewritten with its size and write
// time as they were is read again whole (keys the table holds keep their
// values; the new ones are added).
TEST_F(ControllerTest, SetResourceInfoReadsTheFileEveryTime) {
    const std::string file = dir_.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\nA=1\n");
    ASSERT_EQ(c_->SetResourceFolderPath(dir_.wpath().c_str(), 260), QXRES_OK);
    ASSERT_EQ(c_->SetResourceInfo(1, 3), QXRES_OK);
    const auto written = std::filesystem::last_write_time(file);
    dir_.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\nB=1\n");
    std::filesystem::last_write_time(file, written);
    ASSERT_EQ(c_->SetResourceInfo(1, 3), QXRES_OK);
    EXPECT_EQ(*c_->table().Find(u"A"), u"1\n");
    EXPECT_EQ(*c_->table().Find(u"B"), u"1\n");
}

TEST_F(ControllerTest, LanguageZeroLoadsTheKoreanFile) {
    dir_.Write("QXResKor.ini", qxtest::Utf16Le(u"\xFEFFK=kor\n"));
    const std::u16string folder = dir_.wpath();
    ASSERT_EQ(c_->SetResourceFolderPath(folder.c_str(), 260), QXRES_OK);
    EXPECT_EQ(c_->SetResourceInfo(1, 0), QXRES_OK);
    EXPECT_EQ(*c_->table().Find(u"K"), u"kor\n");
}

#ifndef _WIN32
// The POSIX stand-ins for the registry value and the Windows directory.
class DefaultFolder : public ::testing::Test {
protected:
    void Use(const std::string& windows_dir) {
        etc_ = dir_.path() + "/etc";
        win_ = windows_dir;
        qx::platform::SetPosixRootsForTesting(etc_.c_str(), win_.c_str());
    }
    void TearDown() override { qx::platform::SetPosixRootsForTesting(nullptr, nullptr); }
    void Setting(const std::string& content) {
        dir_.Write("etc/TALVERN/QXDirectory.conf", content);
    }
    uint32_t Resolve(std::u16string& out) {
        char16_t buf[260] = {};
        const uint32_t r = qx::DefaultFolderResolver(buf, 260);
        out = buf;
        return r;
    }
    qxtest::TempDir dir_;
    std::string etc_, win_;
};

TEST_F(DefaultFolder, SettingNamesTheFolderExactly) {
    Use(dir_.path() + "/win");
    Setting("# installed by the suite\nOther=x\nqxplvpath=/srv/res/\n");
    std::u16string out;
    EXPECT_EQ(Resolve(out), 260u);
    EXPECT_EQ(out, u"/srv/res/");
}

TEST_F(DefaultFolder, FallsBackToTheWindowsDirectoryStandIn) {
    Use(dir_.path() + "/win");
    const std::u16string expected = U16(dir_.path() + "/win/Talvern/PLV");
    std::u16string out;
    // No setting file; a file without the value; an empty value; a value too
    // long to hold whole.
    for (const char* content :
         {static_cast<const char*>(nullptr), "Other=1\n", "QXPLVPath=\n", "QXPLVPath=/x"}) {
        if (content) {
            std::string c = content;
            if (c == "QXPLVPath=/x") c += std::string(300, 'y');
            Setting(c);
        }
        EXPECT_EQ(Resolve(out), expected.size() + 1);
        EXPECT_EQ(out, expected);
    }
}

TEST_F(DefaultFolder, NoWindowsDirectoryOrNoRoomGivesZero) {
    Use("");
    std::u16string out;
    EXPECT_EQ(Resolve(out), 0u);
    EXPECT_EQ(out, u"");
    // The directory fits but the subfolder does not: the buffer keeps it alone.
    const std::string long_dir = "/" + std::string(250, 'w');
    Use(long_dir);
    EXPECT_EQ(Resolve(out), 0u);
    EXPECT_EQ(out, U16(long_dir));
}

TEST_F(DefaultFolder, LoadsFromTheDefaultFolderWhenNoneIsSet) {
    Use(dir_.path() + "/win");
    dir_.Write("win/Talvern/PLV/QXResEng.ini", qxtest::Utf16Le(u"\xFEFFK=installed\n"));
    qx::ResourceController c;
    EXPECT_EQ(c.SetResourceInfo(1, 3), QXRES_OK);
    EXPECT_EQ(*c.table().Find(u"K"), u"installed\n");
    // The setting wins over the installed folder, and is asked anew each time.
    dir_.Write("res/QXResEng.ini", qxtest::Utf16Le(u"\xFEFFK=set\nS=1\n"));
    Setting("QXPLVPath=" + dir_.path() + "/res\n");
    EXPECT_EQ(c.SetResourceInfo(1, 3), QXRES_OK);
    EXPECT_EQ(*c.table().Find(u"S"), u"1\n");
}
#endif

}  // namespace

namespace {

// One path rule on both builds. The nine language files lie in a real
// folder, named by a path of exactly `units` units that dots pad ("d/./."):
// up to 246 units the folder, the separator and the 12-unit file name fit
// the 259 a path holds, and every function reads the files; from 247 on no
// path is formed, and every function answers as for a file that cannot be
// read, however the system would take the longer path.
TEST(PathRule, FoldersTooLongForTheFileNameNameNoFile) {
    qxtest::TempDir dir;
    const std::u16string sep = U16(qxtest::Sep());
    for (const char* sub : {"a", "ab"})
        for (int32_t lang = qx::kFirstLanguage; lang <= qx::kLastLanguage; ++lang)
            dir.Write(std::string(sub) + qxtest::Sep() +
                          qxtest::U8(qx::LanguageCatalogue(lang).file_name),
                      "\xEF\xBB\xBF[STRINGTABLE]\r\nKEY=value " + std::to_string(lang) + "\r\n");
    const std::u16string base = dir.wpath();
    for (size_t units = 244; units <= 259; ++units) {
        // base, separator, a subfolder of one or two units, then "/." pairs.
        const size_t rest = units - base.size() - 1;
        const std::u16string sub = rest % 2 ? u"a" : u"ab";
        std::u16string folder = base + sep + sub;
        while (folder.size() < units) folder += sep + u".";
        ASSERT_EQ(folder.size(), units);
        SCOPED_TRACE(std::to_string(units) + " units of folder");
        const bool fits = units <= 246;

        qx::ResourceController c;
        ASSERT_EQ(c.SetResourceFolderPath(folder.c_str(), 260), QXRES_OK);
        EXPECT_EQ(c.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH),
                  fits ? QXRES_OK : QXRES_NOT_LOADED);
        qxtest::GuardedBuffer buf(16);
        EXPECT_EQ(c.GetResourceEX(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, u"KEY", buf.data(), 16),
                  fits ? QXRES_OK : QXRES_NOT_LOADED);
        EXPECT_EQ(buf.Contents(), fits ? std::u16string(u"value 3\0\0\0\0\0\0\0\0\0", 16)
                                       : std::u16string(16, u'\0'));
        EXPECT_TRUE(buf.NothingPastCount());
        // The cross-language pass tests each language as empty and keeps nothing.
        EXPECT_EQ(c.AllLanguageComparison(u"value 5", u"KEY", QXRES_TYPE_LANGUAGE),
                  fits ? QXRES_MATCHED : QXRES_OK);
        EXPECT_EQ(c.AllLanguageComparison(u"", u"KEY", QXRES_TYPE_LANGUAGE),
                  fits ? QXRES_OK : QXRES_MATCHED);
        const std::u16string text = u"[value 9]";
        EXPECT_EQ(c.AllLanguageSearch(text.c_str(), u"KEY", QXRES_TYPE_LANGUAGE),
                  fits ? text.c_str() + 1 : nullptr);
        EXPECT_EQ(c.cache().Find(u"KEY") != nullptr, fits);
    }
}

}  // namespace
