#pragma once
#include "platform/codepage.h"
#include "profile/profile_service.h"

namespace qx {

constexpr size_t kProfileReadBytes = 1024;              // 1023 bytes of value and the NUL
constexpr const char* kProfileSection = "STRINGTABLE";  // the one section read

// Reads `key` from the section kProfileSection of the file at `path` through
// `profile` and decodes it from UTF-8 into `text`. An absent file, section or
// key gives `fallback` (null: the empty string). False when a conversion
// fails or the file exists but could not be read (`file` is then kFailed);
// the text is then unusable.
bool ProfileStringReader(ProfileService& profile, const char16_t* path, const char16_t* key,
                         const char* fallback, platform::Utf8Decoded& text,
                         platform::FileResult& file);

// The same with the key already converted to the ANSI code page, for callers
// that read one key from several files.
bool ProfileStringReader(ProfileService& profile, const char16_t* path,
                         const platform::AnsiText& key, const char* fallback,
                         platform::Utf8Decoded& text, platform::FileResult& file);

// The same for a key already prepared for the service, with no fallback (an
// absent file, section or key gives the empty value), decoded into `out`
// (room for kProfileReadBytes units, no terminator written): `units` is the
// value's length.
bool ProfileValueReader(ProfileService& profile, const char16_t* path,
                        const ProfileService::Key& key, char16_t* out, size_t& units,
                        platform::FileResult& file);

}  // namespace qx
