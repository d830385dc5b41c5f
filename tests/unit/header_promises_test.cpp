// Each promise of api/qxres.h's result lists, read one by one, in the
// header's order: a result and what the call leaves in the caller's buffer.
// (What each export gives when memory runs out is tests/exhaustion/'s.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "api/controller.h"
#include "platform/fault.h"
#include "unit/guarded_buffer.h"
#include "unit/support.h"

namespace {

constexpr char16_t kMark = u'#';

class HeaderPromises : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("QXResEng.ini",
                   "\xEF\xBB\xBF[STRINGTABLE]\r\nPRODUCT_NAME=Suite\r\nMAIN_TITLE=Main\r\n"
                   "BTN_OK=OK\r\nLONG=" +
                       std::string(40, 'x') + "\r\n");
        dir_.Write("QXResJpn.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nTITLE_ALONE=Alone\r\n");
        dir_.Write("QXResDeu.ini", "\xFE\xFF\x00K\x00=\x00v");  // begins with FE FF
        std::filesystem::create_directories(dir_.path() + qxtest::Sep() + "QXResRus.ini");
        folder_ = dir_.wpath();
        ASSERT_EQ(c_.SetResourceFolderPath(folder_.c_str(), 260), QXRES_OK);
    }
    void TearDown() override { qx::platform::DisarmAllFaults(); }
    void Load() {
        ASSERT_EQ(c_.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH), QXRES_OK);
    }
    static std::u16string Zeros(size_t n) { return std::u16string(n, u'\0'); }
    static std::u16string Marks(size_t n) { return std::u16string(n, kMark); }

    qxtest::TempDir dir_;
    std::u16string folder_;
    qx::ResourceController c_;
};

// SetResourceFolderPath.
TEST_F(HeaderPromises, SetResourceFolderPath) {
    // QXRES_OK: the folder is set (the next load reads from it).
    qxtest::TempDir other;
    other.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nONLY_OTHER=o\r\n");
    const std::u16string other_folder = other.wpath();
    EXPECT_EQ(c_.SetResourceFolderPath(other_folder.c_str(), 260), QXRES_OK);
    EXPECT_EQ(c_.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH), QXRES_OK);
    EXPECT_TRUE(c_.table().Contains(u"ONLY_OTHER"));
    // QXRES_NULL_ARGUMENT: path null, count 0, or the path with its terminator
    // does not fit count or 260 characters; the folder set before stays.
    const std::u16string too_long(260, u'd');
    const struct {
        const char16_t* path;
        uint32_t count;
    } refused[] = {{nullptr, 260},
                   {folder_.c_str(), 0},
                   {folder_.c_str(), static_cast<uint32_t>(folder_.size())},
                   {too_long.c_str(), 1000}};
    for (const auto& r : refused) {
        EXPECT_EQ(c_.SetResourceFolderPath(r.path, r.count), QXRES_NULL_ARGUMENT) << r.count;
        EXPECT_EQ(c_.resource_folder(), other_folder);
    }
}

// SetResourceInfo.
TEST_F(HeaderPromises, SetResourceInfo) {
    // QXRES_INVALID_CODE: the type or the language is not valid; nothing changes.
    EXPECT_EQ(c_.SetResourceInfo(3, QXRES_LANG_ENGLISH), QXRES_INVALID_CODE);
    EXPECT_EQ(c_.SetResourceInfo(QXRES_TYPE_2, 10), QXRES_INVALID_CODE);
    EXPECT_EQ(c_.current_resource_type(), QXRES_TYPE_LANGUAGE);
    EXPECT_EQ(c_.table().size(), 0u);
    // QXRES_NOT_LOADED: the file could not be opened (absent, not a file,
    // begins with FE FF, its path too long); the type is stored all the
    // same, the table unchanged.
    EXPECT_EQ(c_.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_FRENCH), QXRES_NOT_LOADED);
    EXPECT_EQ(c_.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_RUSSIAN), QXRES_NOT_LOADED);
    EXPECT_EQ(c_.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_GERMAN), QXRES_NOT_LOADED);
    EXPECT_EQ(c_.SetResourceInfo(QXRES_TYPE_768, QXRES_LANG_ENGLISH), QXRES_NOT_LOADED);
    EXPECT_EQ(c_.current_resource_type(), QXRES_TYPE_768);
    EXPECT_EQ(c_.table().size(), 0u);
    // QXRES_OK: the file was read; a second language adds only the keys the
    // first lacked.
    EXPECT_EQ(c_.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH), QXRES_OK);
    EXPECT_EQ(c_.table().size(), 4u);
    EXPECT_EQ(c_.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_JAPANESE), QXRES_OK);
    EXPECT_EQ(c_.table().size(), 5u);
}

