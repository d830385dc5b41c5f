// GetResourceEX: one key straight from a language's file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#endif

#include "api/controller.h"
#include "unit/guarded_buffer.h"
#include "unit/support.h"

using qxtest::U16;

namespace {

// "QXResKor.ini" where the profile service looks up a bare name, holding a
// key no other file has, for the test's life. On Windows that is the Windows
// directory (the build's own Wine prefix); on POSIX the current directory.
class BareFile {
public:
    BareFile() {
#ifdef _WIN32
        wchar_t windows[MAX_PATH];
        const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
        folder_ = std::filesystem::path(std::wstring(windows, n));
#else
        folder_ = std::filesystem::current_path();
#endif
        path_ = folder_ / "QXResKor.ini";
        std::ofstream(path_, std::ios::binary)
            << "\xEF\xBB\xBF[STRINGTABLE]\nONLY_IN_THE_BARE_FILE=from the bare name\n";
    }
    ~BareFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    BareFile(const BareFile&) = delete;
    BareFile& operator=(const BareFile&) = delete;

private:
    std::filesystem::path folder_, path_;
};

class DirectLookup : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.wpath();
        ASSERT_EQ(c_.SetResourceFolderPath(folder_.c_str(), 260), QXRES_OK);
    }
    // GetResourceEX into a buffer of `count`: `out` is the text on success,
    // else the count units as the call left them.
    int32_t Ex(int32_t type, int32_t lang, const char16_t* key, std::u16string& out,
               int32_t count = 2000) {
        qxtest::GuardedBuffer buf(static_cast<size_t>(count > 0 ? count : 0));
        const int32_t r = c_.GetResourceEX(type, lang, key, buf.data(), count);
        EXPECT_TRUE(buf.NothingPastCount());
        out = r == QXRES_OK ? buf.Text() : buf.Contents();
        return r;
    }
    qxtest::TempDir dir_;
    std::u16string folder_;
    qx::ResourceController c_;
};

