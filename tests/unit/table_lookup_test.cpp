// GetResource, GetResourceByKey(EX) and the composed titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "api/controller.h"
#include "lookup/title.h"
#include "unit/guard_page.h"
#include "unit/guarded_buffer.h"
#include "unit/support.h"
#include "util/scan.h"

namespace {

// A controller loaded from entries given as text lines.
std::unique_ptr<qx::ResourceController> Loaded(const std::u16string& lines) {
    qxtest::TempDir dir;
    auto c = std::make_unique<qx::ResourceController>();
    const std::u16string folder = dir.wpath();
    dir.Write("QXResEng.ini", qxtest::Utf16Le(u"\xFEFF" + lines));
    EXPECT_EQ(c->SetResourceFolderPath(folder.c_str(), 260), QXRES_OK);
    EXPECT_EQ(c->SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH), QXRES_OK);
    return c;
}

constexpr char16_t kFill = u'#';

struct CopyCase {
    const char* what;
    const char16_t* key;
    uint32_t count;
    int32_t result;
    std::u16string text;  // expected content; "#" where the buffer was untouched
};

TEST(GetResource, CopiesByTheBufferRules) {
    auto c = Loaded(u"PRODUCT_NAME=Suite\nMAIN_TITLE=Main\nBTN_OK=OK\nLAST=");
    // BTN_OK is n = 3 units (O, K, LF); the title Suite LF Main LF is 11 units.
    const CopyCase cases[] = {
        {"fits with two spare", u"BTN_OK", 5, QXRES_OK, std::u16string(u"OK\n\0\0", 5)},
        {"n + 1 clears", u"BTN_OK", 4, QXRES_BUFFER_TOO_SMALL, std::u16string(4, u'\0')},
        {"n clears", u"BTN_OK", 3, QXRES_BUFFER_TOO_SMALL, std::u16string(3, u'\0')},
        {"below n untouched", u"BTN_OK", 2, QXRES_BUFFER_TOO_SMALL, u"##"},
        {"empty value, count 0", u"LAST", 0, QXRES_BUFFER_TOO_SMALL, u""},
        {"empty value, count 1", u"LAST", 1, QXRES_BUFFER_TOO_SMALL, std::u16string(1, u'\0')},
        {"empty value, count 2", u"LAST", 2, QXRES_OK, std::u16string(2, u'\0')},
        {"absent key untouched", u"NOPE", 8, QXRES_KEY_NOT_FOUND, u"########"},
        {"title fits", u"MAIN_TITLE", 12, QXRES_OK, std::u16string(u"Suite\nMain\n\0", 12)},
        {"title over the key's value, clears", u"MAIN_TITLE", 11, QXRES_BUFFER_TOO_SMALL,
         std::u16string(11, u'\0')},
        {"title, count 5 clears", u"MAIN_TITLE", 5, QXRES_BUFFER_TOO_SMALL,
         std::u16string(5, u'\0')},
        {"title, below the key's value untouched", u"MAIN_TITLE", 4, QXRES_BUFFER_TOO_SMALL,
         u"####"},
        {"PRODUCT_NAME itself is plain", u"PRODUCT_NAME", 8, QXRES_OK,
         std::u16string(u"Suite\n\0\0", 8)},
    };
    for (const CopyCase& k : cases) {
        qxtest::GuardedBuffer buf(k.count, kFill);
        EXPECT_EQ(c->GetResource(k.key, buf.data(), k.count), k.result) << k.what;
        EXPECT_EQ(buf.Contents(), k.text) << k.what;
        EXPECT_TRUE(buf.NothingPastCount()) << k.what;
    }
}

// A caller may hand a key that lies in the buffer itself: the buffer is
// cleared before the key is looked at again, so a title key there reads as
// cleared and its plain value is copied.
TEST(GetResource, KeyInsideTheBufferIsReadAfterTheClear) {
    auto c = Loaded(u"PRODUCT_NAME=Suite\nMAIN_TITLE=Main\n");
    std::u16string buf = std::u16string(u"MAIN_TITLE") + u'\0';
    buf.resize(16, kFill);
    EXPECT_EQ(c->GetResource(buf.data(), buf.data(), 16), QXRES_OK);
    EXPECT_EQ(buf, std::u16string(u"Main\n").append(11, u'\0'));
}

