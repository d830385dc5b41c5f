// Bad input for every exported function, one table per function: null
// pointers in every position, counts of 0, 1, exact, one short and huge (huge
// only where the function fails before it touches the buffer), negative
// counts, types and languages out of range, keys of 0, 255, 256, 257 and
// 100,000 characters, and resource files that are folders, unreadable, empty,
// binary, refused, or one 50 MB line. Each row states the documented result
// and what becomes of the caller's buffer; guard units after each buffer
// catch a write past its count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "api/qxres.h"
#include "unit/guarded_buffer.h"
#include "unit/support.h"

namespace {

namespace fs = std::filesystem;

const qxres_wchar* W(const std::u16string& s) {
    return reinterpret_cast<const qxres_wchar*>(s.c_str());
}
std::u16string S(const qxres_wchar* s) {
    return reinterpret_cast<const char16_t*>(s);
}

// ---- Keys -----------------------------------------------------------------
enum KeyId { kNoKey, kEmpty, kOk, kAbsent, kTitle, kLongTitle, kBare, k255, k256, k257, k100k };

const std::u16string& Key(KeyId id) {
    static const std::vector<std::u16string> keys = {u"",
                                                     u"",
                                                     u"OK",
                                                     u"NOPE",
                                                     u"WINDOW_TITLE",
                                                     u"LONG_TITLE",
                                                     u"BARE_TITLE",
                                                     std::u16string(255, u'K'),
                                                     std::u16string(256, u'K'),
                                                     std::u16string(257, u'K'),
                                                     std::u16string(100000, u'K')};
    return keys[id];
}
const qxres_wchar* KeyArg(KeyId id) {
    return id == kNoKey ? nullptr : W(Key(id));
}

// ---- The caller's buffer --------------------------------------------------
// Exactly `count` units the caller owns, filled with a marker, and guard
// units after them (qxtest::GuardedBuffer).
class Buffer {
public:
    static constexpr char16_t kMark = 0x2A2A;
    explicit Buffer(size_t count) : units_(count, kMark) {}
    qxres_wchar* data() { return reinterpret_cast<qxres_wchar*>(units_.data()); }
    ::testing::AssertionResult NothingPastCount() const { return units_.NothingPastCount(); }
    bool Untouched() const { return units_.Contents() == std::u16string(units_.count(), kMark); }
    bool Cleared() const { return units_.Contents() == std::u16string(units_.count(), u'\0'); }
    // The text, NUL-terminated, and zeros after it up to count.
    bool Holds(const std::u16string& text) const {
        std::u16string want = text;
        want.resize(units_.count(), u'\0');
        return text.size() < units_.count() && units_.Contents() == want;
    }

private:
    qxtest::GuardedBuffer units_;
};

enum After { kUntouched, kCleared, kText };

// Checks what the call left in `buf` (no buffer: nothing to check).
void CheckBuffer(const Buffer* buf, After after, const std::u16string& text) {
    if (!buf) return;
    EXPECT_TRUE(buf->NothingPastCount());
    switch (after) {
        case kUntouched:
            EXPECT_TRUE(buf->Untouched());
            break;
        case kCleared:
            EXPECT_TRUE(buf->Cleared());
            break;
        case kText:
            EXPECT_TRUE(buf->Holds(text)) << qxtest::U8(text);
            break;
    }
}

// ---- The folders ----------------------------------------------------------
// good: Korean and Japanese files. bad: one kind of bad file per language.
std::string GoodFile(const std::string& s) {
    std::string f = "\xEF\xBB\xBF[STRINGTABLE]\r\n";
    f += "PRODUCT_NAME=Qx " + s + "\r\n";
    f += "OK=OK " + s + "\r\n";
    f += "WINDOW_TITLE= - Main " + s + "\r\n";
    f += "LONG_TITLE=" + std::string(1020, 'T') + "\r\n";
    f += "EX_ONLY=ex " + s + "\r\n";
    for (int i = 0; i < 5; ++i) f += "EX_" + std::to_string(i) + "=ex " + s + "\r\n";
    for (size_t n : {size_t{255}, size_t{256}, size_t{257}})
        f += std::string(n, 'K') + "=v" + std::to_string(n) + "\r\n";
    return f;
}

constexpr size_t kBigLine = 50u * 1024 * 1024;

class BadInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new qxtest::TempDir;
        dir_->Write("good/QXResKor.ini", GoodFile("KOR"));
        dir_->Write("good/QXResJpn.ini", GoodFile("JPN"));
        fs::create_directories(fs::path(dir_->path()) / "bad" / "QXResKor.ini");  // a folder
        dir_->Write("bad/QXResJpn.ini", GoodFile("JPN"));  // made unreadable by its test
        dir_->Write("bad/QXResEng.ini", "");
        std::mt19937 random(7);
        std::string binary(4096, '\0');
        for (char& c : binary) c = static_cast<char>(random() & 0xFF);
        binary[0] = 'B';  // not FE FF: read as UTF-16LE
        dir_->Write("bad/QXResChn.ini", binary);
        // One line of 50 MB: the loader reads it in pieces of 2047 units,
        // the direct read keeps 1023 bytes of its value.
        {
            std::string big = "\xEF\xBB\xBF[STRINGTABLE]\nBIG=";
            big.resize(big.size() + kBigLine, 'x');
            dir_->Write("bad/QXResDeu.ini", big);
        }
        // The loader refuses FE FF; the direct reads take the bytes as they are.
        dir_->Write("bad/QXResRus.ini", "\xFE\xFF\r\n[STRINGTABLE]\r\nOK=OK RUS\r\n");
        dir_->Write("bad/QXResFra.ini", "\xEF\xBB\xBF");
        // Cze and Cht: no file.
        good_ = new std::u16string(dir_->WPath("good"));
        bad_ = new std::u16string(dir_->WPath("bad"));
        ASSERT_EQ(SetResourceFolderPath(W(*good_), 260), QXRES_OK);
        ASSERT_EQ(SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_KOREAN), QXRES_OK);
    }
    static void TearDownTestSuite() {
        SetResourceFolderPath(W(std::u16string()), 1);
        delete good_;
        delete bad_;
        delete dir_;
    }
    void SetUp() override { ASSERT_EQ(SetResourceFolderPath(W(*good_), 260), QXRES_OK); }

    // The folder set now is `good`: a direct read finds its Korean OK.
    static bool FolderIsGood() {
        qxres_wchar buf[16];
        return GetResourceEX(1, 1, W(u"OK"), buf, 16) == QXRES_OK && S(buf) == u"OK KOR";
    }

    static qxtest::TempDir* dir_;
    static std::u16string *good_, *bad_;
};
qxtest::TempDir* BadInput::dir_ = nullptr;
std::u16string* BadInput::good_ = nullptr;
std::u16string* BadInput::bad_ = nullptr;

