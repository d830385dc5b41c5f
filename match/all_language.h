// StrStrAllLang and WcscmpAllLang: does a text contain, or equal, a key's
// value in any of the nine languages?
#pragma once
#include <cstdint>

#include "match/all_language_cache.h"
#include "platform/threads.h"
#include "profile/profile_service.h"

namespace qx {

// Where each language's file lies, for the files of one resource type: a
// plain function and its context (no virtual call, so the sanitizers need no
// descriptor to check it while the tests exhaust them).
struct LanguageFiles {
    // Writes the path of `language`'s file into `out` (kMaxPathUnits units
    // that hold the empty string); an empty path opens nothing.
    void (*path_of)(const void* context, int32_t language, char16_t* out);
    const void* context;
    void PathOf(int32_t language, char16_t* out) const { path_of(context, language, out); }
};

// What the matching runs on: the values kept so far, the service that reads
// the others, and where their files lie.
struct MatchSources {
    AllLanguageCache& cache;
    ProfileService& profile;
    platform::RwLock& profile_lock;  // held (exclusive) for the file pass
    LanguageFiles files;
};

// The address, inside `text`, of the first occurrence of the key's value in
// the first language that occurs in `text`; null when none does, for a null
// argument or an unusable key.
const char16_t* AllLanguageSearch(const MatchSources& in, const char16_t* text,
                                  const char16_t* key);

// kMatched when `text` equals the key's value in some language, kOk when
// none does, kNullArgument for a null argument or an unusable key.
int32_t AllLanguageComparison(const MatchSources& in, const char16_t* text, const char16_t* key);

}  // namespace qx
