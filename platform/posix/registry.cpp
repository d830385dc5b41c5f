// The machine-wide setting on POSIX: a read-only file that stands in for the
// registry key (README, "Default folder"). HKLM\SOFTWARE\<vendor>\<key> is
// the file <etc root>/<vendor>/<key>.conf holding "name=value" lines.
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/fault.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "platform/test_roots.h"
#include "util/wide.h"

#ifndef QXRES_POSIX_ETC_ROOT
#define QXRES_POSIX_ETC_ROOT "/etc/opt"
#endif
#ifndef QXRES_POSIX_WINDOWS_DIR
#define QXRES_POSIX_WINDOWS_DIR "/opt"
#endif

namespace qx::platform {

namespace {
const char* g_etc_root = QXRES_POSIX_ETC_ROOT;
}
const char* g_posix_windows_dir = QXRES_POSIX_WINDOWS_DIR;

void SetPosixRootsForTesting(const char* etc_root, const char* windows_dir) {
    g_etc_root = etc_root ? etc_root : QXRES_POSIX_ETC_ROOT;
    g_posix_windows_dir = windows_dir ? windows_dir : QXRES_POSIX_WINDOWS_DIR;
}

namespace {

// Value names compare like registry names: without regard to ASCII case.
bool SameName(const char* a, size_t an, const char* b, size_t bn) {
    if (an != bn) return false;
    for (size_t i = 0; i < an; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string Utf8(const char16_t* s) {
    const size_t n = WLen(s);
    std::string out(Utf16ToUtf8(s, n, nullptr, 0), '\0');
    Utf16ToUtf8(s, n, out.data(), out.size());
    return out;
}

}  // namespace

int RegistryValueReader(const char16_t* key_path, const char16_t* value_name, void* data,
                        uint32_t size_bytes) {
    if (FaultHit(Fault::kRegistry)) return 0;
    // SOFTWARE\Vendor\Key -> <root>/Vendor/Key.conf
    std::string key = Utf8(key_path);
    if (key.compare(0, 9, "SOFTWARE\\") == 0) key.erase(0, 9);
    for (char& c : key)
        if (c == '\\') c = '/';
    std::string file = std::string(g_etc_root) + "/" + key + ".conf";
    std::u16string wide_file(file.size(), u'\0');
    wide_file.resize(Utf8ToUtf16(file.data(), file.size(), wide_file.data(), wide_file.size()));
    ByteBuffer bytes;
    if (!ReadWholeFile(wide_file.c_str(), bytes)) return 0;

    const std::string name = Utf8(value_name);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* e = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!e) e = end;
        const char* line_end = (e > p && e[-1] == '\r') ? e - 1 : e;
        const char* eq = static_cast<const char*>(std::memchr(p, '=', line_end - p));
        if (*p != '#' && *p != ';' && eq && SameName(p, eq - p, name.data(), name.size())) {
            // The value is stored as wide characters, as the registry holds a
            // string value; one that does not fit is not delivered at all.
            const size_t units = Utf8ToUtf16(eq + 1, line_end - (eq + 1), nullptr, 0);
            if ((units + 1) * 2 <= size_bytes)
                Utf8ToUtf16(eq + 1, line_end - (eq + 1), static_cast<char16_t*>(data), units);
            return 1;
        }
        p = e + 1;
    }
    return 1;
}

}  // namespace qx::platform
