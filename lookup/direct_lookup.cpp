// GetResourceEX: one key straight from one language's file.
#include <cstring>

#include "api/controller.h"
#include "lookup/profile_string_reader.h"

namespace qx {

int32_t ResourceController::GetResourceEX(int32_t type, int32_t language, const char16_t* key,
                                          char16_t* buffer, int32_t count) {
    if (ResourceTypeValidator(type) != 0) return kBufferTooSmall;
    if (LanguageCodeValidator(language) != 0) return kInvalidCode;
    if (!key || !buffer) return kNullArgument;

    char16_t path[platform::kMaxPathUnits] = {};
    ResourcePathBuilder(type, language, path);
    platform::Utf8Decoded text;
    platform::FileResult file;
    if (!ProfileStringReader(Profile, path, key, "Resource Error", text, file)) {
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
    const bool title = IsTitleKey(key);
    const std::optional<WView> value = title ? Table.Find(WView(key)) : std::nullopt;
    if (title && (!value || !Table.Contains(kProductName))) {
        std::memset(buffer, 0, room * sizeof(char16_t));
        return kNotLoaded;
    }
    if (room == 0) return kBufferTooSmall;
    std::memset(buffer, 0, room * sizeof(char16_t));

    const char16_t* source = text.c_str();
    size_t len = text.size();
    if (title) {
        if (!TitleComposer(*value)) return kBufferTooSmall;
        source = TitleBuffer;
        len = WLen(TitleBuffer);
    }
    if (len + 1 > room) return kBufferTooSmall;
    std::memcpy(buffer, source, (len + 1) * sizeof(char16_t));
    return kOk;
}

}  // namespace qx
