// The library's finaliser runs at dlclose and, at the end of the process,
// after every exit handler and the program's own finaliser: later than the
// destructor of a static object, which goes before the exit handlers that a
// host registered before its first call.
#include "platform/lifetime.h"

namespace qx::platform {

namespace {
void (*g_release)() = nullptr;

__attribute__((destructor)) void Unloading() {
    if (g_release) g_release();
}
}  // namespace

void ReleaseAtUnload(void (*release)()) {
    g_release = release;
}

}  // namespace qx::platform