// GetResource.
TEST_F(HeaderPromises, GetResource) {
    Load();
    {  // QXRES_OK: the string and its terminator; every character after it zero.
        qxtest::GuardedBuffer buf(8, kMark);
        EXPECT_EQ(c_.GetResource(u"BTN_OK", buf.data(), 8), QXRES_OK);
        EXPECT_EQ(buf.Contents(), u"OK\n" + Zeros(5));
        EXPECT_TRUE(buf.NothingPastCount());
    }
    {  // QXRES_NULL_ARGUMENT: key null; buffer null, tested after the two below.
        qxtest::GuardedBuffer buf(8, kMark);
        EXPECT_EQ(c_.GetResource(nullptr, buf.data(), 8), QXRES_NULL_ARGUMENT);
        EXPECT_EQ(buf.Contents(), Marks(8));
        EXPECT_EQ(c_.GetResource(u"BTN_OK", nullptr, 8), QXRES_NULL_ARGUMENT);
        EXPECT_EQ(c_.GetResource(u"NOPE", nullptr, 8), QXRES_KEY_NOT_FOUND);
        EXPECT_EQ(c_.GetResource(u"BTN_OK", nullptr, 2), QXRES_BUFFER_TOO_SMALL);
    }
    {  // QXRES_KEY_NOT_FOUND: key absent (buffer untouched).
        qxtest::GuardedBuffer buf(8, kMark);
        EXPECT_EQ(c_.GetResource(u"NOPE", buf.data(), 8), QXRES_KEY_NOT_FOUND);
        EXPECT_EQ(buf.Contents(), Marks(8));
    }
    {  // ... or a title key while PRODUCT_NAME is absent (buffer cleared).
        qx::ResourceController bare;
        ASSERT_EQ(bare.SetResourceFolderPath(folder_.c_str(), 260), QXRES_OK);
        ASSERT_EQ(bare.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_JAPANESE), QXRES_OK);
        qxtest::GuardedBuffer buf(8, kMark);
        EXPECT_EQ(bare.GetResource(u"TITLE_ALONE", buf.data(), 8), QXRES_KEY_NOT_FOUND);
        EXPECT_EQ(buf.Contents(), Zeros(8));
        EXPECT_TRUE(buf.NothingPastCount());
    }
    {  // QXRES_BUFFER_TOO_SMALL: count below the key's own value's length
       // (untouched); the text and terminator do not fit (cleared for count).
        qxtest::GuardedBuffer below(2, kMark), short_by_one(4, kMark);
        EXPECT_EQ(c_.GetResource(u"BTN_OK", below.data(), 2), QXRES_BUFFER_TOO_SMALL);
        EXPECT_EQ(below.Contents(), Marks(2));
        EXPECT_EQ(c_.GetResource(u"BTN_OK", short_by_one.data(), 4), QXRES_BUFFER_TOO_SMALL);
        EXPECT_EQ(short_by_one.Contents(), Zeros(4));
        qxtest::GuardedBuffer title(11, kMark);  // "Suite\nMain\n" needs 12
        EXPECT_EQ(c_.GetResource(u"MAIN_TITLE", title.data(), 11), QXRES_BUFFER_TOO_SMALL);
        EXPECT_EQ(title.Contents(), Zeros(11));
        EXPECT_TRUE(title.NothingPastCount());
    }
    {  // A plain value needs count >= length + 2: the last character of the
       // buffer is left zero on QXRES_OK, and cleared on QXRES_BUFFER_TOO_SMALL.
        qxtest::GuardedBuffer fits(5, kMark), one_less(4, kMark);  // "OK\n" is 3
        EXPECT_EQ(c_.GetResource(u"BTN_OK", fits.data(), 5), QXRES_OK);
        EXPECT_EQ(fits.Contents(), u"OK\n" + Zeros(2));
        EXPECT_EQ(c_.GetResource(u"BTN_OK", one_less.data(), 4), QXRES_BUFFER_TOO_SMALL);
        EXPECT_EQ(one_less.Contents()[3], u'\0');
    }
}

