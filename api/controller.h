// The ResourceController: all of the library's state, and the operations the
// exports run on it, each handed to the module that does the work.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "api/codes.h"
#include "api/languages.h"
#include "loader/string_table.h"
#include "lookup/title.h"
#include "match/all_language.h"
#include "match/all_language_cache.h"
#include "platform/path.h"
#include "platform/threads.h"
#include "profile/profile_service.h"
#include "util/wide.h"

namespace qx {

static_assert(kLanguageCount <= static_cast<size_t>(AllLanguageCache::kMaxLanguages),
              "the cache holds every language");

class ResourceController {
public:
    // Configuring and loading.
    int32_t SetResourceFolderPath(const char16_t* path, uint32_t count)
        QXRES_EXCLUDES(folder_lock_);
    int32_t SetResourceInfo(int32_t type, int32_t language) QXRES_EXCLUDES(folder_lock_);
    // The path of (type, language) in the folder set now (resource_path.h).
    int32_t ResourcePathBuilder(int32_t type, int32_t language, char16_t* out)
        QXRES_EXCLUDES(folder_lock_);
    // This thread's title buffer: the lookups of one thread compose into
    // their own, so a title one thread holds is never rewritten by another.
    TitleText& Title();

    // Lookups in the table.
    int32_t GetResource(const char16_t* key, char16_t* buffer, uint32_t count);
    const char16_t* GetResourceByKey(const char16_t* key);
    const char16_t* GetResourceByKeyEX(const char16_t* key);

    // Direct read of one key of one language's file.
    int32_t GetResourceEX(int32_t type, int32_t language, const char16_t* key, char16_t* buffer,
                          int32_t count) QXRES_EXCLUDES(folder_lock_);

    // Cross-language matching.
    const char16_t* AllLanguageSearch(const char16_t* text, const char16_t* key, int32_t type)
        QXRES_EXCLUDES(folder_lock_);
    int32_t AllLanguageComparison(const char16_t* text, const char16_t* key, int32_t type)
        QXRES_EXCLUDES(folder_lock_);

    // What the tests look at.
    int32_t current_resource_type() const { return current_resource_type_.load(); }
    const StringTable& table() const { return table_; }
    const AllLanguageCache& cache() const { return cache_; }
    const ProfileService& profile() const { return profile_; }
    const char16_t* title_buffer() { return Title(); }
    std::u16string resource_folder() const QXRES_EXCLUDES(folder_lock_);
    void set_profile_granularity_ns(int64_t ns) { profile_.set_granularity_ns(ns); }

private:
    // The folder as set now, copied under its lock: a path is built from the
    // copy, so no other lock is ever taken while this one is held.
    void FolderNow(char16_t* out) const QXRES_EXCLUDES(folder_lock_);
    // The paths of `languages` (bit language - 1) for a cross-language file
    // pass over the files of `type`, into `storage`; `files` points at them.
    void PassPaths(int32_t type, uint32_t languages, char16_t (*storage)[platform::kMaxPathUnits],
                   PassFiles& files) const QXRES_EXCLUDES(folder_lock_);
    // The file pass of a cross-language question (match/all_language.h) that
    // its cache pass left unanswered, over the files of `type`.
    template <class Question>
    void ReadLanguageFiles(Question& question, int32_t type) QXRES_EXCLUDES(folder_lock_);

    // Any number of threads may call at once. Each part takes the lock it
    // owns, and none takes a lock while holding another part's: the table
    // and the cache are read without locks (each publishes what it adds) and
    // each orders its own adders; the profile service's readers share its
    // lock, and one thread at a time reads a file again (profile_service.h);
    // folder_lock_ guards the folder, which is copied out under it.
    std::atomic<int32_t> current_resource_type_{kTypeLanguage};  // CurrentResourceType
    StringTable table_;
    AllLanguageCache cache_{static_cast<int32_t>(kLanguageCount)};
    platform::ThreadBlocks titles_{sizeof(TitleText)};  // each thread's TitleBuffer
    ProfileService profile_;
    mutable platform::RwLock folder_lock_;
    char16_t resource_folder_[platform::kMaxPathUnits] QXRES_GUARDED_BY(folder_lock_) = {};
};

// The one process-wide controller, built on first use; null once the library
// has released its state (a call from a host's late exit handler), or when it
// could not be built (memory ran out: the next call tries again).
ResourceController* Controller();

}  // namespace qx
