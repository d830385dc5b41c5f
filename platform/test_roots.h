// Internal seam for white-box tests on POSIX: the two machine-wide roots that
// stand in for the registry and the Windows directory are fixed at build time;
// tests point them at a temporary folder. Not exported from the shared
// library; a no-op on Windows, where tests use the real registry.
#pragma once

namespace qx::platform {

// Null restores the built-in root.
void SetPosixRootsForTesting(const char* etc_root, const char* windows_dir);

}  // namespace qx::platform

namespace qx::platform {

// Windows only: the name looked up in kernel32 for the Windows directory, so
// a test can have the export "missing". Null restores the real name.
void SetWindowsDirectoryExportForTesting(const char* name);

}  // namespace qx::platform
