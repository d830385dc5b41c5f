// Paths on Windows.
#include <windows.h>

#include "platform/path.h"
#include "util/wide.h"

namespace qx::platform {

char16_t PathSeparator() {
    return u'\\';
}

// The system service opens a name without a folder in the Windows directory.
const char16_t* ResolveProfilePath(const char16_t* path, char16_t* room, size_t& units) {
    units = WLen(path);
    if (units >= kMaxPathUnits) return nullptr;
    if (!IsBareName(path)) return path;
    const UINT w = GetWindowsDirectoryW(reinterpret_cast<wchar_t*>(room), kMaxPathUnits);
    if (w == 0 || w >= kMaxPathUnits || !PathAppend(room, path)) return nullptr;
    units = WLen(room);
    return room;
}

}  // namespace qx::platform