// GetResourceByKey and GetResourceByKeyEX.
TEST_F(HeaderPromises, GetResourceByKey) {
    Load();
    const char16_t* absent = u"NOT_A_KEY";
    // The string of key, the caller's own key pointer when absent (EX: null),
    // null for a null key.
    EXPECT_EQ(qx::WView(c_.GetResourceByKey(u"BTN_OK")), u"OK\n");
    EXPECT_EQ(c_.GetResourceByKey(absent), absent);
    EXPECT_EQ(c_.GetResourceByKeyEX(absent), nullptr);
    EXPECT_EQ(c_.GetResourceByKey(nullptr), nullptr);
    EXPECT_EQ(c_.GetResourceByKeyEX(nullptr), nullptr);
    // A title lives in the calling thread's title buffer, the same address
    // for the thread, its text replaced by its next title.
    const char16_t* title = c_.GetResourceByKey(u"MAIN_TITLE");
    EXPECT_EQ(title, c_.title_buffer());
    EXPECT_EQ(qx::WView(title), u"Suite\nMain\n");
    // A stored value lives until the library is unloaded: the same pointer,
    // the same text, after later loads.
    const char16_t* value = c_.GetResourceByKeyEX(u"BTN_OK");
    ASSERT_EQ(c_.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_JAPANESE), QXRES_OK);
    EXPECT_EQ(c_.GetResourceByKeyEX(u"BTN_OK"), value);
    EXPECT_EQ(qx::WView(value), u"OK\n");
}

// GetResourceEX, in the order the header tests them.
TEST_F(HeaderPromises, GetResourceEX) {
    auto ex = [&](int32_t type, int32_t lang, const char16_t* key, size_t count,
                  qxtest::GuardedBuffer& buf) {
        const int32_t r =
            c_.GetResourceEX(type, lang, key, buf.data(), static_cast<int32_t>(count));
        EXPECT_TRUE(buf.NothingPastCount());
        return r;
    };
    {  // QXRES_BUFFER_TOO_SMALL: the type is not valid (nothing written),
       // before the language and the pointers are looked at.
        qxtest::GuardedBuffer buf(8, kMark);
        EXPECT_EQ(ex(3, 99, nullptr, 8, buf), QXRES_BUFFER_TOO_SMALL);
        EXPECT_EQ(buf.Contents(), Marks(8));
    }
    {  // QXRES_INVALID_CODE: the language is not 0..9; QXRES_NULL_ARGUMENT:
       // key or buffer null.
        qxtest::GuardedBuffer buf(8, kMark);
        EXPECT_EQ(ex(QXRES_TYPE_LANGUAGE, -1, nullptr, 8, buf), QXRES_INVALID_CODE);
        EXPECT_EQ(ex(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, nullptr, 8, buf),
                  QXRES_NULL_ARGUMENT);
        EXPECT_EQ(c_.GetResourceEX(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, u"BTN_OK", nullptr, 8),
                  QXRES_NULL_ARGUMENT);
        EXPECT_EQ(buf.Contents(), Marks(8));
    }
    {  // QXRES_NOT_LOADED: the file exists but cannot be read (count cleared;
       // none for count <= 0).
        qxtest::GuardedBuffer buf(8, kMark), none(0, kMark);
        EXPECT_EQ(ex(QXRES_TYPE_LANGUAGE, QXRES_LANG_RUSSIAN, u"K", 8, buf), QXRES_NOT_LOADED);
        EXPECT_EQ(buf.Contents(), Zeros(8));
        EXPECT_EQ(c_.GetResourceEX(QXRES_TYPE_LANGUAGE, QXRES_LANG_RUSSIAN, u"K", none.data(), -3),
                  QXRES_NOT_LOADED);
        EXPECT_TRUE(none.NothingPastCount());
    }
    {  // ... or the key cannot be converted (buffer untouched).
        qxtest::GuardedBuffer buf(8, kMark);
        qx::platform::ArmFault(qx::platform::Fault::kConversion, 1);
        EXPECT_EQ(ex(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, u"BTN_OK", 8, buf), QXRES_NOT_LOADED);
        EXPECT_EQ(buf.Contents(), Marks(8));
    }
    {  // ... or a title key whose parts the table lacks, whatever count
       // (count cleared).
        qxtest::GuardedBuffer buf(40, kMark);
        EXPECT_EQ(ex(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, u"MAIN_TITLE", 40, buf),
                  QXRES_NOT_LOADED);
        EXPECT_EQ(buf.Contents(), Zeros(40));
    }
    {  // QXRES_BUFFER_TOO_SMALL: the text and its terminator do not fit
       // (count cleared; nothing written for a count of 0 or less).
        qxtest::GuardedBuffer buf(2, kMark), none(0, kMark);
        EXPECT_EQ(ex(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, u"BTN_OK", 2, buf),
                  QXRES_BUFFER_TOO_SMALL);
        EXPECT_EQ(buf.Contents(), Zeros(2));
        EXPECT_EQ(
            c_.GetResourceEX(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, u"BTN_OK", none.data(), 0),
            QXRES_BUFFER_TOO_SMALL);
        EXPECT_TRUE(none.NothingPastCount());
    }
    {  // QXRES_OK: the text zero-filled to count; "Resource Error" for a key
       // the file lacks. The value as the file holds it: no line break.
        qxtest::GuardedBuffer buf(6, kMark), error(16, kMark);
        EXPECT_EQ(ex(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, u"BTN_OK", 6, buf), QXRES_OK);
        EXPECT_EQ(buf.Contents(), u"OK" + Zeros(4));
        EXPECT_EQ(ex(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, u"NOPE", 16, error), QXRES_OK);
        EXPECT_EQ(error.Contents(), u"Resource Error" + Zeros(2));
    }
    {  // A title key is composed from the loaded table, whatever type and
       // language are named.
        Load();
        qxtest::GuardedBuffer buf(12, kMark);
        EXPECT_EQ(ex(QXRES_TYPE_2, QXRES_LANG_CZECH, u"MAIN_TITLE", 12, buf), QXRES_OK);
        EXPECT_EQ(buf.Contents(), u"Suite\nMain\n" + Zeros(1));
    }
}

