// The default resource folder from the real registry (HKLM, 32-bit view),
// its fallback under the Windows directory, and the path builder.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "api/controller.h"
#include "api/default_folder.h"
#include "api/qxres.h"
#include "platform/registry.h"
#include "platform/test_roots.h"
#include "unit/support.h"

namespace {

// Drives the folder lookup against the live registry: a test writes the value into one view of
// HKLM, or leaves it out, then asks for the default folder and compares it with the stored text or
// with a path built from a Windows directory call. The returned number shows which source won,
// since a stored folder comes back with the whole capacity and a fallback with its own length plus
// one. The registry tests share one real key, so they need write access to HKLM and must not run
// side by side. The path builder tests at the end set their folder directly.
constexpr wchar_t kParentPath[] = L"SOFTWARE\\TALVERN";
constexpr wchar_t kKeyPath[] = L"SOFTWARE\\TALVERN\\QXDirectory";
constexpr wchar_t kValueName[] = L"QXPLVPath";
// In UTF-16 units with the terminator included, so the longest folder that fits has 259
// characters.
constexpr uint32_t kCapacity = 260;

std::u16string Str(const wchar_t* s, size_t n) {
    return std::u16string(reinterpret_cast<const char16_t*>(s), n);
}
// The units as raw bytes, two for each, with no terminator: a caller that wants one stored adds
// two zero bytes itself.
std::string Wide(const std::u16string& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

struct Resolved {
    uint32_t result;
    std::u16string folder;
};

// The buffer starts zeroed, so a call that writes nothing reads back as an empty folder.
Resolved Resolve() {
    char16_t buf[kCapacity] = {};
    const uint32_t r = qx::DefaultFolderResolver(buf, kCapacity);
    return {r, buf};
}

// The directory call is a parameter, so one helper builds the expected path for each of the three
// directories compared here. On success these calls return the length without the terminator:
// "C:\windows" gives 10, and the 12 units added make 22.
std::u16string WithSubfolder(UINT(WINAPI* directory)(LPWSTR, UINT)) {
    wchar_t dir[MAX_PATH];
    const UINT n = directory(dir, MAX_PATH);
    EXPECT_GT(n, 0u);
    return Str(dir, n) + u"\\Talvern\\PLV";
}

// An open that fails for any reason counts as no key, not just a missing one.
bool KeyExists(REGSAM view, const wchar_t* path) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Each test starts and ends with no QXDirectory key in either view; the
// parent is removed only when the test created it.
class FolderRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before Clean, which reads these flags, and before a test writes: creating the
        // key also creates a missing parent.
        for (REGSAM view : kViews) had_parent_[Index(view)] = KeyExists(view, kParentPath);
        Clean();
    }
    void TearDown() override { Clean(); }

    // Stores the bytes exactly as given, so a case can leave out the terminator or mismatch type
    // and content. A failed ASSERT here leaves only this helper; the calling test goes on.
    void Write(REGSAM view, DWORD type, const std::string& bytes) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0, KEY_SET_VALUE | view,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const LONG r =
            RegSetValueExW(key, kValueName, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size()));
        // Closed before the result is checked, because a failing ASSERT returns at once and would
        // leak the handle.
        RegCloseKey(key);
        ASSERT_EQ(r, ERROR_SUCCESS);
    }
    void WriteString(REGSAM view, const std::u16string& s) {
        Write(view, REG_SZ, Wide(s) + std::string(2, '\0'));
    }
    // What a reader of `view` finds in the value, or "" when it finds none.
    std::u16string ReadBack(REGSAM view) {
        HKEY key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_QUERY_VALUE | view, &key) !=
            ERROR_SUCCESS)
            return u"";
        wchar_t buf[512] = {};
        // One unit less than the buffer, so the text stays terminated even when the stored value
        // has no terminator.
        DWORD size = sizeof buf - sizeof(wchar_t);
        const LONG r = RegQueryValueExW(key, kValueName, nullptr, nullptr,
                                        reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(key);
        return r == ERROR_SUCCESS ? reinterpret_cast<const char16_t*>(buf) : u"";
    }

    static constexpr REGSAM kViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

private:
    static int Index(REGSAM view) { return view == KEY_WOW64_32KEY ? 0 : 1; }
    void Clean() {
        for (REGSAM view : kViews) {
            // Child before parent, since this call does not delete a key that still has subkeys.
            // Results are ignored because the key is often not there.
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, view, 0);
            if (!had_parent_[Index(view)])
                RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kParentPath, view, 0);
        }
    }
    bool had_parent_[2] = {};
};

// The result counts the terminator: a folder of 22 units must return 23.
void ExpectFallback(const char* what) {
    const std::u16string expected = WithSubfolder(&GetSystemWindowsDirectoryW);
    const Resolved got = Resolve();
    EXPECT_EQ(got.folder, expected) << what;
    EXPECT_EQ(got.result, expected.size() + 1) << what;
}

