#include "api/controller.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "api/resource_path.h"
#include "loader/resource_file_loader.h"
#include "lookup/direct_lookup.h"
#include "lookup/table_lookup.h"
#include "platform/file.h"
#include "platform/lifetime.h"

namespace qx {

namespace {

// The files of one resource type in the controller's folder, for one call.
// The first path it asks for is built whole; the others of the language type
// take their folder from it, so a pass reads the folder (and the default
// folder's sources) once, not once per language.
struct TypeFiles {
    static constexpr size_t kUnread = SIZE_MAX;
    TypeFiles(ResourceController* c, int32_t t) : controller(c), type(t) {}
    ResourceController* controller;
    int32_t type;
    mutable size_t folder_len = kUnread;  // units of `folder`, separator included
    mutable char16_t folder[platform::kMaxPathUnits];

    static void PathOf(const void* context, int32_t language, char16_t* out) {
        const auto* files = static_cast<const TypeFiles*>(context);
        const char16_t* name = LanguageCatalogue(language).file_name;
        const size_t n = WLen(name);
        const size_t len = files->folder_len;
        if (files->type == kTypeLanguage && len != kUnread) {
            // As PathAppend: a path that would not fit is left empty.
            if (len + n >= platform::kMaxPathUnits) {
                out[0] = 0;
                return;
            }
            std::memcpy(out, files->folder, len * sizeof(char16_t));
            std::memcpy(out + len, name, n * sizeof(char16_t));
            out[len + n] = 0;
            return;
        }
        files->controller->ResourcePathBuilder(files->type, language, out);
        const size_t total = WLen(out);
        if (files->type != kTypeLanguage || total < n) return;  // empty: built again
        files->folder_len = total - n;
        std::memcpy(files->folder, out, files->folder_len * sizeof(char16_t));
    }
};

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

// Built by exactly one thread, however many make the first call at once; the
// others wait the few microseconds it takes. (Only atomics: a guarded local
// static would make the C++ runtime keep a record per thread and per load.)
void BuildOnce() {
    Life expected = Life::kUnbuilt;
    if (g_life.compare_exchange_strong(expected, Life::kBuilding)) {
        new (g_storage) ResourceController();
        platform::ReleaseAtUnload(ReleaseController);
        g_life.store(Life::kLive, std::memory_order_release);
        return;
    }
    while (g_life.load(std::memory_order_acquire) == Life::kBuilding) {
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
    return *static_cast<TitleText*>(Titles.Mine());
}

int32_t ResourceController::SetResourceFolderPath(const char16_t* path, uint32_t count) {
    if (!path || count == 0) return kNullArgument;
    // A path that does not fit is refused and the folder set before kept: a
    // cut path would name another folder. Nothing past the fitting units is read.
    const size_t limit = count < platform::kMaxPathUnits ? count : platform::kMaxPathUnits;
    const size_t len = WLenWithin(path, limit);
    if (len == limit) return kNullArgument;
    platform::ExclusiveLock hold(FolderLock);
    std::memset(ResourceFolder, 0, sizeof ResourceFolder);
    std::memcpy(ResourceFolder, path, (len + 1) * sizeof(char16_t));
    return kOk;
}

int32_t ResourceController::ResourcePathBuilder(int32_t type, int32_t language, char16_t* out) {
    platform::SharedLock hold(FolderLock);
    return qx::ResourcePathBuilder(ResourceFolder, type, language, out);
}

int32_t ResourceController::SetResourceInfo(int32_t type, int32_t language) {
    if (!ResourceTypeValidator(type)) return kInvalidCode;
    if (!LanguageCodeValidator(language)) return kInvalidCode;
    CurrentResourceType.store(type);
    char16_t path[platform::kMaxPathUnits] = {};
    ResourcePathBuilder(type, language, path);
    // An empty path (one that would not fit) opens nothing.
    if (!path[0]) return kNotLoaded;
    // The file is read before the table is locked: lookups never wait for
    // another thread's input, only for the table's own update.
    platform::ByteBuffer bytes;
    if (!platform::ReadWholeFile(path, bytes)) return kNotLoaded;
    platform::ExclusiveLock hold(LoadLock);
    return LoadBytes(bytes.data(), bytes.size(), Table) ? kOk : kNotLoaded;
}

int32_t ResourceController::GetResource(const char16_t* key, char16_t* buffer, uint32_t count) {
    return TableLookup(Table, TitleRoomOf(*this), key, buffer, count);
}

const char16_t* ResourceController::GetResourceByKey(const char16_t* key) {
    return TableLookupByKey(Table, TitleRoomOf(*this), key, true);
}

const char16_t* ResourceController::GetResourceByKeyEX(const char16_t* key) {
    return TableLookupByKey(Table, TitleRoomOf(*this), key, false);
}

int32_t ResourceController::GetResourceEX(int32_t type, int32_t language, const char16_t* key,
                                          char16_t* buffer, int32_t count) {
    if (!ResourceTypeValidator(type)) return kBufferTooSmall;
    if (!LanguageCodeValidator(language)) return kInvalidCode;
    if (!key || !buffer) return kNullArgument;
    char16_t path[platform::kMaxPathUnits] = {};
    ResourcePathBuilder(type, language, path);
    platform::ExclusiveLock hold(ProfileLock);
    return DirectLookup(Profile, path, Table, TitleRoomOf(*this), key, buffer, count);
}

const char16_t* ResourceController::AllLanguageSearch(const char16_t* text, const char16_t* key,
                                                      int32_t type) {
    const TypeFiles files(this, type);
    return qx::AllLanguageSearch({Cache, Profile, ProfileLock, {&TypeFiles::PathOf, &files}}, text,
                                 key);
}

int32_t ResourceController::AllLanguageComparison(const char16_t* text, const char16_t* key,
                                                  int32_t type) {
    const TypeFiles files(this, type);
    return qx::AllLanguageComparison({Cache, Profile, ProfileLock, {&TypeFiles::PathOf, &files}},
                                     text, key);
}

}  // namespace qx
