// The Windows directory's stand-in on POSIX: a build-time root (/opt), so the
// installed folder is /opt/Talvern/PLV.
#include <cstring>

#include "platform/os.h"
#include "util/utf.h"

#ifndef QXRES_POSIX_WINDOWS_DIR
#define QXRES_POSIX_WINDOWS_DIR "/opt"
#endif

namespace qx::platform::os {

namespace {
uint32_t PosixWindowsDirectory(char16_t* buffer, uint32_t capacity) {
    const char* dir = WindowsDirForTesting();
    if (!dir) dir = QXRES_POSIX_WINDOWS_DIR;
    const size_t bytes = std::strlen(dir);
    const size_t units = Utf8ToUtf16(dir, bytes, nullptr, 0);
    if (units == 0) return 0;
    if (units >= capacity) return static_cast<uint32_t>(units + 1);
    Utf8ToUtf16(dir, bytes, buffer, units);
    buffer[units] = 0;
    return static_cast<uint32_t>(units);
}
}  // namespace

WindowsDirectoryFn WindowsDirectory() {
    return &PosixWindowsDirectory;
}

}  // namespace qx::platform::os
