// What threads share safely: a reader-writer lock (the system's: SRWLOCK on
// Windows, pthread_rwlock_t on POSIX) and blocks of which each thread has
// its own, given back when that thread ends or their owner dies.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx::platform {

class RwLock {
public:
    RwLock();
    ~RwLock();
    RwLock(const RwLock&) = delete;
    RwLock& operator=(const RwLock&) = delete;
    void Lock();
    void Unlock();
    void LockShared();
    void UnlockShared();

    // The system's lock lives here; 64 bytes hold either system's.
    static constexpr size_t kStateBytes = 64;

private:
    alignas(8) unsigned char state_[kStateBytes];
};

class ExclusiveLock {
public:
    explicit ExclusiveLock(RwLock& l) : l_(l) { l_.Lock(); }
    ~ExclusiveLock() { l_.Unlock(); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    RwLock& l_;
};

class SharedLock {
public:
    explicit SharedLock(RwLock& l) : l_(l) { l_.LockShared(); }
    ~SharedLock() { l_.UnlockShared(); }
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
    RwLock lock_;             // guards the list
    Block* first_ = nullptr;  // every block handed out and not yet given back
};

}  // namespace qx::platform
