// Threads on POSIX: pthread_rwlock_t and pthread keys.
#include <pthread.h>

#include <new>

#include "platform/os.h"
#include "platform/threads.h"

namespace qx::platform::os {

namespace {
static_assert(sizeof(pthread_rwlock_t) <= qx::platform::RwLock::kStateBytes,
              "the lock's room is too small");
pthread_rwlock_t* Rw(void* state) {
    return static_cast<pthread_rwlock_t*>(state);
}
}  // namespace

void RwInit(void* state) {
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
#if defined(__GLIBC__)
    // glibc's default lets new readers pass a waiting writer, so that a
    // stream of them can keep it out for ever; no caller takes a shared hold
    // twice, which is what the default is for.
    pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
#endif
    pthread_rwlock_init(new (state) pthread_rwlock_t, &attr);
    pthread_rwlockattr_destroy(&attr);
}
void RwDestroy(void* state) {
    pthread_rwlock_destroy(Rw(state));
}
void RwAcquire(void* state) {
    pthread_rwlock_wrlock(Rw(state));
}
bool RwTryAcquire(void* state) {
    return pthread_rwlock_trywrlock(Rw(state)) == 0;
}
void RwRelease(void* state) {
    pthread_rwlock_unlock(Rw(state));
}
void RwAcquireShared(void* state) {
    pthread_rwlock_rdlock(Rw(state));
}
void RwReleaseShared(void* state) {
    pthread_rwlock_unlock(Rw(state));
}

bool ThreadSlotCreate(void (*at_end)(void*), uintptr_t& slot) {
    pthread_key_t key;
    if (pthread_key_create(&key, at_end) != 0) return false;
    slot = static_cast<uintptr_t>(key);
    return true;
}
void ThreadSlotDelete(uintptr_t slot) {
    pthread_key_delete(static_cast<pthread_key_t>(slot));
}
void* ThreadSlotGet(uintptr_t slot) {
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}
bool ThreadSlotSet(uintptr_t slot, void* value) {
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

}  // namespace qx::platform::os
