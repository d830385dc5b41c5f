/*
 * Gives tests scratch folders on disk, conversions between UTF-8 and UTF-16, and the bytes of
 * fixture files. A folder's path is held in narrow form and turned into UTF-16 on request, through
 * the same converter that tests call directly. File contents pass through binary streams, so line
 * ends and byte order marks stay as given. Failures to set up a folder, write a file or open a
 * fixture throw.
 */
#include "unit/support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qxtest {

namespace {
// Windows paths are already wide UTF-16 units and are copied one for one; elsewhere the narrow
// path is decoded as UTF-8.
std::u16string FromPath(const fs::path& p) {
#ifdef _WIN32
    const std::wstring w = p.wstring();
    return std::u16string(w.begin(), w.end());
#else
    return U16(p.string());
#endif
}
}  // namespace

TempDir::TempDir() {
    std::random_device rd;
    const fs::path base = fs::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        fs::path p = base / ("qxres-test-" + std::to_string(rd()));
        // False means the folder already exists, so another number is drawn and no existing folder
        // is taken over; other errors throw.
        if (fs::create_directory(p)) {
            path_ = p.string();
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    // With an error code, a failed removal leaves files behind instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::u16string TempDir::wpath() const {
    return FromPath(fs::path(path_));
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = fs::path(path_) / name;
    // Lets a name carry folders of its own, such as "a/d/rel.ini".
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
    return p.string();
}

std::u16string TempDir::WPath(const std::string& name) const {
    return FromPath(fs::path(path_) / name);
}

const char* Sep() {
#ifdef _WIN32
    return "\\";
#else
    return "/";
#endif
}

std::u16string U16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned cp;
        size_t len;
        if (c < 0x80)
            cp = c, len = 1;
        else if ((c >> 5) == 6)
            cp = c & 0x1F, len = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0F, len = 3;
        else
            cp = c & 0x07, len = 4;
        // The size check keeps a sequence cut off at the string's end from reading past it. C3 A9
        // gives 3, then 3 << 6 | 0x29 = 0xE9.
        for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here: the top ten bits, 0x3D, give D83D and the low ten,
            // 0x200, give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string U8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size()) {
            // Undoes the split in U16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step then skips the second unit.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800)
            out += static_cast<char>(0xC0 | (cp >> 6)),
                out += static_cast<char>(0x80 | (cp & 0x3F));
        else if (cp < 0x10000)
            out += static_cast<char>(0xE0 | (cp >> 12)),
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (cp & 0x3F));
        else
            out += static_cast<char>(0xF0 | (cp >> 18)),
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string Utf16Le(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        // Shifts and masks fix the order whatever the host's own; a leading U+FEFF comes out as FF
        // FE, and none is added.
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

std::string FixturePath(const std::string& relative) {
    // The environment variable, when set, wins over the root compiled in.
    const char* root = std::getenv("QXRES_FIXTURES");
    return std::string(root ? root : QXRES_DEFAULT_FIXTURES) + "/" + relative;
}

std::string ReadFixture(const std::string& relative) {
    std::ifstream in(FixturePath(relative), std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + relative);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace qxtest