TEST(GetResource, NullArgumentsAndTheirOrder) {
    auto c = Loaded(u"BTN_OK=OK\n");
    char16_t buf[8];
    EXPECT_EQ(c->GetResource(nullptr, buf, 8), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(c->GetResource(u"BTN_OK", nullptr, 8), QXRES_NULL_ARGUMENT);
    EXPECT_EQ(c->GetResource(u"NOPE", nullptr, 8), QXRES_KEY_NOT_FOUND);       // absent first
    EXPECT_EQ(c->GetResource(u"BTN_OK", nullptr, 1), QXRES_BUFFER_TOO_SMALL);  // then the length
}

TEST(GetResource, TitleWithoutProductNameGives16000AfterClearing) {
    auto c = Loaded(u"MAIN_TITLE=Main\n");
    std::u16string buf(8, kFill);
    EXPECT_EQ(c->GetResource(u"MAIN_TITLE", buf.data(), 8), QXRES_KEY_NOT_FOUND);
    EXPECT_EQ(buf, std::u16string(8, u'\0'));
    EXPECT_EQ(qx::WView(c->GetResourceByKey(u"MAIN_TITLE")), u"Main\n");
    EXPECT_EQ(qx::WView(c->GetResourceByKeyEX(u"MAIN_TITLE")), u"Main\n");
}

TEST(GetResource, TitleLongerThanTheTitleBuffer) {
    const std::u16string v600(600, u'v');
    auto c = Loaded(u"PRODUCT_NAME=" + v600 + u"\nBIG_TITLE=" + v600 + u"\n");
    std::u16string buf(1300, kFill);
    EXPECT_EQ(c->GetResource(u"BIG_TITLE", buf.data(), 1300), QXRES_BUFFER_TOO_SMALL);
    EXPECT_EQ(buf, std::u16string(1300, u'\0'));
    EXPECT_EQ(c->title_buffer()[0], 0);
    // The pointer lookups hand out the title buffer, then empty.
    const char16_t* p = c->GetResourceByKey(u"BIG_TITLE");
    EXPECT_EQ(p, c->title_buffer());
    EXPECT_EQ(*p, 0);
}

TEST(GetResourceByKey, PointerRules) {
    auto c = Loaded(
        u"PRODUCT_NAME=Suite\nMAIN_TITLE=Main\nSUBTITLE=Sub\nTITLEBAR=Bar\nTitle_Low=low\n"
        u"BTN_OK=OK\n");
    const char16_t* key = u"NOT_THERE";
    EXPECT_EQ(c->GetResourceByKey(key), key);  // the caller's own pointer
    EXPECT_EQ(c->GetResourceByKeyEX(key), nullptr);
    EXPECT_EQ(c->GetResourceByKey(nullptr), nullptr);
    EXPECT_EQ(c->GetResourceByKeyEX(nullptr), nullptr);

    const char16_t* ok = c->GetResourceByKey(u"BTN_OK");
    EXPECT_EQ(qx::WView(ok), u"OK\n");
    EXPECT_EQ(c->GetResourceByKeyEX(u"BTN_OK"), ok);  // the stored value, stable

    // "TITLE" anywhere, upper case only.
    const char16_t* t1 = c->GetResourceByKey(u"SUBTITLE");
    EXPECT_EQ(qx::WView(t1), u"Suite\nSub\n");
    const char16_t* t2 = c->GetResourceByKeyEX(u"TITLEBAR");
    EXPECT_EQ(t1, t2);  // this thread's one title buffer, showing its last title
    EXPECT_EQ(qx::WView(t1), u"Suite\nBar\n");
    EXPECT_EQ(qx::WView(c->GetResourceByKey(u"Title_Low")), u"low\n");
}

TEST(GetResourceByKey, EmptyTableGivesKeysBackAndNulls) {
    qx::ResourceController c;
    std::u16string buf(4, kFill);
    EXPECT_EQ(c.GetResource(u"ANY", buf.data(), 4), QXRES_KEY_NOT_FOUND);
    EXPECT_EQ(c.GetResourceByKey(u"ANY")[0], u'A');
    EXPECT_EQ(c.GetResourceByKeyEX(u"ANY"), nullptr);
}

}  // namespace

