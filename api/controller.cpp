#include "api/controller.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#include "api/resource_path.h"
#include "loader/resource_file_loader.h"
#include "lookup/direct_lookup.h"
#include "lookup/table_lookup.h"
#include "platform/file.h"
#include "platform/lifetime.h"

namespace qx {

namespace {

// Storage of its own rather than a static object, whose destructor would run
// at exit before the exit handlers that a host registered before its first
// call. Both words here are trivially destructible: readable to the end.
enum class Life : unsigned char { kUnbuilt, kBuilding, kLive, kReleased };
std::atomic<Life> g_life{Life::kUnbuilt};
alignas(ResourceController) unsigned char g_storage[sizeof(ResourceController)];

ResourceController* Built() {
    return std::launder(reinterpret_cast<ResourceController*>(g_storage));
}

void ReleaseController() {
    if (g_life.load() == Life::kLive) Built()->~ResourceController();
    g_life.store(Life::kReleased);
}

// Built by exactly one thread, however many make the first call at once.
// The others wait for that thread to leave kBuilding: to kLive, or back to
// kUnbuilt when the building threw (memory ran out), and then they try
// themselves; so no thread waits on a start that failed. (Only atomics: a
// guarded local static would make the C++ runtime keep a record per thread
// and per load.)
void BuildOnce() {
    for (;;) {
        Life expected = Life::kUnbuilt;
        if (g_life.compare_exchange_strong(expected, Life::kBuilding)) {
            try {
                new (g_storage) ResourceController();
            } catch (...) {
                g_life.store(Life::kUnbuilt, std::memory_order_release);
                throw;
            }
            platform::ReleaseAtUnload(ReleaseController);
            g_life.store(Life::kLive, std::memory_order_release);
            return;
        }
        if (expected != Life::kBuilding) return;  // live, or already released
        while (g_life.load(std::memory_order_acquire) == Life::kBuilding) std::this_thread::yield();
    }
}

TitleText& ThreadTitle(void* controller) {
    return static_cast<ResourceController*>(controller)->Title();
}
TitleRoom TitleRoomOf(ResourceController& c) {
    return {&ThreadTitle, &c};
}

}  // namespace

ResourceController* Controller() {
    // A thread that comes while another builds waits for it too.
    const Life life = g_life.load(std::memory_order_acquire);
    if (life == Life::kUnbuilt || life == Life::kBuilding) BuildOnce();
    return g_life.load(std::memory_order_acquire) == Life::kLive ? Built() : nullptr;
}

TitleText& ResourceController::Title() {
    return *static_cast<TitleText*>(titles_.Mine());
}

int32_t ResourceController::SetResourceFolderPath(const char16_t* path, uint32_t count) {
    if (!path || count == 0) return kNullArgument;
    // A path that does not fit is refused and the folder set before kept: a
    // cut path would name another folder. Nothing past the fitting units is read.
    const size_t limit = count < platform::kMaxPathUnits ? count : platform::kMaxPathUnits;
    const size_t len = WLenWithin(path, limit);
    if (len == limit) return kNullArgument;
    platform::ExclusiveLock hold(folder_lock_);
    std::memset(resource_folder_, 0, sizeof resource_folder_);
    std::memcpy(resource_folder_, path, (len + 1) * sizeof(char16_t));
    return kOk;
}

void ResourceController::FolderNow(char16_t* out) const {
    platform::SharedLock hold(folder_lock_);
    std::memcpy(out, resource_folder_, sizeof resource_folder_);
}

std::u16string ResourceController::resource_folder() const {
    char16_t folder[platform::kMaxPathUnits];
    FolderNow(folder);
    return folder;
}

int32_t ResourceController::ResourcePathBuilder(int32_t type, int32_t language, char16_t* out) {
    char16_t folder[platform::kMaxPathUnits];
    FolderNow(folder);
    return qx::ResourcePathBuilder(folder, type, language, out);
}

void ResourceController::PassPaths(int32_t type, uint32_t languages,
                                   char16_t (*storage)[platform::kMaxPathUnits],
                                   PassFiles& files) const {
    char16_t folder[platform::kMaxPathUnits];
    FolderNow(folder);
    ResourcePathsBuilder(folder, type, languages, storage);
    for (size_t i = 0; i < kLanguageCount; ++i)
        if (languages & (1u << i)) files.path[i] = storage[i];
}

int32_t ResourceController::SetResourceInfo(int32_t type, int32_t language) {
    if (!ResourceTypeValidator(type)) return kInvalidCode;
    if (!LanguageCodeValidator(language)) return kInvalidCode;
    current_resource_type_.store(type);
    char16_t path[platform::kMaxPathUnits] = {};
    ResourcePathBuilder(type, language, path);
    // An empty path (one that would not fit) opens nothing.
    if (!path[0]) return kNotLoaded;
    // The file is read before the table's writers take their turn: lookups
    // never wait for another thread's input, only for the table's own update.
    platform::ByteBuffer bytes;
    if (!platform::ReadWholeFile(path, bytes)) return kNotLoaded;
    return LoadBytes(bytes.data(), bytes.size(), table_) ? kOk : kNotLoaded;
}

int32_t ResourceController::GetResource(const char16_t* key, char16_t* buffer, uint32_t count) {
    return TableLookup(table_, TitleRoomOf(*this), key, buffer, count);
}

const char16_t* ResourceController::GetResourceByKey(const char16_t* key) {
    return TableLookupByKey(table_, TitleRoomOf(*this), key, true);
}

const char16_t* ResourceController::GetResourceByKeyEX(const char16_t* key) {
    return TableLookupByKey(table_, TitleRoomOf(*this), key, false);
}

int32_t ResourceController::GetResourceEX(int32_t type, int32_t language, const char16_t* key,
                                          char16_t* buffer, int32_t count) {
    if (!ResourceTypeValidator(type)) return kBufferTooSmall;
    if (!LanguageCodeValidator(language)) return kInvalidCode;
    if (!key || !buffer) return kNullArgument;
    char16_t path[platform::kMaxPathUnits] = {};
    ResourcePathBuilder(type, language, path);
    return DirectLookup(profile_, path, table_, TitleRoomOf(*this), key, buffer, count);
}

// The cache pass is the question's constructor; only when it answers nothing
// are the folder read and the paths of the languages it lacked built, then
// handed down.
template <class Question>
void ResourceController::ReadLanguageFiles(Question& question, int32_t type) {
    char16_t storage[kLanguageCount][platform::kMaxPathUnits];
    PassFiles files;
    PassPaths(type, question.unread(), storage, files);
    question.ReadFiles(cache_, profile_, files);
}

const char16_t* ResourceController::AllLanguageSearch(const char16_t* text, const char16_t* key,
                                                      int32_t type) {
    qx::AllLanguageSearch search(cache_, text, key);
    if (!search.answered()) ReadLanguageFiles(search, type);
    return search.result();
}

int32_t ResourceController::AllLanguageComparison(const char16_t* text, const char16_t* key,
                                                  int32_t type) {
    qx::AllLanguageComparison comparison(cache_, text, key);
    if (!comparison.answered()) ReadLanguageFiles(comparison, type);
    return comparison.result();
}

}  // namespace qx
