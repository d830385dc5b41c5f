// When the library leaves the process: the one moment its state is released.
#pragma once

namespace qx::platform {

// Registers `release`, run once when the library leaves the process: when it
// is unloaded (dlclose, FreeLibrary), and on POSIX also at the end of the
// process, after the program's exit handlers and its own finalisers. A Windows
// process that ends keeps the state: other threads may have died holding the
// heap, and the system takes the memory back in any case.
void ReleaseAtUnload(void (*release)());

}  // namespace qx::platform
