// What the tests set, kept once for every system: each OS file reads only
// the part that concerns it.
#include "platform/test_roots.h"

#include "platform/os.h"

namespace qx::platform {

namespace {
const char* g_etc_root = nullptr;
const char* g_windows_dir = nullptr;
const char* g_windows_directory_export = nullptr;
}  // namespace

void SetPosixRootsForTesting(const char* etc_root, const char* windows_dir) {
    g_etc_root = etc_root;
    g_windows_dir = windows_dir;
}

void SetWindowsDirectoryExportForTesting(const char* name) {
    g_windows_directory_export = name;
}

const char* os::EtcRootForTesting() {
    return g_etc_root;
}
const char* os::WindowsDirForTesting() {
    return g_windows_dir;
}
const char* os::WindowsDirectoryExportForTesting() {
    return g_windows_directory_export;
}

}  // namespace qx::platform
