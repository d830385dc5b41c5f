// Paths on POSIX.
#include "platform/path.h"
#include "util/wide.h"

namespace qx::platform {

char16_t PathSeparator() {
    return u'/';
}

// The system service on Windows looks in the Windows directory; here a name
// without a folder is opened where open(2) finds it: the current directory.
const char16_t* ResolveProfilePath(const char16_t* path, char16_t*, size_t& units) {
    units = WLen(path);
    return units < kMaxPathUnits ? path : nullptr;
}

}  // namespace qx::platform
