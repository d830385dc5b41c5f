#include "loader/resource_file_loader.h"

#include "loader/split_entry.h"
#include "loader/string_table.h"
#include "loader/utf8_loader.h"
#include "platform/file.h"

namespace qx {

bool LoadBytes(const char* bytes, size_t size, StringTable& table, LoadObserver* observer) {
    BlockDecoder blocks;
    if (!blocks.Start(bytes, size)) return false;
    StringTable::Writer turn(table);
    // UTF-8 goes from its bytes to the table directly, observed or not.
    if (blocks.encoding() == Encoding::kUtf8) {
        if (observer)
            LoadUtf8Text(blocks.text_begin(), blocks.text_end(), table, *observer);
        else
            LoadUtf8Text(blocks.text_begin(), blocks.text_end(), table);
        return true;
    }
    // An empty table is sized for the whole file once the first block shows
    // how many entries and units its bytes make.
    bool sized = table.size() != 0;
    size_t before = 0;  // units of text in the blocks before this one
    char16_t* text;
    size_t units;
    while (blocks.Next(text, units)) {
        if (observer) observer->Text(text, units);
        AddReads(text, units, table, [&](size_t at, size_t len, const StringTable::Entry* e) {
            if (observer) observer->Read(before + at, len, e);
        });
        before += units;
        if (!sized) {
            table.ReserveFor(blocks.consumed_bytes(), blocks.text_bytes());
            sized = true;
        }
    }
    return true;
}

int32_t ResourceFileLoader(StringTable& table, const char16_t* path) {
    if (!path) return kLoadNullPath;
    platform::ByteBuffer bytes;
    if (!platform::ReadWholeFile(path, bytes)) return kLoadCannotOpen;
    return LoadBytes(bytes.data(), bytes.size(), table) ? kLoadOk : kLoadCannotOpen;
}

}  // namespace qx