// ---- SetResourceFolderPath --------------------------------------------------
TEST_F(BadInput, SetResourceFolderPath) {
    const std::u16string g = *good_;
    const std::u16string fits(259, u'p'), too_long(260, u'p'), huge(100000, u'p');
    struct Row {
        const char* name;
        const std::u16string* path;  // null: a null pointer
        uint32_t count;
        int32_t result;
    };
    const uint32_t len = static_cast<uint32_t>(g.size());
    const std::u16string empty;
    const Row rows[] = {
        {"null path", nullptr, 260, QXRES_NULL_ARGUMENT},
        {"null path, count 0", nullptr, 0, QXRES_NULL_ARGUMENT},
        {"null path, huge count", nullptr, 0xFFFFFFFFu, QXRES_NULL_ARGUMENT},
        {"count 0", &g, 0, QXRES_NULL_ARGUMENT},
        {"count 1 for a long path", &g, 1, QXRES_NULL_ARGUMENT},
        {"count = length: no room for the terminator", &g, len, QXRES_NULL_ARGUMENT},
        {"empty path, count 0", &empty, 0, QXRES_NULL_ARGUMENT},
        {"260 characters", &too_long, 261, QXRES_NULL_ARGUMENT},
        {"100,000 characters", &huge, 100001, QXRES_NULL_ARGUMENT},
        {"100,000 characters, huge count", &huge, 0xFFFFFFFFu, QXRES_NULL_ARGUMENT},
        {"259 characters, count 259", &fits, 259, QXRES_NULL_ARGUMENT},
        // Fits: the count only bounds the copy, the path ends at its NUL.
        {"count = length + 1", &g, len + 1, QXRES_OK},
        {"huge count", &g, 0xFFFFFFFFu, QXRES_OK},
        {"259 characters, count 260", &fits, 260, QXRES_OK},
        {"empty path, count 1: the default folder", &empty, 1, QXRES_OK},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(SetResourceFolderPath(W(g), 260), QXRES_OK);
        EXPECT_EQ(SetResourceFolderPath(r.path ? W(*r.path) : nullptr, r.count), r.result);
        // A refused path leaves the folder set before.
        if (r.result != QXRES_OK) {
            EXPECT_TRUE(FolderIsGood());
        }
    }
    // A folder of 259 characters is kept, but no file name fits after it.
    ASSERT_EQ(SetResourceFolderPath(W(fits), 260), QXRES_OK);
    EXPECT_EQ(SetResourceInfo(1, 1), QXRES_NOT_LOADED);
}

