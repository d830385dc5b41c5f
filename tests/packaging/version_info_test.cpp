// The version resources of the DLL and of the command-line tool, read back
// the way an installer reads them, against the project's version.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// Each row of a table of built files runs through the same two tests. The fixture first loads the
// file's whole version block into memory, and the tests then query that copy: one compares the
// binary fixed part, the other takes the language and code page from the translation entry and
// uses them to find the string block. Expected versions come from the build's QXRES_VERSION
// macros.
struct VersionedFile {
    const char* name;
    const wchar_t* path;
    const wchar_t* file_name;
    DWORD file_type;
};

// The tool's row exists only when the build defines QXRES_TOOL_PATH; otherwise the DLL alone is
// tested.
const VersionedFile kFiles[] = {
    {"Dll", QXRES_DLL_PATH, L"qxres.dll", VFT_DLL},
#ifdef QXRES_TOOL_PATH
    {"Tool", QXRES_TOOL_PATH, QXRES_TOOL_FILE_NAME, VFT_APP},
#endif
};

class VersionResource : public testing::TestWithParam<VersionedFile> {
protected:
    // A failed ASSERT here also keeps the test body from running, so no test queries an empty
    // buffer.
    void SetUp() override {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(GetParam().path, &ignored);
        ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(GetParam().path, 0, size, data_.data()));
    }

    // The value of `name` in the string block of `block` ("040904b0"), or
    // "<absent>".
    std::wstring StringValue(const std::wstring& block, const wchar_t* name) {
        const std::wstring query = L"\\StringFileInfo\\" + block + L"\\" + name;
        void* value = nullptr;
        UINT units = 0;
        if (!VerQueryValueW(data_.data(), query.c_str(), &value, &units) || value == nullptr)
            return L"<absent>";
        const wchar_t* text = static_cast<const wchar_t*>(value);
        // For strings, units counts characters including the terminator; wcsnlen drops it and
        // never reads past the value.
        return std::wstring(text, wcsnlen(text, units));
    }

    // VerQueryValueW returns pointers into this buffer, so it must stay unchanged while they are
    // in use.
    std::vector<unsigned char> data_;
};

TEST_P(VersionResource, FixedPartHoldsTheProjectVersion) {
    void* value = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", &value, &size));
    ASSERT_GE(size, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first: version 1.2.3 gives ms 0x00010002 and ls 0x00030000, that
    // is 1.2.3.0.
    const DWORD ms = MAKELONG(QXRES_VERSION_MINOR, QXRES_VERSION_MAJOR);
    const DWORD ls = MAKELONG(0, QXRES_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, ls);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, ls);
    EXPECT_EQ(fixed->dwFileType, GetParam().file_type);
    // Only flag bits that the mask marks as valid count.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "a debug or pre-release build";
}

TEST_P(VersionResource, StringsInTheLanguageTheTranslationNames) {
    struct Translation {
        WORD language;
        WORD code_page;
    };
    void* value = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &size));
    ASSERT_GE(size, sizeof(Translation));
    const auto* translation = static_cast<const Translation*>(value);
    EXPECT_EQ(translation->language, 0x0409) << "U.S. English";
    EXPECT_EQ(translation->code_page, 1200) << "Unicode";

    wchar_t block[9];
    // Four hex digits each plus the terminator fill the nine units: 0x0409 and 1200 (0x04b0) give
    // "040904b0".
    swprintf(block, 9, L"%04x%04x", translation->language, translation->code_page);
    EXPECT_EQ(StringValue(block, L"FileVersion"), QXRES_VERSION);
    EXPECT_EQ(StringValue(block, L"ProductVersion"), QXRES_VERSION);
    EXPECT_EQ(StringValue(block, L"ProductName"), L"qxres");
    EXPECT_EQ(StringValue(block, L"OriginalFilename"), GetParam().file_name);
    const std::wstring description = StringValue(block, L"FileDescription");
    // A missing string comes back as "<absent>", which the emptiness check alone would accept.
    EXPECT_NE(description, L"<absent>");
    EXPECT_FALSE(description.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, VersionResource, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<VersionedFile>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
