// A resource file that another program holds open: a writer may be part-way
// through it, so it is refused; a reader is no obstacle.
#include <windows.h>

#include <gtest/gtest.h>

#include "api/controller.h"
#include "api/qxres.h"
#include "loader/resource_file_loader.h"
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
            EXPECT_NE(controller.Table.Find(u"BTN_OK"), nullptr) << c.what;
        } else {
            EXPECT_EQ(loaded, qx::kLoadCannotOpen) << c.what;
            EXPECT_EQ(table.size(), 0u) << c.what;
            EXPECT_EQ(selected, QXRES_NOT_LOADED) << c.what;
            EXPECT_EQ(controller.Table.size(), 0u) << c.what;
        }

        // Once the other handle is closed the same file loads: the refusal
        // came from the holder, not from the file.
        qx::StringTable after;
        EXPECT_EQ(qx::ResourceFileLoader(after, path.c_str()), 0) << c.what;
        EXPECT_EQ(after.size(), 2u) << c.what;
    }
}

}  // namespace