// The result is the capacity whatever the length: "C:\res\" has 7 units and still returns 260.
void ExpectStored(const char* what, const std::u16string& expected) {
    const Resolved got = Resolve();
    EXPECT_EQ(got.folder, expected) << what;
    EXPECT_EQ(got.result, kCapacity) << what;
}

// Exactly `units` long, prefix included: Folder(259) is "C:\" and 256 letters. Below 3 the prefix
// itself would be cut.
std::u16string Folder(size_t units) {
    std::u16string s = u"C:\\";
    s.resize(units, u'a');
    return s;
}

TEST_F(FolderRegistry, NoKeyGivesTheInstalledFolder) {
    ExpectFallback("no key");
}

TEST_F(FolderRegistry, KeyWithoutTheValueGivesTheInstalledFolder) {
    // Writing the value and then deleting it is what leaves a key that exists but is empty.
    Write(KEY_WOW64_32KEY, REG_SZ, Wide(u"elsewhere") + std::string(2, '\0'));
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, kValueName), ERROR_SUCCESS);
    RegCloseKey(key);
    ExpectFallback("key without the value");
}

struct ValueCase {
    const char* what;
    DWORD type;
    std::string bytes;
    bool found;
    std::u16string expected;  // when found
};

TEST_F(FolderRegistry, ValuesOfTheThirtyTwoBitView) {
    const std::string nul(2, '\0');
    // `total` is in bytes: "C:\big\" takes 14 and zeros fill the rest, so the text stays the same
    // while the size crosses the 2048-byte limit.
    auto padded = [&](const std::u16string& s, size_t total) {
        std::string b = Wide(s);
        b.resize(total, '\0');
        return b;
    };
    const ValueCase cases[] = {
        {"stored exactly, final backslash too", REG_SZ, Wide(u"C:\\res\\") + nul, true,
         u"C:\\res\\"},
        {"no expansion of an expandable string", REG_EXPAND_SZ, Wide(u"%SystemRoot%\\res") + nul,
         true, u"%SystemRoot%\\res"},
        {"259 characters still fit", REG_SZ, Wide(Folder(259)) + nul, true, Folder(259)},
        // Our choice: a folder the buffer cannot hold whole is no folder.
        {"260 characters count as absent", REG_SZ, Wide(Folder(260)) + nul, false, u""},
        {"an empty string counts as absent", REG_SZ, nul, false, u""},
        {"binary: wide characters up to a zero", REG_BINARY,
         Wide(u"C:\\bin\\") + nul + Wide(u"junk"), true, u"C:\\bin\\"},
        {"binary: first two bytes zero count as absent", REG_BINARY, nul + Wide(u"C:\\x"), false,
         u""},
        {"binary: 2048 bytes fit the read", REG_BINARY, padded(u"C:\\big\\", 2048), true,
         u"C:\\big\\"},
        // Our choice: the system reports more data and the buffer is cleared.
        {"binary: 2050 bytes count as absent", REG_BINARY, padded(u"C:\\big\\", 2050), false, u""},
        {"a string of 2200 bytes counts as absent", REG_SZ, Wide(Folder(1099)) + nul, false, u""},
    };
    // Each write replaces the value before it, so the cases need no cleaning between them.
    for (const ValueCase& c : cases) {
        Write(KEY_WOW64_32KEY, c.type, c.bytes);
        if (c.found)
            ExpectStored(c.what, c.expected);
        else
            ExpectFallback(c.what);
    }
}

// Wine writes nothing into the buffer when a value does not fit, so the case
// above cannot see the clearing: a buffer full of marks can.
TEST_F(FolderRegistry, ReaderClearsTheBufferForAValueThatDoesNotFit) {
    constexpr uint32_t kBytes = 2048;
    // Marks are laid afresh before each read, so a zero found afterwards was put there by the
    // reader.
    auto read = [](char16_t(&buf)[kBytes / 2]) {
        for (char16_t& c : buf) c = u'x';
        return qx::platform::RegistryValueReader(u"SOFTWARE\\TALVERN\\QXDirectory", u"QXPLVPath",
                                                 buf, kBytes);
    };
    char16_t buf[kBytes / 2];
    EXPECT_EQ(read(buf), 0) << "no key";

    std::string big = Wide(u"C:\\big\\");
    big.resize(kBytes + 2, '\0');
    Write(KEY_WOW64_32KEY, REG_BINARY, big);
    // The same 1 comes back for the value that does not fit and for the one that does; only the
    // buffer tells them apart.
    EXPECT_EQ(read(buf), 1);
    EXPECT_EQ(std::u16string(buf, kBytes / 2), std::u16string(kBytes / 2, u'\0'));

    big.resize(kBytes);
    Write(KEY_WOW64_32KEY, REG_BINARY, big);
    EXPECT_EQ(read(buf), 1);
    // Seven units of text and the zero after them, which comes from the padding and not from the
    // marks.
    EXPECT_EQ(std::u16string(buf, 8), std::u16string(u"C:\\big\\") + u'\0');
}

