// The front of the thread services: the per-thread blocks' list and their
// release; the locks and slots themselves are posix/ or win32/threads.cpp's.
#include "platform/threads.h"

#include <cstring>
#include <new>

#include "platform/os.h"

namespace qx::platform {

namespace {
// A moment's wait in a spin, which lets the other hardware thread of the
// core run.
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
}  // namespace

RwLock::RwLock() {
    os::RwInit(state_);
}
RwLock::~RwLock() {
    os::RwDestroy(state_);
}
void RwLock::Lock() {
    // Most exclusive holds are short (a block copied in, a section put in
    // place), and a writer that sleeps in the system runs again only after
    // the scheduler's delay, which every writer queued behind it then waits
    // too: a writer tries a while, backing off, before it sleeps. Behind a
    // long hold (a file's load or read) the tries cost tens of microseconds.
    unsigned pauses = 1;
    for (int tries = 0; tries < kTries; ++tries) {
        if (os::RwTryAcquire(state_)) return;
        for (unsigned i = 0; i < pauses; ++i) Relax();
        if (pauses < kMaxPauses) pauses *= 2;
    }
    os::RwAcquire(state_);
}
void RwLock::Unlock() {
    os::RwRelease(state_);
}
void RwLock::LockShared() {
    os::RwAcquireShared(state_);
}
void RwLock::UnlockShared() {
    os::RwReleaseShared(state_);
}

struct ThreadBlocks::Block {
    ThreadBlocks* owner;
    Block* prev;
    Block* next;
    // the thread's bytes follow, 16-byte aligned
};

namespace {
constexpr size_t kHeader = (sizeof(ThreadBlocks::Block) + 15) & ~size_t{15};
void* Data(ThreadBlocks::Block* b) {
    return reinterpret_cast<unsigned char*>(b) + kHeader;
}
}  // namespace

ThreadBlocks::ThreadBlocks(size_t bytes) : bytes_(bytes) {
    have_slot_ = os::ThreadSlotCreate(&ThreadBlocks::AtThreadEnd, slot_);
}

// The slot goes first, so that no thread's end calls in any more; then
// every block still handed out.
ThreadBlocks::~ThreadBlocks() {
    if (have_slot_) os::ThreadSlotDelete(slot_);
    ExclusiveLock hold(lock_);
    for (Block* b = first_; b;) {
        Block* next = b->next;
        ::operator delete(b);
        b = next;
    }
    first_ = nullptr;
}

void* ThreadBlocks::Mine() {
    if (!have_slot_) throw std::bad_alloc();
    if (void* b = os::ThreadSlotGet(slot_)) return Data(static_cast<Block*>(b));
    auto* b = static_cast<Block*>(::operator new(kHeader + bytes_));
    std::memset(Data(b), 0, bytes_);
    b->owner = this;
    b->prev = nullptr;
    {
        ExclusiveLock hold(lock_);
        b->next = first_;
        if (first_) first_->prev = b;
        first_ = b;
    }
    if (!os::ThreadSlotSet(slot_, b)) {
        AtThreadEnd(b);
        throw std::bad_alloc();
    }
    return Data(b);
}

size_t ThreadBlocks::held() {
    ExclusiveLock hold(lock_);
    size_t n = 0;
    for (const Block* b = first_; b; b = b->next) ++n;
    return n;
}

// A thread ended holding `block`: it leaves the list and goes.
void ThreadBlocks::AtThreadEnd(void* block) {
    auto* b = static_cast<Block*>(block);
    ThreadBlocks* owner = b->owner;
    {
        ExclusiveLock hold(owner->lock_);
        if (b->prev)
            b->prev->next = b->next;
        else
            owner->first_ = b->next;
        if (b->next) b->next->prev = b->prev;
    }
    ::operator delete(b);
}

}  // namespace qx::platform