// ---- SetResourceInfo --------------------------------------------------------
TEST_F(BadInput, SetResourceInfoCodes) {
    struct Row {
        const char* name;
        int32_t type, language, result;
    };
    const Row rows[] = {
        {"type 0", 0, 1, QXRES_INVALID_CODE},
        {"type 3", 3, 1, QXRES_INVALID_CODE},
        {"type -1", -1, 1, QXRES_INVALID_CODE},
        {"type 4097", 4097, 1, QXRES_INVALID_CODE},
        {"type INT32_MIN", INT32_MIN, 1, QXRES_INVALID_CODE},
        {"type INT32_MAX", INT32_MAX, 1, QXRES_INVALID_CODE},
        {"language -1", 1, -1, QXRES_INVALID_CODE},
        {"language 10", 1, 10, QXRES_INVALID_CODE},
        {"language INT32_MIN", 1, INT32_MIN, QXRES_INVALID_CODE},
        {"language INT32_MAX", 1, INT32_MAX, QXRES_INVALID_CODE},
        {"both out of range", 5, 99, QXRES_INVALID_CODE},
        {"language 0 is Korean", 1, 0, QXRES_OK},
        {"Japanese", 1, 2, QXRES_OK},
        {"English: no file", 1, 3, QXRES_NOT_LOADED},
        {"language 9: no file", 1, 9, QXRES_NOT_LOADED},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(SetResourceInfo(r.type, r.language), r.result);
    }
    // Another type opens the bare name from the current directory.
    if (!fs::exists("QXResKor.ini")) {
        EXPECT_EQ(SetResourceInfo(2, 1), QXRES_NOT_LOADED);
    }
}

// Each language of `bad` holds one kind of bad file.
TEST_F(BadInput, SetResourceInfoBadFiles) {
    ASSERT_EQ(SetResourceFolderPath(W(*bad_), 260), QXRES_OK);
    struct Row {
        const char* name;
        int32_t language, result;
    };
    const Row rows[] = {
        {"a folder", QXRES_LANG_KOREAN, QXRES_NOT_LOADED},
        {"empty", QXRES_LANG_ENGLISH, QXRES_OK},
        {"binary", QXRES_LANG_CHINESE, QXRES_OK},
        {"one 50 MB line", QXRES_LANG_GERMAN, QXRES_OK},
        {"begins with FE FF", QXRES_LANG_RUSSIAN, QXRES_NOT_LOADED},
        {"only a BOM", QXRES_LANG_FRENCH, QXRES_OK},
        {"absent", QXRES_LANG_CZECH, QXRES_NOT_LOADED},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(SetResourceInfo(QXRES_TYPE_LANGUAGE, r.language), r.result);
    }
    // The long line's first read (2047 units) holds "BIG=" and the value.
    Buffer buf(4096);
    EXPECT_EQ(GetResource(W(u"BIG"), buf.data(), 4096), QXRES_OK);
    CheckBuffer(&buf, kText, std::u16string(2047 - 4, u'x'));
    // The direct read of it keeps 1023 bytes.
    Buffer ex(2048);
    EXPECT_EQ(GetResourceEX(1, QXRES_LANG_GERMAN, W(u"BIG"), ex.data(), 2048), QXRES_OK);
    CheckBuffer(&ex, kText, std::u16string(1023, u'x'));
}

