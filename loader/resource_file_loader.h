// The resource file loader: a path to bytes, bytes to text, and one loop
// that makes the text's lines into entries of the StringTable.
#pragma once
#include <cstddef>
#include <cstdint>

#include "loader/load_observer.h"
#include "loader/string_table.h"
#include "loader/text_decoder.h"
#include "util/result_codes.h"

namespace qx {

// The loader's results. The controller reads a file itself before it locks
// anything, then hands its bytes to LoadBytes; ResourceFileLoader, the design's
// whole step from a path, serves the tests and tools.
constexpr int32_t kLoadOk = kOk;
constexpr int32_t kLoadCannotOpen = kNotLoaded;
constexpr int32_t kLoadNullPath = 87;  // the system's "invalid parameter"

// Reads the resource file at `path` and adds its entry lines to `table`
// (keys the table holds already keep their values). Gives kLoadOk when the
// file was read to the end of its text, kLoadNullPath for a null path,
// kLoadCannotOpen when the file cannot be opened or read whole, or is refused
// (FE FF); the table is then unchanged.
int32_t ResourceFileLoader(StringTable& table, const char16_t* path);

// The loop of ResourceFileLoader over a file's bytes already read: each read
// of the decoded text made an entry and added to `table`, in the table
// writers' turn, which it takes. False, with the table unchanged, for a
// refused encoding (FE FF). `observer` is told of every read, UTF-8 fast path
// included.
bool LoadBytes(const char* bytes, size_t size, StringTable& table,
               LoadObserver* observer = nullptr);

}  // namespace qx
