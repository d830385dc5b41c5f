#include "loader/resource_file_loader.h"

#include <cstring>
#include <vector>

#include "loader/line_reader.h"
#include "loader/split_entry.h"
#include "loader/string_table.h"
#include "platform/file.h"

namespace qx {

void LoadText(DecodedText& text, StringTable& table, LoadObserver* observer) {
    char16_t* const begin = text.units.get();
    if (observer) observer->Text(begin, text.size);
    std::vector<StringTable::Entry> entries;
    entries.reserve(text.size / 32 + 16);
    LineReader reader(begin, begin + text.size);
    char16_t* line;
    size_t len;
    while (reader.Next(line, len)) {
        StringTable::Entry e;
        const bool is_entry = SplitEntry(line, len, e);
        if (is_entry) entries.push_back(e);
        if (observer) observer->Read(static_cast<size_t>(line - begin), len, is_entry ? &e : nullptr);
    }
    table.AddAll(entries);
}

bool LoadBytes(const char* bytes, size_t size, StringTable& table, LoadObserver* observer) {
    DecodedText text;
    if (!DecodeText(bytes, size, text)) return false;
    LoadText(text, table, observer);
    return true;
}

int32_t ResourceFileLoader(StringTable& table, const char16_t* path) {
    if (!path) return kLoadNullPath;
    // The bytes go before the loop: only the text stays while it runs.
    DecodedText text;
    {
        platform::ByteBuffer bytes;
        if (!platform::ReadWholeFile(path, bytes)) return kLoadCannotOpen;
        if (!DecodeText(bytes.data(), bytes.size(), text)) return kLoadCannotOpen;
    }
    LoadText(text, table);
    return kLoadOk;
}

}  // namespace qx
