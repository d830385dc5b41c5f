// Helpers shared by the tests: temporary folders, files of exact bytes, and
// UTF-16 strings.
#pragma once
#include <string>

namespace qxtest {

// A fresh empty folder, removed with everything in it when destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::u16string wpath() const;  // as the library takes it
    // Writes `bytes` to path()/name and gives its full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::u16string WPath(const std::string& name) const;  // path()/name in UTF-16

private:
    std::string path_;
};

// The platform's separator as a narrow string.
const char* Sep();

std::u16string U16(const std::string& utf8);
std::string U8(const std::u16string& s);
std::string Utf16Le(const std::u16string& s);  // bytes of s, little-endian

// Bytes of a committed fixture file under tests/fixtures.
std::string ReadFixture(const std::string& relative);
std::string FixturePath(const std::string& relative);

}  // namespace qxtest