// StrStrAllLang and WcscmpAllLang.
TEST_F(HeaderPromises, CrossLanguage) {
    const std::u16string text = u"press [OK] now";
    const std::u16string k257(257, u'K');
    // The address inside text of the first occurrence; null when none does,
    // for a null text or key, or an unusable key (over 256 characters).
    EXPECT_EQ(c_.AllLanguageSearch(text.c_str(), u"BTN_OK", 1), text.c_str() + 7);
    EXPECT_EQ(c_.AllLanguageSearch(u"nothing here", u"BTN_OK", 1), nullptr);
    EXPECT_EQ(c_.AllLanguageSearch(nullptr, u"BTN_OK", 1), nullptr);
    EXPECT_EQ(c_.AllLanguageSearch(text.c_str(), nullptr, 1), nullptr);
    EXPECT_EQ(c_.AllLanguageSearch(text.c_str(), k257.c_str(), 1), nullptr);
    // A language whose file lacks the key (empty value) never matches.
    EXPECT_EQ(c_.AllLanguageSearch(text.c_str(), u"NO_SUCH_KEY", 1), nullptr);
    // QXRES_MATCHED when text equals some language's value (an empty text the
    // empty value of a language that lacks the key); QXRES_OK when none does;
    // QXRES_NULL_ARGUMENT for a null text or key or an unusable key.
    EXPECT_EQ(c_.AllLanguageComparison(u"OK", u"BTN_OK", 1), QXRES_MATCHED);
    EXPECT_EQ(c_.AllLanguageComparison(u"ok", u"BTN_OK", 1), QXRES_OK);
    EXPECT_EQ(c_.AllLanguageComparison(u"", u"BTN_OK", 1), QXRES_MATCHED);
    EXPECT_EQ(c_.AllLanguageComparison(nullptr, u"BTN_OK", 1), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(c_.AllLanguageComparison(u"OK", nullptr, 1), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(c_.AllLanguageComparison(u"OK", k257.c_str(), 1), QXRES_NULL_ARGUMENT);
    // A language whose file cannot be read is tested as empty and not kept.
    const qx::AllLanguageCache::Values* kept = c_.cache().Find(u"BTN_OK");
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->Has(QXRES_LANG_RUSSIAN));
    EXPECT_TRUE(kept->Has(QXRES_LANG_FRENCH));  // absent: kept as the empty value
    // The kept values serve the plain and the EX forms alike, whatever type.
    std::filesystem::remove(dir_.path() + qxtest::Sep() + "QXResEng.ini");
    EXPECT_EQ(c_.AllLanguageComparison(u"OK", u"BTN_OK", QXRES_TYPE_4096), QXRES_MATCHED);
    EXPECT_EQ(c_.AllLanguageSearch(text.c_str(), u"BTN_OK", QXRES_TYPE_2), text.c_str() + 7);
}

}  // namespace
