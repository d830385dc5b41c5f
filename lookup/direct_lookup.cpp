#include "lookup/direct_lookup.h"

#include <cstring>

#include "profile/profile_string_reader.h"
#include "util/result_codes.h"

namespace qx {

int32_t DirectLookup(ProfileService& profile, const char16_t* path, const StringTable& table,
                     const TitleRoom& titles, const char16_t* key, char16_t* buffer,
                     int32_t count) {
    platform::Utf8Decoded text;
    platform::FileResult file;
    if (!ProfileStringReader(profile, path, key, "Resource Error", text, file)) {
        // A file that exists but could not be read produces no value: the
        // buffer is cleared as for the other failures. Only absence answers
        // "Resource Error".
        if (file == platform::FileResult::kFailed && count > 0)
            std::memset(buffer, 0, static_cast<size_t>(count) * sizeof(char16_t));
        return kNotLoaded;
    }

    // A title's own outcome comes before the count's; never write past the
    // caller's count: nothing at all for count <= 0.
    const size_t room = count > 0 ? static_cast<size_t>(count) : 0;
    const bool is_title = IsTitleKey(key);
    const std::optional<WView> value = is_title ? table.Find(WView(key)) : std::nullopt;
    if (is_title && (!value || !table.Contains(kProductName))) {
        std::memset(buffer, 0, room * sizeof(char16_t));
        return kNotLoaded;
    }
    if (room == 0) return kBufferTooSmall;
    std::memset(buffer, 0, room * sizeof(char16_t));

    const char16_t* source = text.c_str();
    size_t len = text.size();
    if (is_title) {
        TitleText& title = titles();
        if (!TitleComposer(table, *value, title)) return kBufferTooSmall;
        source = title;
        len = WLen(title);
    }
    if (len + 1 > room) return kBufferTooSmall;
    std::memcpy(buffer, source, (len + 1) * sizeof(char16_t));
    return kOk;
}

}  // namespace qx
