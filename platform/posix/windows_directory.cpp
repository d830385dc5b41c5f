// The Windows directory's stand-in on POSIX: a build-time root (/opt), so the
// installed folder is /opt/Talvern/PLV.
#include <cstring>

#include "platform/codepage.h"
#include "platform/fault.h"
#include "platform/windows_directory.h"

namespace qx::platform {

extern const char* g_posix_windows_dir;

namespace {
uint32_t PosixWindowsDirectory(char16_t* buffer, uint32_t capacity) {
    if (FaultHit(Fault::kWindowsDirectory)) return 0;
    const char* dir = g_posix_windows_dir;
    const size_t bytes = std::strlen(dir);
    const size_t units = Utf8ToUtf16(dir, bytes, nullptr, 0);
    if (units == 0) return 0;
    if (units >= capacity) return static_cast<uint32_t>(units + 1);
    Utf8ToUtf16(dir, bytes, buffer, units);
    buffer[units] = 0;
    return static_cast<uint32_t>(units);
}
}  // namespace

WindowsDirectoryFn WindowsDirectoryProvider() {
    return &PosixWindowsDirectory;
}

}  // namespace qx::platform

namespace qx::platform {
void SetWindowsDirectoryExportForTesting(const char*) {}
}  // namespace qx::platform
