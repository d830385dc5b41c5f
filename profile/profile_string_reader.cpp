#include "profile/profile_string_reader.h"

namespace qx {

bool ProfileStringReader(ProfileService& profile, const char16_t* path, const char16_t* key,
                         const char* fallback, platform::Utf8Decoded& text,
                         platform::FileResult& file) {
    // The path goes to our own service in UTF-16, so a folder name outside the
    // ANSI code page still opens; the key is matched as ANSI bytes.
    platform::AnsiText narrow_key;
    file = platform::FileResult::kAbsent;
    if (!narrow_key.Convert(key)) return false;
    return ProfileStringReader(profile, path, narrow_key, fallback, text, file);
}

bool ProfileStringReader(ProfileService& profile, const char16_t* path,
                         const platform::AnsiText& key, const char* fallback,
                         platform::Utf8Decoded& text, platform::FileResult& file) {
    char raw[kProfileReadBytes] = {};
    const size_t n =
        profile.GetString(path, kProfileSection, key.c_str(), fallback, raw, sizeof raw, file);
    return file != platform::FileResult::kFailed && text.Decode(raw, n);
}

}  // namespace qx