TEST_F(DirectLookup, ChecksInOrderTypeLanguagePointers) {
    char16_t buf[4];
    EXPECT_EQ(c_.GetResourceEX(3, 1, nullptr, buf, 4), QXRES_BUFFER_TOO_SMALL);
    EXPECT_EQ(c_.GetResourceEX(3, 99, u"K", buf, 4), QXRES_BUFFER_TOO_SMALL);
    EXPECT_EQ(c_.GetResourceEX(1, 10, nullptr, buf, 4), QXRES_INVALID_CODE);
    EXPECT_EQ(c_.GetResourceEX(1, -1, u"K", buf, 4), QXRES_INVALID_CODE);
    EXPECT_EQ(c_.GetResourceEX(1, 3, u"K", nullptr, 4), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(c_.GetResourceEX(1, 3, nullptr, buf, 4), QXRES_NULL_ARGUMENT);
}

TEST_F(DirectLookup, ReadsTheFileAsItHoldsIt) {
    const std::string v127(127, 'a'), v128(128, 'b'), v1500(1500, 'd');
    std::string v600;
    while (v600.size() < 600) v600 += "가나다라마";  // 15 bytes of UTF-8 each
    dir_.Write("QXResEng.ini",
               "\xEF\xBB\xBF; English\r\nOUTSIDE=before the section\r\n[STRINGTABLE]\r\n"
               "BTN_OK=OK\r\nESC=a\\tb\\n\r\nKOR=안녕하세요\r\nJPN=こんにちは 😀\r\nV127=" +
                   v127 + "\r\nV128=" + v128 + "\r\nV600=" + v600 + "\r\nV1500=" + v1500 + "\r\n");
    std::u16string out;
    EXPECT_EQ(Ex(1, 3, u"BTN_OK", out), QXRES_OK);
    EXPECT_EQ(out, u"OK");  // no line break, unlike the table
    EXPECT_EQ(Ex(1, 3, u"ESC", out), QXRES_OK);
    EXPECT_EQ(out, u"a\\tb\\n");  // backslash sequences unreplaced
    EXPECT_EQ(Ex(1, 3, u"KOR", out), QXRES_OK);
    EXPECT_EQ(out, U16("안녕하세요"));
    EXPECT_EQ(Ex(1, 3, u"JPN", out), QXRES_OK);
    EXPECT_EQ(out, U16("こんにちは 😀"));
    EXPECT_EQ(Ex(1, 3, u"V127", out), QXRES_OK);
    EXPECT_EQ(out, U16(v127));
    EXPECT_EQ(Ex(1, 3, u"V128", out), QXRES_OK);
    EXPECT_EQ(out, U16(v128));
    EXPECT_EQ(Ex(1, 3, u"V600", out), QXRES_OK);
    EXPECT_EQ(out, U16(v600));
    EXPECT_EQ(Ex(1, 3, u"V1500", out), QXRES_OK);
    EXPECT_EQ(out, U16(v1500.substr(0, 1023)));
    EXPECT_EQ(Ex(1, 3, u"NOPE", out), QXRES_OK);
    EXPECT_EQ(out, u"Resource Error");
    EXPECT_EQ(Ex(1, 3, u"OUTSIDE", out), QXRES_OK);
    EXPECT_EQ(out, u"Resource Error");
    EXPECT_EQ(Ex(1, 4, u"BTN_OK", out), QXRES_OK);  // no Chinese file here
    EXPECT_EQ(out, u"Resource Error");
    // The table is not touched: nothing was loaded.
    EXPECT_EQ(c_.table().size(), 0u);
}

TEST_F(DirectLookup, NeverWritesPastCount) {
    dir_.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\nK=abcd\n");
    std::u16string out;
    EXPECT_EQ(Ex(1, 3, u"K", out, 5), QXRES_OK);
    EXPECT_EQ(out, u"abcd");
    EXPECT_EQ(Ex(1, 3, u"K", out, 4), QXRES_BUFFER_TOO_SMALL);
    EXPECT_EQ(out, std::u16string(4, u'\0'));  // cleared, nothing copied
    EXPECT_EQ(Ex(1, 3, u"K", out, 0), QXRES_BUFFER_TOO_SMALL);
    EXPECT_EQ(Ex(1, 3, u"K", out, -5), QXRES_BUFFER_TOO_SMALL);
    EXPECT_EQ(Ex(1, 3, u"NOPE", out, 14), QXRES_BUFFER_TOO_SMALL);  // "Resource Error" needs 15
    EXPECT_EQ(Ex(1, 3, u"NOPE", out, 15), QXRES_OK);
}

TEST_F(DirectLookup, AnEditBetweenTwoCallsIsSeen) {
    dir_.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\nK=old\n");
    std::u16string out;
    EXPECT_EQ(Ex(1, 3, u"K", out), QXRES_OK);
    EXPECT_EQ(out, u"old");
    dir_.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\nK=new\n");
    EXPECT_EQ(Ex(1, 3, u"K", out), QXRES_OK);
    EXPECT_EQ(out, u"new");
}

TEST_F(DirectLookup, TitleKeysComeFromTheLoadedTable) {
    dir_.Write("QXResEng.ini",
               "\xEF\xBB\xBF[STRINGTABLE]\nPRODUCT_NAME=Suite\nMAIN_TITLE=English\n");
    dir_.Write("QXResKor.ini",
               qxtest::Utf16Le(u"\xFEFF[STRINGTABLE]\nPRODUCT_NAME=Korean\nMAIN_TITLE=Main\n"));
    std::u16string out;
    // Before any load: 1 with the buffer cleared.
    EXPECT_EQ(Ex(1, 3, u"MAIN_TITLE", out, 8), QXRES_NOT_LOADED);
    EXPECT_EQ(out, std::u16string(8, u'\0'));
    ASSERT_EQ(c_.SetResourceInfo(1, 1), QXRES_OK);
    EXPECT_EQ(Ex(1, 3, u"MAIN_TITLE", out), QXRES_OK);
    EXPECT_EQ(out, u"Korean\nMain\n");
    EXPECT_EQ(qx::WView(c_.title_buffer()), u"Korean\nMain\n");
    EXPECT_EQ(Ex(1, 3, u"SUB_TITLE", out), QXRES_NOT_LOADED);  // the table lacks it
    EXPECT_EQ(Ex(1, 3, u"MAIN_TITLE", out, 12), QXRES_BUFFER_TOO_SMALL);
}

// A title's own outcome comes before the count's: a title key whose parts the
// table lacks gives 1 for every count, with count units cleared (none for a
// count of 0 or less); a title that exists but does not fit gives 16003.
TEST_F(DirectLookup, TitleOutcomeComesBeforeTheCount) {
    const int32_t counts[] = {13, 12, 1, 0, -1, INT32_MIN};
    constexpr int32_t kNo = QXRES_NOT_LOADED, kSmall = QXRES_BUFFER_TOO_SMALL;
    struct Case {
        const char* name;
        const char* loaded;  // entries of the English file loaded first; null: no load
        int32_t results[6];  // for each count above
    };
    const Case cases[] = {
        {"nothing loaded", nullptr, {kNo, kNo, kNo, kNo, kNo, kNo}},
        {"no PRODUCT_NAME", "MAIN_TITLE=Main\n", {kNo, kNo, kNo, kNo, kNo, kNo}},
        {"no value of its own", "PRODUCT_NAME=Suite\n", {kNo, kNo, kNo, kNo, kNo, kNo}},
        // "Suite\nMain\n": 11 units and the terminator
        {"both parts",
         "PRODUCT_NAME=Suite\nMAIN_TITLE=Main\n",
         {QXRES_OK, QXRES_OK, kSmall, kSmall, kSmall, kSmall}},
    };
    for (const Case& c : cases) {
        qxtest::TempDir dir;
        if (c.loaded)
            dir.Write("QXResEng.ini", std::string("\xEF\xBB\xBF[STRINGTABLE]\n") + c.loaded);
        qx::ResourceController ctl;
        ASSERT_EQ(ctl.SetResourceFolderPath(dir.wpath().c_str(), 260), QXRES_OK);
        if (c.loaded) {
            ASSERT_EQ(ctl.SetResourceInfo(1, 3), QXRES_OK);
        }
        for (size_t i = 0; i < std::size(counts); ++i) {
            const int32_t count = counts[i];
            SCOPED_TRACE(std::string(c.name) + ", count " + std::to_string(count));
            const size_t room = count > 0 ? static_cast<size_t>(count) : 0;
            qxtest::GuardedBuffer buf(room);
            EXPECT_EQ(ctl.GetResourceEX(1, 3, u"MAIN_TITLE", buf.data(), count), c.results[i]);
            EXPECT_TRUE(buf.NothingPastCount());
            if (c.results[i] == QXRES_OK)
                EXPECT_EQ(buf.Text(), u"Suite\nMain\n");
            else
                EXPECT_EQ(buf.Contents(), std::u16string(room, u'\0'));
        }
    }
}

// Another type reads the bare name "QXResKor.ini" where the profile service
// looks for it (POSIX: the current directory; Windows: the Windows directory),
// not the language files of the folder: a key only that file holds is found.
TEST_F(DirectLookup, OtherTypesReadTheBareKoreanName) {
    dir_.Write("QXResKor.ini", "\xEF\xBB\xBF[STRINGTABLE]\nIN_THE_FOLDER=folder\n");
    dir_.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\nIN_THE_FOLDER=folder\n");
    const BareFile bare;
    std::u16string out;
    EXPECT_EQ(Ex(2, 3, u"ONLY_IN_THE_BARE_FILE", out), QXRES_OK);
    EXPECT_EQ(out, u"from the bare name");
    EXPECT_EQ(Ex(768, 1, u"IN_THE_FOLDER", out), QXRES_OK);
    EXPECT_EQ(out, u"Resource Error");
    EXPECT_EQ(Ex(1, 3, u"ONLY_IN_THE_BARE_FILE", out), QXRES_OK);
    EXPECT_EQ(out, u"Resource Error");
}

}  // namespace
