#include "lookup/table_lookup.h"

#include <cstring>

#include "util/result_codes.h"
#include "util/scan.h"

namespace qx {

namespace {
constexpr size_t kLineBytes = 64;  // the unit the memory hands out
}  // namespace

int32_t TableLookup(const StringTable& table, const TitleRoom& titles, const char16_t* key,
                    char16_t* buffer, uint32_t count) {
    if (!key) return kNullArgument;
    const std::optional<WView> value = table.Find(WView(key, WLen(key)));
    if (!value) return kKeyNotFound;
    // The first size test is made against the key's own value, also for titles.
    if (count < value->size()) return kBufferTooSmall;
    if (!buffer) return kNullArgument;
    // The value's lines are asked for before the buffer is cleared, so that
    // they come from memory while it is (a value seldom spans more than four).
    const char* first = reinterpret_cast<const char*>(value->data());
    const char* last = reinterpret_cast<const char*>(value->data() + value->size());
    for (const char* at = first; at <= last && at < first + 4 * kLineBytes; at += kLineBytes)
        Prefetch(at);
    Prefetch(last);
    // The whole buffer is cleared first, as the rules ask; a key the caller
    // keeps inside it is then read as cleared.
    ClearBytes(buffer, size_t{count} * sizeof(char16_t));

    if (IsTitleKey(key)) {
        if (!table.Contains(kProductName)) return kKeyNotFound;
        TitleText& title = titles();
        if (!TitleComposer(table, *value, title)) return kBufferTooSmall;
        const size_t len = WLen(title);
        if (len + 1 > count) return kBufferTooSmall;
        std::memcpy(buffer, title, (len + 1) * sizeof(char16_t));
        return kOk;
    }
    // A plain value goes into the first count - 1 units: the last one stays 0.
    if (count < 2 || value->size() > count - 2) return kBufferTooSmall;
    CopyUnits(buffer, value->data(), value->size() + 1);
    return kOk;
}

const char16_t* TableLookupByKey(const StringTable& table, const TitleRoom& titles,
                                 const char16_t* key, bool key_when_absent) {
    if (!key) return nullptr;
    const std::optional<WView> value = table.Find(WView(key, WLen(key)));
    if (!value) return key_when_absent ? key : nullptr;
    if (IsTitleKey(key) && table.Contains(kProductName)) {
        TitleText& title = titles();
        TitleComposer(table, *value, title);  // a title that does not fit leaves the buffer empty
        return title;
    }
    return value->data();
}

}  // namespace qx
