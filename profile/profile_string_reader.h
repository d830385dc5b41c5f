// The ProfileStringReader: one key of the section "STRINGTABLE" of a file,
// read through the profile service and decoded from UTF-8.
#pragma once
#include <cstddef>

#include "platform/codepage.h"
#include "profile/profile_service.h"
#include "util/wide.h"

namespace qx {

constexpr size_t kProfileReadBytes = 1024;              // 1023 bytes of value and the NUL
constexpr const char* kProfileSection = "STRINGTABLE";  // the one section read

// Every reader here takes a turn at the service (shared with other readers)
// for its read and its decoding, and names no file for an empty path (a path
// that would not fit): that is a file that cannot be read (kFailed), on every
// build, so that no cut path and no other folder is ever read in its place.

// Reads `key` from the section kProfileSection of the file at `path` through
// `profile` and decodes it from UTF-8 into `text`. An absent file, section or
// key gives `fallback` (null: the empty string). False when a conversion
// fails or the file exists but could not be read (`file` is then kFailed);
// the text is then unusable.
bool ProfileStringReader(ProfileService& profile, const char16_t* path, const char16_t* key,
                         const char* fallback, platform::Utf8Decoded& text,
                         platform::FileResult& file) QXRES_EXCLUDES(profile.lock());

// The same with the key already converted to the ANSI code page, for callers
// that read one key from several files.
bool ProfileStringReader(ProfileService& profile, const char16_t* path,
                         const platform::AnsiText& key, const char* fallback,
                         platform::Utf8Decoded& text, platform::FileResult& file)
    QXRES_EXCLUDES(profile.lock());

// The same for a key already prepared for the service, with no fallback (an
// absent file, section or key gives the empty value), decoded into `out`
// (room for kProfileReadBytes units, no terminator written): `units` is the
// value's length.
bool ProfileValueReader(ProfileService& profile, const char16_t* path,
                        const ProfileService::Key& key, char16_t* out, size_t& units,
                        platform::FileResult& file) QXRES_EXCLUDES(profile.lock());

// ProfileValueReader for each of `n` files in turn, in one turn at the
// service: `each(i, value, file)` is told of the value of paths[i] (a view
// valid during the call; empty when ProfileValueReader would give false) and
// returns false to stop. Null paths are passed over. `each` runs while the
// service's lock is held shared: it must take no lock.
template <class Each>
void ProfileValuesReader(ProfileService& profile, const ProfileService::Key& key,
                         const char16_t* const* paths, size_t n, Each each)
    QXRES_EXCLUDES(profile.lock());

namespace detail {
// One value of a file for the readers above, with the turn held.
bool ReadValueInTurn(ProfileService& profile, ProfileService::Turn& turn, const char16_t* path,
                     const ProfileService::Key& key, char16_t* out, size_t& units,
                     platform::FileResult& file) QXRES_REQUIRES_SHARED(profile.lock());
}  // namespace detail

template <class Each>
void ProfileValuesReader(ProfileService& profile, const ProfileService::Key& key,
                         const char16_t* const* paths, size_t n, Each each) {
    ProfileService::Turn turn(profile);
    profile.Prefetch(key);
    char16_t units[kProfileReadBytes];  // a value: at most one unit per byte read
    for (size_t i = 0; i < n; ++i) {
        if (!paths[i]) continue;
        size_t len = 0;
        platform::FileResult file;
        const bool decoded =
            detail::ReadValueInTurn(profile, turn, paths[i], key, units, len, file);
        if (!each(i, decoded ? WView(units, len) : WView(), file)) return;
    }
}

}  // namespace qx
