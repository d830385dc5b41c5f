// Paths on POSIX.
#include "platform/path.h"
#include "util/wide.h"

namespace qx::platform {

char16_t PathSeparator() {
    return u'/';
}

// The system service on Windows looks in the Windows directory; here a name
// without a folder is opened where open(2) finds it: the current directory.
bool ResolveProfilePath(const char16_t* path, char16_t* out) {
    const size_t n = WLen(path);
    if (n >= kMaxPathUnits) return false;
    for (size_t i = 0; i <= n; ++i) out[i] = path[i];
    return true;
}

}  // namespace qx::platform
