// Internal seams for white-box tests; not exported from the shared library.
#pragma once

namespace qx::platform {

// POSIX: the two machine-wide roots that stand in for the registry and the
// Windows directory are fixed at build time; tests point them at a temporary
// folder. Null restores the built-in root. No effect on Windows, where tests
// use the real registry.
void SetPosixRootsForTesting(const char* etc_root, const char* windows_dir);

// Windows: the name looked up in kernel32 for the Windows directory, so a
// test can have the export "missing". Null restores the real name. No effect
// on POSIX.
void SetWindowsDirectoryExportForTesting(const char* name);

}  // namespace qx::platform
