/*
 * Joins a folder and a name in place inside one fixed buffer, and tests whether a path has a
 * folder part. The shorter overload measures both strings and passes on to the other, which
 * settles the total before it writes a unit of the name.
 */
#include "platform/path.h"

#include <cstring>

#include "util/wide.h"

namespace qx::platform {

bool PathAppend(char16_t* path, const char16_t* name) {
    return PathAppend(path, WLen(path), name, WLen(name));
}

bool PathAppend(char16_t* path, size_t folder, const char16_t* name, size_t n) {
    const char16_t sep = PathSeparator();
    const bool need_sep = folder > 0 && path[folder - 1] != sep && path[folder - 1] != u'/';
    const size_t total = folder + (need_sep ? 1 : 0) + n;
    // With folder 250 and a separator, a name of 8 gives 259 and fits with its NUL at index 259; a
    // name of 9 gives 260 and is refused.
    if (total >= kMaxPathUnits) {
        path[0] = 0;
        return false;
    }
    size_t at = folder;
    if (need_sep) path[at++] = sep;
    std::memcpy(path + at, name, n * sizeof(char16_t));
    path[at + n] = 0;
    return true;
}

bool IsBareName(const char16_t* path) {
    const char16_t sep = PathSeparator();
    for (const char16_t* p = path; *p; ++p)
        if (*p == sep || *p == u'/' || (sep == u'\\' && *p == u':')) return false;
    return true;
}

}  // namespace qx::platform
