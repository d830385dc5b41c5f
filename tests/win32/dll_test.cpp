// The built DLL as a host loads it: its export table, what it and the qxres
// program import, and UTF-8 values read through its exported functions.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "api/qxres.h"
#include "unit/support.h"

namespace {

// CMake names the DLL by its path on the build machine. Under Wine that is a
// Unix path, which opens only through the DOS name Wine gives it.
std::wstring DosPath(const std::string& raw) {
    std::wstring path(raw.begin(), raw.end());
    if (raw.empty() || raw[0] != '/') return path;
    using DosNameFn = WCHAR*(CDECL*)(const char*);
    const auto dos = reinterpret_cast<DosNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!dos) return path;
    WCHAR* name = dos(raw.c_str());
    if (!name) return path;
    path = name;
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

class Library {
public:
    Library() : Library(QXRES_DLL_PATH, 0) {}
    // DONT_RESOLVE_DLL_REFERENCES maps a program too, without loading its imports.
    Library(const std::string& path, DWORD flags)
        : module_(LoadLibraryExW(DosPath(path).c_str(), nullptr, flags)), error_(GetLastError()) {}
    ~Library() {
        if (module_) FreeLibrary(module_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    HMODULE get() const { return module_; }
    DWORD error() const { return error_; }
    const BYTE* base() const { return reinterpret_cast<const BYTE*>(module_); }
    const IMAGE_DATA_DIRECTORY& Directory(int entry) const {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base());
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base() + dos->e_lfanew);
        return nt->OptionalHeader.DataDirectory[entry];
    }
    template <class T>
    T Proc(const char* name_or_ordinal) const {
        return reinterpret_cast<T>(
            reinterpret_cast<void*>(GetProcAddress(module_, name_or_ordinal)));
    }

private:
    HMODULE module_;
    DWORD error_;
};

// Ordinal N is the Nth name in alphabetical order.
const char* const kExportNames[] = {
    "GetResource",           "GetResourceByKey", "GetResourceByKeyEX", "GetResourceEX",
    "SetResourceFolderPath", "SetResourceInfo",  "StrStrAllLang",      "StrStrAllLangEX",
    "WcscmpAllLang",         "WcscmpAllLangEX",
};
constexpr DWORD kExportCount = sizeof kExportNames / sizeof kExportNames[0];

// A load that succeeds also shows that DllMain answered TRUE.
TEST(DllExports, OrdinalsFollowTheNamesInAlphabeticalOrder) {
    Library lib;
    ASSERT_NE(lib.get(), nullptr) << "LoadLibraryW failed, error " << lib.error();
    for (DWORD i = 0; i < kExportCount; ++i) {
        const FARPROC by_name = GetProcAddress(lib.get(), kExportNames[i]);
        const FARPROC by_ordinal = GetProcAddress(lib.get(), MAKEINTRESOURCEA(i + 1));
        EXPECT_NE(by_name, nullptr) << kExportNames[i];
        EXPECT_EQ(by_ordinal, by_name) << "ordinal " << i + 1 << " is not " << kExportNames[i];
    }
    EXPECT_EQ(GetProcAddress(lib.get(), MAKEINTRESOURCEA(kExportCount + 1)), nullptr);

    // Nothing else leaks out: the export table holds exactly these names.
    const IMAGE_DATA_DIRECTORY& dir = lib.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(lib.base() + dir.VirtualAddress);
    EXPECT_EQ(exports->Base, 1u);
    EXPECT_EQ(exports->NumberOfFunctions, kExportCount);
    ASSERT_EQ(exports->NumberOfNames, kExportCount);
    const auto* names = reinterpret_cast<const DWORD*>(lib.base() + exports->AddressOfNames);
    for (DWORD i = 0; i < kExportCount; ++i)
        EXPECT_STREQ(reinterpret_cast<const char*>(lib.base() + names[i]), kExportNames[i]);
}

// The DLL and the qxres program must load on a machine without the
// compiler's runtime DLLs: every import is a library of the system folder,
// none a mingw runtime (nor, for the program, the qxres DLL).
void ExpectOnlySystemImports(const Library& lib) {
    ASSERT_NE(lib.get(), nullptr) << "LoadLibraryExW failed, error " << lib.error();
    wchar_t system_dir[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system_dir, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, static_cast<UINT>(MAX_PATH));

    const IMAGE_DATA_DIRECTORY& dir = lib.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    int seen = 0;
    for (auto* d =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(lib.base() + dir.VirtualAddress);
         d->Name; ++d, ++seen) {
        std::string name = reinterpret_cast<const char*>(lib.base() + d->Name);
        std::string lower;
        for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(lower.rfind("lib", 0), 0u) << name << " looks like a compiler runtime";
        const std::wstring file =
            std::wstring(system_dir, n) + L"\\" + std::wstring(name.begin(), name.end());
        EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES)
            << name << " is not in the system folder";
    }
    EXPECT_GT(seen, 0);
    EXPECT_EQ(lib.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress, 0u)
        << "delay-loaded imports escape the check above";
}

