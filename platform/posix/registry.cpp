// The machine-wide setting on POSIX: a read-only file that stands in for the
// registry key (README, "Default folder"). HKLM\SOFTWARE\<vendor>\<key> is
// the file <etc root>/<vendor>/<key>.conf holding "name=value" lines.
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/os.h"
#include "util/ascii.h"
#include "util/utf.h"

#ifndef QXRES_POSIX_ETC_ROOT
#define QXRES_POSIX_ETC_ROOT "/etc/opt"
#endif

namespace qx::platform::os {

namespace {

const char* EtcRoot() {
    const char* root = EtcRootForTesting();
    return root ? root : QXRES_POSIX_ETC_ROOT;
}

}  // namespace

int ReadRegistryValue(const char16_t* key_path, const char16_t* value_name, void* data,
                      uint32_t size_bytes) {
    // SOFTWARE\Vendor\Key -> <root>/Vendor/Key.conf
    std::string key = ToUtf8(key_path);
    if (key.compare(0, 9, "SOFTWARE\\") == 0) key.erase(0, 9);
    for (char& c : key)
        if (c == '\\') c = '/';
    std::string file = std::string(EtcRoot()) + "/" + key + ".conf";
    const std::u16string wide_file = ToUtf16(file);
    ByteBuffer bytes;
    if (!ReadWholeFile(wide_file.c_str(), bytes)) return 0;

    const std::string name = ToUtf8(value_name);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* e =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!e) e = end;
        const char* line_end = (e > p && e[-1] == '\r') ? e - 1 : e;
        const char* eq =
            static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(line_end - p)));
        // Value names compare like registry names: without regard to ASCII case.
        if (*p != '#' && *p != ';' && eq &&
            EqualFoldAscii(p, static_cast<size_t>(eq - p), name.data(), name.size())) {
            // The value is stored as wide characters, as the registry holds a
            // string value; one that does not fit is not delivered at all.
            const size_t units =
                Utf8ToUtf16(eq + 1, static_cast<size_t>(line_end - (eq + 1)), nullptr, 0);
            if ((units + 1) * 2 <= size_bytes)
                Utf8ToUtf16(eq + 1, static_cast<size_t>(line_end - (eq + 1)),
                            static_cast<char16_t*>(data), units);
            return 1;
        }
        p = e + 1;
    }
    return 1;
}

}  // namespace qx::platform::os
