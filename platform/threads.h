// What threads share safely: a reader-writer lock (the system's: SRWLOCK on
// Windows, pthread_rwlock_t on POSIX) and blocks of which each thread has
// its own, given back when that thread ends or their owner dies.
//
// The locks carry Clang's thread-safety annotations: what each lock guards
// (QXRES_GUARDED_BY) and which functions must or must not hold it
// (QXRES_REQUIRES, QXRES_EXCLUDES) are checked at compile time by
// -Wthread-safety; other compilers see nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__clang__)
#define QXRES_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QXRES_THREAD_ANNOTATION(x)
#endif
#define QXRES_CAPABILITY(name) QXRES_THREAD_ANNOTATION(capability(name))
#define QXRES_SCOPED_CAPABILITY QXRES_THREAD_ANNOTATION(scoped_lockable)
#define QXRES_GUARDED_BY(lock) QXRES_THREAD_ANNOTATION(guarded_by(lock))
#define QXRES_REQUIRES(...) QXRES_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define QXRES_REQUIRES_SHARED(...) QXRES_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define QXRES_ACQUIRE(...) QXRES_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define QXRES_ACQUIRE_SHARED(...) QXRES_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define QXRES_RELEASE(...) QXRES_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define QXRES_RELEASE_SHARED(...) QXRES_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define QXRES_EXCLUDES(...) QXRES_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define QXRES_RETURN_CAPABILITY(lock) QXRES_THREAD_ANNOTATION(lock_returned(lock))
#define QXRES_NO_THREAD_SAFETY_ANALYSIS QXRES_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace qx::platform {

class QXRES_CAPABILITY("lock") RwLock {
public:
    RwLock();
    ~RwLock();
    RwLock(const RwLock&) = delete;
    RwLock& operator=(const RwLock&) = delete;
    void Lock() QXRES_ACQUIRE();
    void Unlock() QXRES_RELEASE();
    void LockShared() QXRES_ACQUIRE_SHARED();
    void UnlockShared() QXRES_RELEASE_SHARED();

    // The system's lock lives here; 64 bytes hold either system's.
    static constexpr size_t kStateBytes = 64;

private:
    // Tries of an exclusive hold before waiting in the system, with pauses
    // between them that double up to kMaxPauses.
    static constexpr int kTries = 14;
    static constexpr unsigned kMaxPauses = 256;
    alignas(8) unsigned char state_[kStateBytes];
};

class QXRES_SCOPED_CAPABILITY ExclusiveLock {
public:
    explicit ExclusiveLock(RwLock& l) QXRES_ACQUIRE(l) : l_(l) { l_.Lock(); }
    ~ExclusiveLock() QXRES_RELEASE() { l_.Unlock(); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    RwLock& l_;
};

class QXRES_SCOPED_CAPABILITY SharedLock {
public:
    explicit SharedLock(RwLock& l) QXRES_ACQUIRE_SHARED(l) : l_(l) { l_.LockShared(); }
    ~SharedLock() QXRES_RELEASE() { l_.UnlockShared(); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    RwLock& l_;
};

// One zeroed block of `bytes` per thread that asks: the same block for the
// same thread every time, valid until that thread ends or this object dies,
// whichever comes first.
class ThreadBlocks {
public:
    explicit ThreadBlocks(size_t bytes);
    ~ThreadBlocks();
    ThreadBlocks(const ThreadBlocks&) = delete;
    ThreadBlocks& operator=(const ThreadBlocks&) = delete;

    // This thread's block; throws std::bad_alloc when it cannot be had.
    void* Mine();
    // Blocks handed out and not yet given back (what the tests look at).
    size_t held();

    struct Block;  // threads.cpp

private:
    static void AtThreadEnd(void* block);

    size_t bytes_;
    uintptr_t slot_ = 0;
    bool have_slot_ = false;
    RwLock lock_;
    Block* first_ QXRES_GUARDED_BY(lock_) = nullptr;  // every block handed out, not given back
};

}  // namespace qx::platform
