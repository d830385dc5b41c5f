// Through the exported C functions of the shared library. Each group runs in
// a process of its own, so that "first call" means the first call.
#include <gtest/gtest.h>

#include <cstring>

#include "api/qxres.h"
#include "unit/support.h"

namespace {

// Only the pointer's type changes, not its address, so the tests can check which pointer a
// function returned.
const qxres_wchar* W(const char16_t* s) {
    return reinterpret_cast<const qxres_wchar*>(s);
}
// Copies up to the terminator, so the pointer must not be null.
std::u16string S(const qxres_wchar* s) {
    return reinterpret_cast<const char16_t*>(s);
}

// The first call builds an empty controller, whatever its arguments.
TEST(FreshProcess, FirstCallWithNullKeyBuildsAnEmptyState) {
    // Has to stay the first library call of this test, because it checks that even a null key sets
    // up the controller.
    EXPECT_EQ(GetResourceByKey(nullptr), nullptr);
    const qxres_wchar* key = W(u"ANY_KEY");
    // An unknown key comes back as the caller's own pointer, while the EX form on the next line
    // gives null.
    EXPECT_EQ(GetResourceByKey(key), key);
    EXPECT_EQ(GetResourceByKeyEX(key), nullptr);
    qxres_wchar buf[8];
    EXPECT_EQ(GetResource(key, buf, 8), QXRES_KEY_NOT_FOUND);
    EXPECT_EQ(GetResourceEX(1, 3, W(u"MAIN_TITLE"), buf, 8), QXRES_NOT_LOADED);
    EXPECT_EQ(SetResourceInfo(5, 1), QXRES_INVALID_CODE);
}

TEST(Exports, LoadLookUpReadDirectlyAndMatch) {
    qxtest::TempDir dir;
    dir.Write(
        "QXResEng.ini",
        "\xEF\xBB\xBF[STRINGTABLE]\r\nPRODUCT_NAME=Suite\r\nMAIN_TITLE=Main\r\nBTN_OK=OK\r\n");
    dir.Write("QXResKor.ini",
              "\xEF\xBB\xBF[STRINGTABLE]\r\nPRODUCT_NAME=스위트\r\nBTN_OK=확인\r\n");
    const std::u16string folder = dir.wpath();
    // The folder is set before the language, since SetResourceInfo loads English from it. The
    // count of 260 is an upper limit, not the length of the path.
    ASSERT_EQ(SetResourceFolderPath(W(folder.c_str()), 260), QXRES_OK);
    ASSERT_EQ(SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH), QXRES_OK);

    qxres_wchar buf[64];
    ASSERT_EQ(GetResource(W(u"BTN_OK"), buf, 64), QXRES_OK);
    // Values from the loaded table end in a line feed.
    EXPECT_EQ(S(buf), u"OK\n");
    // The title is the product name followed by the key's own value, each with its line feed:
    // "Suite\n" and "Main\n".
    EXPECT_EQ(S(GetResourceByKey(W(u"MAIN_TITLE"))), u"Suite\nMain\n");
    EXPECT_EQ(GetResourceEX(1, QXRES_LANG_KOREAN, W(u"BTN_OK"), buf, 64), QXRES_OK);
    // A direct read of the Korean file gives the value without the line feed, though English is
    // the loaded language.
    EXPECT_EQ(S(buf), qxtest::U16("확인"));
    // A key missing from a direct read still returns QXRES_OK; only the text in the buffer tells.
    EXPECT_EQ(GetResourceEX(1, QXRES_LANG_KOREAN, W(u"NOPE"), buf, 64), QXRES_OK);
    EXPECT_EQ(S(buf), u"Resource Error");

    const std::u16string text = qxtest::U16("[확인]");
    // The Korean value is found behind the bracket, at offset 1, while English is loaded.
    EXPECT_EQ(StrStrAllLang(W(text.c_str()), W(u"BTN_OK")), W(text.c_str()) + 1);
    EXPECT_EQ(StrStrAllLangEX(W(u"OK?"), W(u"BTN_OK"), 1), W(u"OK?"));
    EXPECT_EQ(WcscmpAllLang(W(u"OK"), W(u"BTN_OK")), QXRES_MATCHED);
    // The comparison is case-sensitive, and QXRES_OK here means that no language matched.
    EXPECT_EQ(WcscmpAllLangEX(W(u"ok"), W(u"BTN_OK"), 1), QXRES_OK);
    EXPECT_EQ(WcscmpAllLang(nullptr, W(u"BTN_OK")), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(SetResourceFolderPath(nullptr, 10), QXRES_NULL_ARGUMENT);
}

}  // namespace
