// The resource file loader: a path to bytes, bytes to text, and one loop
// that makes the text's lines into entries of the StringTable.
#pragma once
#include <cstddef>
#include <cstdint>

#include "loader/string_table.h"
#include "loader/text_decoder.h"
#include "util/result_codes.h"

namespace qx {

// The loader's results. Only kLoadOk and kLoadCannotOpen reach a host, as
// QXRES_OK and QXRES_NOT_LOADED; the controller never passes a null path.
constexpr int32_t kLoadOk = kOk;
constexpr int32_t kLoadCannotOpen = kNotLoaded;
constexpr int32_t kLoadNullPath = 87;  // the system's "invalid parameter"

// Reads the resource file at `path` and adds its entry lines to `table`
// (keys the table holds already keep their values). Gives kLoadOk when the
// file was read to the end of its text, kLoadNullPath for a null path,
// kLoadCannotOpen when the file cannot be opened or read whole, or is refused
// (FE FF); the table is then unchanged.
int32_t ResourceFileLoader(StringTable& table, const char16_t* path);

// Told of each step of the load loop, for tools that explain a file. The
// library itself loads with none.
class LoadObserver {
public:
    // The next block of decoded text, before any read changes it in place;
    // the blocks, one after the other, make the whole text.
    virtual void Text(const char16_t* text, size_t units) = 0;
    // One read: `offset` units into the whole text, `len` units that the
    // loader looks at; `entry` is what it made of them, null for a line that
    // adds nothing.
    virtual void Read(size_t offset, size_t len, const StringTable::Entry* entry) = 0;

protected:
    ~LoadObserver() = default;
};

// The loop of ResourceFileLoader over a file's bytes already read: each read
// of the decoded text made an entry and added to `table`. False, with the
// table unchanged, for a refused encoding (FE FF).
bool LoadBytes(const char* bytes, size_t size, StringTable& table,
               LoadObserver* observer = nullptr);

}  // namespace qx
