// The ResourceController: all of the library's state, and the operations the
// exports run on it, each handed to the module that does the work.
#pragma once
#include <atomic>
#include <cstdint>

#include "api/codes.h"
#include "loader/string_table.h"
#include "lookup/title.h"
#include "match/all_language.h"
#include "match/all_language_cache.h"
#include "platform/path.h"
#include "platform/threads.h"
#include "profile/profile_service.h"
#include "util/wide.h"

namespace qx {

class ResourceController {
public:
    // Configuring and loading.
    int32_t SetResourceFolderPath(const char16_t* path, uint32_t count);
    int32_t SetResourceInfo(int32_t type, int32_t language);
    // The path of (type, language) in the folder set now (resource_path.h).
    int32_t ResourcePathBuilder(int32_t type, int32_t language, char16_t* out);
    // This thread's title buffer: the lookups of one thread compose into
    // their own, so a title one thread holds is never rewritten by another.
    TitleText& Title();

    // Lookups in the table.
    int32_t GetResource(const char16_t* key, char16_t* buffer, uint32_t count);
    const char16_t* GetResourceByKey(const char16_t* key);
    const char16_t* GetResourceByKeyEX(const char16_t* key);

    // Direct read of one key of one language's file.
    int32_t GetResourceEX(int32_t type, int32_t language, const char16_t* key, char16_t* buffer,
                          int32_t count);

    // Cross-language matching.
    const char16_t* AllLanguageSearch(const char16_t* text, const char16_t* key, int32_t type);
    int32_t AllLanguageComparison(const char16_t* text, const char16_t* key, int32_t type);

    // What the tests look at.
    int32_t current_resource_type() const { return CurrentResourceType.load(); }
    const StringTable& table() const { return Table; }
    const AllLanguageCache& cache() const { return Cache; }
    const ProfileService& profile() const { return Profile; }
    const char16_t* title_buffer() { return Title(); }
    const char16_t* resource_folder() const { return ResourceFolder; }
    void set_profile_granularity_ns(int64_t ns) {
        platform::ExclusiveLock hold(ProfileLock);
        Profile.set_granularity_ns(ns);
    }

private:
    // Any number of threads may call at once. The table and the cache are
    // read without locks (each publishes what it adds); the locks order the
    // writers: FolderLock the folder (shared to read it), LoadLock the
    // table's loads, ProfileLock the profile service and the cache's file
    // pass. A thread takes FolderLock inside ProfileLock, never the other way.
    std::atomic<int32_t> CurrentResourceType{kTypeLanguage};
    StringTable Table;
    AllLanguageCache Cache;
    platform::ThreadBlocks Titles{sizeof(TitleText)};
    char16_t ResourceFolder[platform::kMaxPathUnits] = {};
    ProfileService Profile;
    platform::RwLock FolderLock;
    platform::RwLock LoadLock;
    platform::RwLock ProfileLock;
};

// The one process-wide controller, built on first use; null once the library
// has released its state (a call from a host's late exit handler).
ResourceController* Controller();

}  // namespace qx
