// The Windows directory's front: the fault seam before the system's answer.
#include "platform/windows_directory.h"

#include "platform/fault.h"
#include "platform/os.h"

namespace qx::platform {

namespace {
uint32_t Failing(char16_t*, uint32_t) {
    return 0;
}
}  // namespace

WindowsDirectoryFn WindowsDirectoryProvider() {
    if (FaultHit(Fault::kWindowsDirectory)) return &Failing;
    return os::WindowsDirectory();
}

}  // namespace qx::platform