TEST(DllExports, ImportsOnlySystemLibraries) {
    ExpectOnlySystemImports(Library());
}

#ifdef QXRES_TOOL_PATH
TEST(DllExports, TheProgramImportsOnlySystemLibraries) {
    ExpectOnlySystemImports(Library(QXRES_TOOL_PATH, DONT_RESOLVE_DLL_REFERENCES));
}
#endif

// The DLL must load on Windows 7: a static import of a function a later
// version added (such as GetSystemTimePreciseAsFileTime) would stop it.
TEST(DllExports, ImportsNothingNewerThanWindows7) {
    Library lib;
    ASSERT_NE(lib.get(), nullptr) << "LoadLibraryW failed, error " << lib.error();
    const char* const kNewer[] = {"GetSystemTimePreciseAsFileTime", "GetFileInformationByName",
                                  "GetTempPath2W", "GetTempPath2A"};
    const IMAGE_DATA_DIRECTORY& dir = lib.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    int names = 0;
    for (auto* d =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(lib.base() + dir.VirtualAddress);
         d->Name; ++d) {
        const DWORD lookup = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
        for (auto* t = reinterpret_cast<const IMAGE_THUNK_DATA64*>(lib.base() + lookup);
             t->u1.AddressOfData; ++t) {
            if (IMAGE_SNAP_BY_ORDINAL64(t->u1.Ordinal)) continue;
            const auto* by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(lib.base() + t->u1.AddressOfData);
            const std::string name = reinterpret_cast<const char*>(by_name->Name);
            ++names;
            for (const char* newer : kNewer) EXPECT_NE(name, newer) << "imported statically";
        }
    }
    EXPECT_GT(names, 10);  // the walk saw the real table
}

// Values are UTF-8 in the file and must reach the host unchanged: no code
// page stands between them, with or without a byte order mark.
TEST(DllUtf8, KoreanAndJapaneseValuesArriveAsTheFileHoldsThem) {
    Library lib;
    ASSERT_NE(lib.get(), nullptr) << "LoadLibraryW failed, error " << lib.error();
    const auto set_folder = lib.Proc<decltype(&::SetResourceFolderPath)>("SetResourceFolderPath");
    const auto get_ex = lib.Proc<decltype(&::GetResourceEX)>("GetResourceEX");
    ASSERT_NE(set_folder, nullptr);
    ASSERT_NE(get_ex, nullptr);

    struct Case {
        const char* what;
        int32_t language;
        const char* file;
        const char* prefix;  // bytes before the section
        const char* value;
    };
    const Case cases[] = {
        {"Korean with a byte order mark", QXRES_LANG_KOREAN, "QXResKor.ini", "\xEF\xBB\xBF",
         "파일 열기 — 확인(&O)"},
        {"Japanese without one", QXRES_LANG_JAPANESE, "QXResJpn.ini", "",
         "ファイルを開く～①「保存」"},
        {"characters outside the BMP", QXRES_LANG_CHINESE, "QXResChn.ini", "\xEF\xBB\xBF",
         "𠀋𡈽 ok"},
    };
    qxtest::TempDir dir;
    for (const Case& c : cases)
        dir.Write(c.file, std::string(c.prefix) + "[STRINGTABLE]\r\nGREETING=" + c.value + "\r\n");
    const std::u16string folder = dir.wpath();
    ASSERT_EQ(set_folder(reinterpret_cast<const qxres_wchar*>(folder.c_str()), 260), QXRES_OK);

    for (const Case& c : cases) {
        qxres_wchar buf[64];
        ASSERT_EQ(get_ex(QXRES_TYPE_LANGUAGE, c.language, L"GREETING", buf, 64), QXRES_OK)
            << c.what;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), qxtest::U16(c.value))
            << c.what;
    }
}

}  // namespace
