// Threads on Windows: SRWLOCK and fiber-local storage, whose callback runs
// as a thread ends (thread-local storage has none).
#include <windows.h>

#include <new>

#include "platform/os.h"
#include "platform/threads.h"

namespace qx::platform::os {

namespace {
static_assert(sizeof(SRWLOCK) <= qx::platform::RwLock::kStateBytes, "the lock's room is too small");
SRWLOCK* Rw(void* state) {
    return static_cast<SRWLOCK*>(state);
}
}  // namespace

void RwInit(void* state) {
    InitializeSRWLock(new (state) SRWLOCK);
}
void RwDestroy(void*) {}  // an SRWLOCK holds nothing to give back
void RwAcquire(void* state) {
    AcquireSRWLockExclusive(Rw(state));
}
bool RwTryAcquire(void* state) {
    return TryAcquireSRWLockExclusive(Rw(state)) != 0;
}
void RwRelease(void* state) {
    ReleaseSRWLockExclusive(Rw(state));
}
void RwAcquireShared(void* state) {
    AcquireSRWLockShared(Rw(state));
}
void RwReleaseShared(void* state) {
    ReleaseSRWLockShared(Rw(state));
}

bool ThreadSlotCreate(void (*at_end)(void*), uintptr_t& slot) {
    const DWORD index = FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(at_end));
    if (index == FLS_OUT_OF_INDEXES) return false;
    slot = index;
    return true;
}
void ThreadSlotDelete(uintptr_t slot) {
    FlsFree(static_cast<DWORD>(slot));
}
void* ThreadSlotGet(uintptr_t slot) {
    return FlsGetValue(static_cast<DWORD>(slot));
}
bool ThreadSlotSet(uintptr_t slot, void* value) {
    return FlsSetValue(static_cast<DWORD>(slot), value) != FALSE;
}

}  // namespace qx::platform::os