// A file that cannot be read: permissions on POSIX, a writer holding it open
// on Windows.
TEST_F(BadInput, SetResourceInfoUnreadableFile) {
    const std::string path = dir_->path() + "/bad/QXResJpn.ini";
    ASSERT_EQ(SetResourceFolderPath(W(*bad_), 260), QXRES_OK);
#ifdef _WIN32
    // Held by a writer: the loader refuses it, the direct read reads it as
    // the system's profile service does.
    std::ofstream writer(path, std::ios::binary | std::ios::app);
    ASSERT_TRUE(writer.is_open());
    EXPECT_EQ(SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_JAPANESE), QXRES_NOT_LOADED);
    Buffer buf(32);
    EXPECT_EQ(GetResourceEX(1, QXRES_LANG_JAPANESE, W(u"OK"), buf.data(), 32), QXRES_OK);
    CheckBuffer(&buf, kText, u"OK JPN");
#else
    fs::permissions(path, fs::perms::none);
    const bool readable = std::ifstream(path).is_open();
    if (readable) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        GTEST_SKIP() << "permissions do not stop this user's reads (root): no unreadable file";
    }
    EXPECT_EQ(SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_JAPANESE), QXRES_NOT_LOADED);
    // A file that exists but cannot be read gives no value.
    Buffer buf(32);
    EXPECT_EQ(GetResourceEX(1, QXRES_LANG_JAPANESE, W(u"OK"), buf.data(), 32), QXRES_NOT_LOADED);
    CheckBuffer(&buf, kCleared, u"");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// ---- GetResource ------------------------------------------------------------
TEST_F(BadInput, GetResource) {
    const std::u16string ok = u"OK KOR\n";                  // 7 units
    const std::u16string title = u"Qx KOR\n - Main KOR\n";  // 19 units; own value 12
    struct Row {
        const char* name;
        KeyId key;
        bool buffer;  // false: a null buffer
        uint32_t count;
        int32_t result;
        After after;
        std::u16string text;
    };
    const Row rows[] = {
        {"null key", kNoKey, true, 16, QXRES_NULL_ARGUMENT, kUntouched, u""},
        {"null key, null buffer", kNoKey, false, 0, QXRES_NULL_ARGUMENT, kUntouched, u""},
        {"null buffer", kOk, false, 16, QXRES_NULL_ARGUMENT, kUntouched, u""},
        {"null buffer, huge count", kOk, false, 0xFFFFFFFFu, QXRES_NULL_ARGUMENT, kUntouched, u""},
        {"null buffer, count below the value", kOk, false, 0, QXRES_BUFFER_TOO_SMALL, kUntouched,
         u""},
        {"absent key, null buffer, huge count", kAbsent, false, 0xFFFFFFFFu, QXRES_KEY_NOT_FOUND,
         kUntouched, u""},
        {"absent key", kAbsent, true, 16, QXRES_KEY_NOT_FOUND, kUntouched, u""},
        {"empty key", kEmpty, true, 16, QXRES_KEY_NOT_FOUND, kUntouched, u""},
        {"count 0", kOk, true, 0, QXRES_BUFFER_TOO_SMALL, kUntouched, u""},
        {"count 1", kOk, true, 1, QXRES_BUFFER_TOO_SMALL, kUntouched, u""},
        {"count = length", kOk, true, 7, QXRES_BUFFER_TOO_SMALL, kCleared, u""},
        {"count = length + 1: the last unit is never written", kOk, true, 8, QXRES_BUFFER_TOO_SMALL,
         kCleared, u""},
        {"count = length + 2", kOk, true, 9, QXRES_OK, kText, ok},
        {"title, count below its own value", kTitle, true, 11, QXRES_BUFFER_TOO_SMALL, kUntouched,
         u""},
        {"title, count = own value", kTitle, true, 12, QXRES_BUFFER_TOO_SMALL, kCleared, u""},
        {"title, count = its length", kTitle, true, 19, QXRES_BUFFER_TOO_SMALL, kCleared, u""},
        {"title, count = length + 1", kTitle, true, 20, QXRES_OK, kText, title},
        {"title over 1023 units", kLongTitle, true, 2048, QXRES_BUFFER_TOO_SMALL, kCleared, u""},
        {"key of 255", k255, true, 8, QXRES_OK, kText, u"v255\n"},
        {"key of 256", k256, true, 8, QXRES_OK, kText, u"v256\n"},
        {"key of 257", k257, true, 8, QXRES_OK, kText, u"v257\n"},
        {"key of 100,000", k100k, true, 8, QXRES_KEY_NOT_FOUND, kUntouched, u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Buffer buf(r.buffer ? r.count : 0);
        EXPECT_EQ(GetResource(KeyArg(r.key), r.buffer ? buf.data() : nullptr, r.count), r.result);
        CheckBuffer(r.buffer ? &buf : nullptr, r.after, r.text);
    }
}

// ---- GetResourceByKey and GetResourceByKeyEX ---------------------------------
TEST_F(BadInput, GetResourceByKey) {
    enum Points { kNull, kCallersKey, kValue };
    struct Row {
        const char* name;
        KeyId key;
        Points plain, ex;
        std::u16string text;
    };
    const Row rows[] = {
        {"null key", kNoKey, kNull, kNull, u""},
        {"absent key", kAbsent, kCallersKey, kNull, u""},
        {"empty key", kEmpty, kCallersKey, kNull, u""},
        {"key of 100,000", k100k, kCallersKey, kNull, u""},
        {"key of 255", k255, kValue, kValue, u"v255\n"},
        {"key of 257", k257, kValue, kValue, u"v257\n"},
        {"value", kOk, kValue, kValue, u"OK KOR\n"},
        {"title", kTitle, kValue, kValue, u"Qx KOR\n - Main KOR\n"},
        {"title over 1023 units: the emptied title buffer", kLongTitle, kValue, kValue, u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const qxres_wchar* key = KeyArg(r.key);
        const qxres_wchar* got[2] = {GetResourceByKey(key), GetResourceByKeyEX(key)};
        const Points want[2] = {r.plain, r.ex};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i ? "EX" : "plain");
            if (want[i] == kNull) {
                EXPECT_EQ(got[i], nullptr);
            } else if (want[i] == kCallersKey) {
                EXPECT_EQ(got[i], key);
            } else {
                ASSERT_NE(got[i], nullptr);
                EXPECT_NE(got[i], key);
                EXPECT_EQ(S(got[i]), r.text);
            }
        }
    }
}