TEST_F(FolderRegistry, StoredFolderWithFinalBackslashGetsNoSecondOne) {
    WriteString(KEY_WOW64_32KEY, u"C:\\res\\");
    // No folder is set on this controller, so the path can only start with the one in the
    // registry.
    qx::ResourceController controller;
    char16_t path[kCapacity] = {};
    ASSERT_EQ(controller.ResourcePathBuilder(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, path), 0);
    EXPECT_EQ(std::u16string(path), u"C:\\res\\QXResEng.ini");
}

TEST_F(FolderRegistry, ValueOnlyInTheSixtyFourBitViewIsNotSeen) {
    WriteString(KEY_WOW64_64KEY, u"C:\\sixtyfour\\");
    // Proves the write reached the 64-bit view; otherwise a fallback below would show nothing.
    ASSERT_EQ(ReadBack(KEY_WOW64_64KEY), u"C:\\sixtyfour\\");
    // Only meaningful where the two views are distinct keys (they are in a
    // 64-bit Wine 8 prefix: the 32-bit view lives under Wow6432Node).
    if (ReadBack(KEY_WOW64_32KEY) == u"C:\\sixtyfour\\")
        GTEST_SKIP() << "this prefix shows one registry to both views: a value written "
                        "with KEY_WOW64_64KEY is read back with KEY_WOW64_32KEY";
    ExpectFallback("value only in the 64-bit view");
}

// Restores the real export name whatever the test's outcome.
struct ExportNameGuard {
    ~ExportNameGuard() { qx::platform::SetWindowsDirectoryExportForTesting(nullptr); }
};

TEST_F(FolderRegistry, MissingKernelExportFallsBackToGetWindowsDirectory) {
    // Declared before the first override, so a failed ASSERT that leaves the test early still
    // restores the name for later tests.
    ExportNameGuard guard;
    // Another export of the same shape first, to show the name is really the
    // one looked up: its directory differs from the Windows directory.
    qx::platform::SetWindowsDirectoryExportForTesting("GetSystemDirectoryW");
    const std::u16string system = WithSubfolder(&GetSystemDirectoryW);
    // If both directories were the same, the next check would pass whichever export was looked up.
    ASSERT_NE(system, WithSubfolder(&GetWindowsDirectoryW));
    EXPECT_EQ(Resolve().folder, system);

    qx::platform::SetWindowsDirectoryExportForTesting("NoSuchExport");
    const std::u16string windows = WithSubfolder(&GetWindowsDirectoryW);
    const Resolved got = Resolve();
    EXPECT_EQ(got.folder, windows);
    EXPECT_EQ(got.result, windows.size() + 1);
}

TEST(FolderPathBuilder, OneSeparatorBetweenFolderAndFileName) {
    // Both spellings must give the same path: the separator is added to the first and not doubled
    // in the second.
    for (const char16_t* folder : {u"C:\\res", u"C:\\res\\"}) {
        qx::ResourceController controller;
        ASSERT_EQ(controller.SetResourceFolderPath(folder, kCapacity), 0);
        char16_t path[kCapacity] = {};
        ASSERT_EQ(controller.ResourcePathBuilder(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, path), 0);
        EXPECT_EQ(std::u16string(path), u"C:\\res\\QXResEng.ini") << qxtest::U8(folder);
    }
}

// "\QXResEng.ini" is 13 units: a folder of 246 makes 259, the most a path holds.
TEST(FolderPathBuilder, PathLongerThan259GivesAnEmptyPath) {
    // 247 and 13 make 260, one too many. A folder of 259 is still accepted when set, and fails
    // only once the file name is added.
    const struct {
        size_t folder_units;
        bool fits;
    } cases[] = {{246, true}, {247, false}, {259, false}};
    for (const auto& c : cases) {
        const std::u16string folder = Folder(c.folder_units);
        qx::ResourceController controller;
        ASSERT_EQ(controller.SetResourceFolderPath(folder.c_str(), kCapacity), 0);
        char16_t path[kCapacity] = {};
        // The builder returns 0 for a path that is too long as well, so the empty path is the only
        // sign.
        ASSERT_EQ(controller.ResourcePathBuilder(QXRES_TYPE_LANGUAGE, QXRES_LANG_ENGLISH, path), 0);
        const std::u16string expected = c.fits ? folder + u"\\QXResEng.ini" : u"";
        EXPECT_EQ(std::u16string(path), expected) << c.folder_units << " units of folder";
    }
}

}  // namespace
