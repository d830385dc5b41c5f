#include "profile/profile_string_reader.h"

#include <cstring>

namespace qx {

namespace {

// The bytes a read gives: the value, or the fallback cut to the same room.
void ValueOrFallback(const ProfileService::Value& v, const char* fallback, const char*& p,
                     size_t& n) {
    if (v.found) {
        p = v.p;
        n = v.n;
        return;
    }
    p = fallback ? fallback : "";
    n = std::strlen(p);
    if (n > kProfileReadBytes - 1) n = kProfileReadBytes - 1;
}

}  // namespace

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
    file = platform::FileResult::kFailed;
    if (!path[0]) return false;
    ProfileService::Turn turn(profile);
    // Decoded straight from where Find left the value (the service's bytes or
    // the turn's): no copy of it between.
    const ProfileService::Value v = profile.Find(
        path, kProfileSection, ProfileService::Key(key.c_str()), kProfileReadBytes, turn);
    file = v.file;
    if (file == platform::FileResult::kFailed) return false;
    const char* p;
    size_t n;
    ValueOrFallback(v, fallback, p, n);
    return text.Decode(p, n);
}

bool ProfileValueReader(ProfileService& profile, const char16_t* path,
                        const ProfileService::Key& key, char16_t* out, size_t& units,
                        platform::FileResult& file) {
    ProfileService::Turn turn(profile);
    return detail::ReadValueInTurn(profile, turn, path, key, out, units, file);
}

namespace detail {

bool ReadValueInTurn(ProfileService& profile, ProfileService::Turn& turn, const char16_t* path,
                     const ProfileService::Key& key, char16_t* out, size_t& units,
                     platform::FileResult& file) {
    units = 0;
    file = platform::FileResult::kFailed;
    if (!path[0]) return false;
    const ProfileService::Value v =
        profile.Find(path, kProfileSection, key, kProfileReadBytes, turn);
    file = v.file;
    if (file == platform::FileResult::kFailed) return false;
    const char* p;
    size_t n;
    ValueOrFallback(v, nullptr, p, n);
    return platform::DecodeUtf8(p, n, out, units);
}

}  // namespace detail

}  // namespace qx