// ---- GetResourceEX ----------------------------------------------------------
TEST_F(BadInput, GetResourceEX) {
    struct Row {
        const char* name;
        int32_t type, language;
        KeyId key;
        bool buffer;
        int32_t count;
        int32_t result;
        After after;
        std::u16string text;
    };
    const int32_t big = INT32_MAX;
    const Row rows[] = {
        // Tested in this order: type, language, nulls, then the read.
        {"type 0, all else null", 0, 1, kNoKey, false, big, QXRES_BUFFER_TOO_SMALL, kUntouched,
         u""},
        {"type 3", 3, 1, kOk, true, 16, QXRES_BUFFER_TOO_SMALL, kUntouched, u""},
        {"type -1", -1, 1, kOk, true, 16, QXRES_BUFFER_TOO_SMALL, kUntouched, u""},
        {"type INT32_MIN", INT32_MIN, 1, kOk, true, 16, QXRES_BUFFER_TOO_SMALL, kUntouched, u""},
        {"type and language out of range", 4097, 10, kNoKey, false, big, QXRES_BUFFER_TOO_SMALL,
         kUntouched, u""},
        {"language 10, all else null", 1, 10, kNoKey, false, big, QXRES_INVALID_CODE, kUntouched,
         u""},
        {"language -1", 1, -1, kOk, true, 16, QXRES_INVALID_CODE, kUntouched, u""},
        {"language INT32_MAX", 1, INT32_MAX, kOk, true, 16, QXRES_INVALID_CODE, kUntouched, u""},
        {"null key", 1, 1, kNoKey, true, 16, QXRES_NULL_ARGUMENT, kUntouched, u""},
        {"null buffer, huge count", 1, 1, kOk, false, big, QXRES_NULL_ARGUMENT, kUntouched, u""},
        {"null key and buffer", 1, 1, kNoKey, false, 0, QXRES_NULL_ARGUMENT, kUntouched, u""},
        {"count 0", 1, 1, kOk, true, 0, QXRES_BUFFER_TOO_SMALL, kUntouched, u""},
        {"count -1", 1, 1, kOk, true, -1, QXRES_BUFFER_TOO_SMALL, kUntouched, u""},
        {"count INT32_MIN", 1, 1, kOk, true, INT32_MIN, QXRES_BUFFER_TOO_SMALL, kUntouched, u""},
        {"count 1", 1, 1, kOk, true, 1, QXRES_BUFFER_TOO_SMALL, kCleared, u""},
        {"count = length", 1, 1, kOk, true, 6, QXRES_BUFFER_TOO_SMALL, kCleared, u""},
        {"count = length + 1", 1, 1, kOk, true, 7, QXRES_OK, kText, u"OK KOR"},
        {"language 0 reads Korean", 1, 0, kOk, true, 7, QXRES_OK, kText, u"OK KOR"},
        {"absent key", 1, 2, kAbsent, true, 15, QXRES_OK, kText, u"Resource Error"},
        {"absent key, count = its length", 1, 2, kAbsent, true, 14, QXRES_BUFFER_TOO_SMALL,
         kCleared, u""},
        {"empty key", 1, 2, kEmpty, true, 15, QXRES_OK, kText, u"Resource Error"},
        {"no file", 1, 5, kOk, true, 15, QXRES_OK, kText, u"Resource Error"},
        {"another type: the bare name", 2, 2, kOk, true, 15, QXRES_OK, kText, u"Resource Error"},
        {"key of 255", 1, 2, k255, true, 8, QXRES_OK, kText, u"v255"},
        {"key of 256", 1, 2, k256, true, 8, QXRES_OK, kText, u"v256"},
        {"key of 257", 1, 2, k257, true, 8, QXRES_OK, kText, u"v257"},
        {"key of 100,000", 1, 2, k100k, true, 15, QXRES_OK, kText, u"Resource Error"},
        // Titles come from the loaded table whatever type and language.
        {"title", 4096, 9, kTitle, true, 20, QXRES_OK, kText, u"Qx KOR\n - Main KOR\n"},
        {"title, count = its length", 1, 3, kTitle, true, 19, QXRES_BUFFER_TOO_SMALL, kCleared,
         u""},
        {"title the table lacks", 1, 2, kBare, true, 16, QXRES_NOT_LOADED, kCleared, u""},
        {"title over 1023 units", 1, 2, kLongTitle, true, 2048, QXRES_BUFFER_TOO_SMALL, kCleared,
         u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Buffer buf(r.buffer && r.count > 0 ? static_cast<size_t>(r.count) : 0);
        EXPECT_EQ(GetResourceEX(r.type, r.language, KeyArg(r.key), r.buffer ? buf.data() : nullptr,
                                r.count),
                  r.result);
        CheckBuffer(r.buffer ? &buf : nullptr, r.after, r.text);
    }
}

// Direct reads of the bad files: each readable file gives some text; a
// folder in a file's place exists but cannot be read, which is no value.
TEST_F(BadInput, GetResourceEXBadFiles) {
    ASSERT_EQ(SetResourceFolderPath(W(*bad_), 260), QXRES_OK);
    struct Row {
        const char* name;
        int32_t language;
        int32_t result;
        After after;
        std::u16string text;
    };
    const Row rows[] = {
        {"a folder", QXRES_LANG_KOREAN, QXRES_NOT_LOADED, kCleared, u""},
        {"empty", QXRES_LANG_ENGLISH, QXRES_OK, kText, u"Resource Error"},
        {"binary", QXRES_LANG_CHINESE, QXRES_OK, kText, u"Resource Error"},
        {"begins with FE FF: the bytes are read as they are", QXRES_LANG_RUSSIAN, QXRES_OK, kText,
         u"OK RUS"},
        {"only a BOM", QXRES_LANG_FRENCH, QXRES_OK, kText, u"Resource Error"},
        {"absent", QXRES_LANG_CZECH, QXRES_OK, kText, u"Resource Error"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Buffer buf(64);
        EXPECT_EQ(GetResourceEX(1, r.language, W(u"OK"), buf.data(), 64), r.result);
        CheckBuffer(&buf, r.after, r.text);
    }
}

// ---- StrStrAllLang(EX) and WcscmpAllLang(EX) --------------------------------
TEST_F(BadInput, CrossLanguage) {
    const std::u16string v255 = u"[v255]", v256 = u"[v256]", v257 = u"[v257]";
    const std::u16string none;
    struct Row {
        const char* name;
        const std::u16string* text;  // null: a null pointer
        KeyId key;
        int32_t type;      // 0: the plain forms
        long found_at;     // StrStr: offset into text, -1 for null
        int32_t compared;  // Wcscmp
    };
    const std::u16string empty_text, plain = u"x";
    const Row rows[] = {
        {"null text", nullptr, kOk, 0, -1, QXRES_NULL_ARGUMENT},
        {"null key", &plain, kNoKey, 0, -1, QXRES_NULL_ARGUMENT},
        {"both null", nullptr, kNoKey, 1, -1, QXRES_NULL_ARGUMENT},
        {"key of 257: unusable", &v257, k257, 0, -1, QXRES_NULL_ARGUMENT},
        {"key of 100,000: unusable", &plain, k100k, 0, -1, QXRES_NULL_ARGUMENT},
        {"key of 256", &v256, k256, 0, 1, QXRES_OK},
        {"key of 255", &v255, k255, 1, 1, QXRES_OK},
        // Every language lacks the key: the empty values match no text, and
        // equal only the empty text.
        {"absent key, empty text", &empty_text, kAbsent, 0, -1, QXRES_MATCHED},
        {"empty key", &plain, kEmpty, 0, -1, QXRES_OK},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const qxres_wchar* text = r.text ? W(*r.text) : nullptr;
        const qxres_wchar* key = KeyArg(r.key);
        const qxres_wchar* hit =
            r.type ? StrStrAllLangEX(text, key, r.type) : StrStrAllLang(text, key);
        if (r.found_at < 0) {
            EXPECT_EQ(hit, nullptr);
        } else {
            EXPECT_EQ(hit, text + r.found_at);
        }
        const int32_t cmp = r.type ? WcscmpAllLangEX(text, key, r.type) : WcscmpAllLang(text, key);
        EXPECT_EQ(cmp, r.compared);
    }
    // The EX forms read the files of the type they are given, valid or not:
    // type 1 finds the language files' value, any other type the bare name.
    // Each key is asked for once: what a language gave is kept for the key.
    const std::u16string ex = u"see ex JPN";
    const int32_t odd_types[] = {0, -1, 3, INT32_MIN, INT32_MAX};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(odd_types[i]);
        const std::u16string key = u"EX_" + qxtest::U16(std::to_string(i));
        EXPECT_EQ(StrStrAllLangEX(W(ex), W(key), odd_types[i]), nullptr);
        EXPECT_EQ(WcscmpAllLangEX(W(u""), W(key), odd_types[i]), QXRES_MATCHED);
    }
    EXPECT_EQ(StrStrAllLangEX(W(ex), W(u"EX_ONLY"), 1), W(ex) + 4);
    EXPECT_EQ(WcscmpAllLangEX(W(u"ex KOR"), W(u"EX_ONLY"), 1), QXRES_MATCHED);
}

// The cross-language functions over the bad files: no file is an error.
TEST_F(BadInput, CrossLanguageBadFiles) {
    ASSERT_EQ(SetResourceFolderPath(W(*bad_), 260), QXRES_OK);
    EXPECT_EQ(WcscmpAllLang(W(u"OK RUS"), W(u"BAD_FILES_OK")), QXRES_OK);
    EXPECT_EQ(StrStrAllLang(W(u"OK RUS"), W(u"BAD_FILES_OK")), nullptr);
    // Russian's FE FF file is read as bytes: its OK is found.
    EXPECT_EQ(WcscmpAllLang(W(u"OK RUS"), W(u"OK")), QXRES_MATCHED);
    const std::u16string big(1023, u'x');
    EXPECT_EQ(WcscmpAllLang(W(big), W(u"BIG")), QXRES_MATCHED);
}

}  // namespace
