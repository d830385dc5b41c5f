// Paths on Windows.
#include <windows.h>

#include "platform/path.h"
#include "util/wide.h"

namespace qx::platform {

char16_t PathSeparator() {
    return u'\\';
}

// The system service opens a name without a folder in the Windows directory.
bool ResolveProfilePath(const char16_t* path, char16_t* out) {
    const size_t n = WLen(path);
    if (n >= kMaxPathUnits) return false;
    out[0] = 0;
    if (IsBareName(path)) {
        const UINT w = GetWindowsDirectoryW(reinterpret_cast<wchar_t*>(out), kMaxPathUnits);
        if (w == 0 || w >= kMaxPathUnits) return false;
    }
    return PathAppend(out, path);
}

}  // namespace qx::platform
