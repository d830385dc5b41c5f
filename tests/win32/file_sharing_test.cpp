// A resource file that another program holds open: a writer may be part-way
// through it, so it is refused; a reader is no obstacle.
#include <windows.h>

#include <gtest/gtest.h>

#include "api/controller.h"
#include "api/qxres.h"
#include "loader/resource_file_loader.h"
#include "profile/profile_service.h"
#include "unit/support.h"

namespace {

struct HolderCase {
    const char* what;
    DWORD access;
    DWORD share;
    bool loads;
};

TEST(FilesSharing, FileHeldOpenForWritingIsNotLoaded) {
    const HolderCase cases[] = {
        {"writer sharing read and write", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"reader-writer sharing read and write", GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"reader sharing read only", GENERIC_READ, FILE_SHARE_READ, true},
        {"reader sharing read and write", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    };
    qxtest::TempDir dir;
    dir.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nBTN_OK=OK\r\nBTN_CANCEL=Cancel\r\n");
    const std::u16string path = dir.WPath("QXResEng.ini");
    const std::u16string folder = dir.wpath();

    for (const HolderCase& c : cases) {
        HANDLE holder =
            CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), c.access, c.share, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << c.what;

        qx::StringTable table;
        const int32_t loaded = qx::ResourceFileLoader(table, path.c_str());
        qx::ResourceController controller;
        ASSERT_EQ(controller.SetResourceFolderPath(folder.c_str(), 260), 0);
        const int32_t selected =
            controller.SetResourceInfo(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH);
        CloseHandle(holder);

        if (c.loads) {
            EXPECT_EQ(loaded, 0) << c.what;
            EXPECT_EQ(table.size(), 2u) << c.what;
            EXPECT_EQ(selected, QXRES_OK) << c.what;
            EXPECT_TRUE(controller.table().Contains(u"BTN_OK")) << c.what;
        } else {
            EXPECT_EQ(loaded, qx::kLoadCannotOpen) << c.what;
            EXPECT_EQ(table.size(), 0u) << c.what;
            EXPECT_EQ(selected, QXRES_NOT_LOADED) << c.what;
            EXPECT_EQ(controller.table().size(), 0u) << c.what;
        }

        // Once the other handle is closed the same file loads: the refusal
        // came from the holder, not from the file.
        qx::StringTable after;
        EXPECT_EQ(qx::ResourceFileLoader(after, path.c_str()), 0) << c.what;
        EXPECT_EQ(after.size(), 2u) << c.what;
    }
}

struct DirectHolderCase {
    const char* what;
    DWORD access;
    DWORD share;
    DWORD flags;
    bool reads;  // the system's profile service reads it too
};

// The direct read opens as the system's profile service does, sharing read,
// write and delete: a file another program writes is read. A holder that
// excludes readers makes the file unreadable for a while, which is no value
// and is not kept.
TEST(FilesSharing, DirectReadsShareAsTheSystemServiceDoes) {
    const DirectHolderCase cases[] = {
        {"writer sharing read", GENERIC_WRITE, FILE_SHARE_READ, 0, true},
        {"reader-writer sharing read and write", GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, 0, true},
        {"delete-on-close handle", GENERIC_READ | GENERIC_WRITE | DELETE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_FLAG_DELETE_ON_CLOSE, true},
        {"writer excluding readers", GENERIC_WRITE, 0, 0, false},
    };
    qxtest::TempDir dir;
    const std::u16string path = dir.WPath("QXResEng.ini");
    const std::string narrow = dir.path() + "\\QXResEng.ini";
    for (const DirectHolderCase& c : cases) {
        dir.Write("QXResEng.ini", "\xEF\xBB\xBF[STRINGTABLE]\r\nBTN_OK=OK\r\n");
        qx::ResourceController controller;
        ASSERT_EQ(controller.SetResourceFolderPath(dir.wpath().c_str(), 260), 0);
        HANDLE holder =
            CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), c.access, c.share, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | c.flags, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << c.what;

        char system[16] = {};
        GetPrivateProfileStringA("STRINGTABLE", "BTN_OK", "none", system, sizeof system,
                                 narrow.c_str());
        char16_t buf[16];
        for (char16_t& u : buf) u = u'#';
        const int32_t direct = controller.GetResourceEX(1, 3, u"BTN_OK", buf, 16);
        const int32_t compared = controller.AllLanguageComparison(u"OK", u"BTN_OK", 1);
        CloseHandle(holder);

        if (c.reads) {
            EXPECT_STREQ(system, "OK") << c.what;
            EXPECT_EQ(direct, QXRES_OK) << c.what;
            EXPECT_EQ(std::u16string(buf), u"OK") << c.what;
            EXPECT_EQ(compared, QXRES_MATCHED) << c.what;
        } else {
            EXPECT_EQ(direct, QXRES_NOT_LOADED) << c.what;
            EXPECT_EQ(std::u16string(buf, 16), std::u16string(16, u'\0')) << c.what;
            EXPECT_EQ(compared, QXRES_OK) << c.what;
            // Readable again once the holder is gone: nothing was kept.
            EXPECT_EQ(controller.AllLanguageComparison(u"OK", u"BTN_OK", 1), QXRES_MATCHED)
                << c.what;
            EXPECT_EQ(controller.GetResourceEX(1, 3, u"BTN_OK", buf, 16), QXRES_OK) << c.what;
        }
    }
}

// Write times a signed count of nanoseconds since 1970 cannot hold: no
// overflow, and a file dated in the future is never kept, while one from
// before 1970 is kept once old enough.
TEST(FilesDates, FarFutureWriteTimeIsNeverKept) {
    struct DateCase {
        const char* what;
        int64_t unix_sec;
        bool future;
    };
    const DateCase cases[] = {
        {"year 2300", 10'413'792'000, true},
        {"year 1900", -2'208'988'800, false},
    };
    qxtest::TempDir dir;
    for (const DateCase& d : cases) {
        dir.Write("d.ini", "[STRINGTABLE]\r\nA=one\r\n");
        const std::u16string path = dir.WPath("d.ini");
        HANDLE h =
            CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_WRITE_ATTRIBUTES,
                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << d.what;
        // FILETIME counts 100 ns from 1601.
        const uint64_t ticks = static_cast<uint64_t>(d.unix_sec + 11'644'473'600LL) * 10'000'000;
        FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft)) << d.what;
        CloseHandle(h);
        Sleep(40);  // the change time is now: let a short tick pass
        qx::ProfileService s;
        s.set_granularity_ns(20'000'000);
        char out[8];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.GetString(path.c_str(), "STRINGTABLE", "A", "", out, sizeof out), 3u);
            EXPECT_STREQ(out, "one") << d.what;
        }
        EXPECT_EQ(s.stats().cache_hits, d.future ? 0u : 2u) << d.what;
    }
}

}  // namespace