// Keys are measured eight units at a time from aligned blocks: every length
// at every place in a block ends at the string's own NUL, not at a zero
// before it, and a string ending flush against an unreadable page is read
// without a fault.
TEST(WideLength, EveryLengthAtEveryPlaceAndAgainstAGuardPage) {
    alignas(16) char16_t block[96];
    for (size_t place = 0; place < 16; ++place) {
        for (size_t len = 0; len <= 40; ++len) {
            std::fill(std::begin(block), std::end(block), u'x');
            std::fill(block, block + place, u'\0');  // zeros before the string
            std::fill(block + place, block + place + len, u'a');
            block[place + len] = u'\0';
            EXPECT_EQ(qx::WLen(block + place), len) << "place " << place << " len " << len;
        }
    }
    for (size_t len = 0; len <= 40; ++len) {
        const qxtest::GuardedUnits guarded(std::u16string(len, u'k') + u'\0');
        EXPECT_EQ(qx::WLen(guarded.data()), len);
        // Bounded: the limit, or the NUL when it comes first, and never a
        // unit past the limit even without a NUL before the unreadable page.
        const qxtest::GuardedUnits bare(std::u16string(len + 1, u'k'));
        for (size_t limit = 0; limit <= len + 1; ++limit) {
            EXPECT_EQ(qx::WLenWithin(guarded.data(), limit), std::min(len, limit));
            EXPECT_EQ(qx::WLenWithin(bare.data(), limit), limit);
        }
        block[0] = u'a';
        block[1] = u'\0';
        EXPECT_EQ(qx::WLenWithin(block, len), std::min<size_t>(1, len));
    }
}

// The copy, comparison and clear of GetResource's path, eight units at a
// time: every length at every place in a block, exactly the units asked for
// (nothing read past a string ending against an unreadable page, nothing
// written past the count), and a difference found at every position.
TEST(UnitBlocks, CopyCompareAndClearEveryLengthAtEveryPlace) {
    for (size_t len = 0; len <= 40; ++len) {
        std::u16string text;
        for (size_t i = 0; i < len; ++i) text += static_cast<char16_t>(u'a' + i % 26 + (i & 0x100));
        const qxtest::GuardedUnits src(text.empty() ? std::u16string(1, u'z') : text);
        const char16_t* from = text.empty() ? src.data() + 1 : src.data();
        for (size_t place = 0; place < 8; ++place) {
            qxtest::GuardedBuffer out(place + len, kFill);
            qx::CopyUnits(out.data() + place, from, len);
            EXPECT_EQ(out.Contents(), std::u16string(place, kFill) + text)
                << len << " at " << place;
            EXPECT_TRUE(out.NothingPastCount()) << len << " at " << place;
            EXPECT_TRUE(qx::EqualUnits(out.data() + place, from, len)) << len;
            for (size_t d = 0; d < len; ++d) {
                std::u16string other = text;
                other[d] = static_cast<char16_t>(other[d] ^ 0x0100);  // the high byte only
                EXPECT_FALSE(qx::EqualUnits(other.data(), from, len)) << len << " differs at " << d;
            }
            qx::ClearBytes(out.data() + place, len * sizeof(char16_t));
            EXPECT_EQ(out.Contents(), std::u16string(place, kFill) + std::u16string(len, u'\0'));
            EXPECT_TRUE(out.NothingPastCount()) << len << " at " << place;
        }
    }
}

TEST(TitleKey, TheMarkAnywhereUpperCaseOnly) {
    struct Case {
        const char16_t* key;
        bool title;
    };
    const Case cases[] = {
        {u"TITLE", true},    {u"MAIN_TITLE", true},
        {u"TITLEBAR", true}, {u"A_LONG_KEY_NAME_WITH_TITLE_IN_IT", true},
        {u"TTITLE", true},                                    // a false start just before the mark
        {u"TITTITLE", true}, {u"KEY_ENDING_IN_TITL", false},  // the mark cut at the key's end
        {u"TITL", false},    {u"Title", false},
        {u"TITlE", false},   {u"", false},
        {u"T", false},       {u"NO_MARK_HERE_AT_ALL_IN_A_KEY_OF_SOME_LENGTH", false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(qx::IsTitleKey(k.key), k.title)
            << std::string(k.key, k.key + std::char_traits<char16_t>::length(k.key));
        // The same against an unreadable page: nothing past the NUL is read.
        const qxtest::GuardedUnits guarded(std::u16string(k.key) + u'\0');
        EXPECT_EQ(qx::IsTitleKey(guarded.data()), k.title);
    }
}
