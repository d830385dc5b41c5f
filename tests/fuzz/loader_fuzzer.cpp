// The resource file loader on arbitrary bytes: each stage on its own in
// memory (DecodeText, LineReader, SplitEntry, StringTable::AddAll), then the
// same bytes through a file with ResourceFileLoader, loaded twice.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "loader/line_reader.h"
#include "loader/resource_file_loader.h"
#include "loader/split_entry.h"
#include "loader/string_table.h"
#include "loader/text_decoder.h"

namespace {

using qx::WView;

bool Contains(WView s, char16_t c) {
    return s.find(c) != WView::npos;
}

// A view lies inside [lo, hi]; an empty view may also have no storage.
bool Inside(WView v, const char16_t* lo, const char16_t* hi) {
    if (v.empty() && !v.data()) return true;
    return v.data() >= lo && v.data() + v.size() <= hi;
}

// Every key of `model` is in `table` with the same NUL-terminated value, and
// nothing else is.
void CheckTable(const qx::StringTable& table,
                const std::map<std::u16string, std::u16string>& model) {
    FUZZ_CHECK(table.size() == model.size());
    for (const auto& [key, value] : model) {
        FUZZ_CHECK(!key.empty());
        FUZZ_CHECK(!Contains(key, u'='));
        const std::optional<WView> stored = table.Find(key);
        FUZZ_CHECK(stored.has_value());
        FUZZ_CHECK(*stored == value);
        FUZZ_CHECK(stored->data()[stored->size()] == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);

    // Decoding: only FE FF is refused; the text never holds U+001A (it ends
    // the text) and never has more units than the input has bytes.
    size_t skip = 0;
    const bool refused = qx::DetectEncoding(bytes, size, skip) == qx::Encoding::kRefused;
    std::vector<char16_t> text;
    FUZZ_CHECK(qx::DecodeText(bytes, size, text) == !refused);
    if (refused) FUZZ_CHECK(size >= 2 && data[0] == 0xFE && data[1] == 0xFF);
    FUZZ_CHECK(text.size() <= size);
    for (char16_t c : text) FUZZ_CHECK(c != 0x1A);

    // Lines: each read ends just after an LF or after kMaxReadUnits units,
    // the next read starts where it ended, and the piece handed out ends at
    // the read's first NUL. Each entry's key is a non-empty run without "=".
    std::map<std::u16string, std::u16string> model;  // first value of each key wins
    std::vector<qx::StringTable::Entry> entries;
    {
        char16_t* const begin = text.data();
        char16_t* const end = begin + text.size();
        qx::LineReader reader(begin, end);
        char16_t* line;
        size_t len;
        char16_t* at = begin;
        while (reader.Next(line, len)) {
            FUZZ_CHECK(line == at && at < end);
            size_t read = 0;
            while (read < qx::kMaxReadUnits && at + read < end)
                if (at[read++] == u'\n') break;
            const WView whole(at, read);
            FUZZ_CHECK(len == std::min(whole.find(u'\0'), read));
            at += read;
            const WView piece(line, len);

            const bool has_eq = Contains(piece, u'=');
            const bool eq_first = len > 0 && line[0] == u'=';
            qx::StringTable::Entry e;
            const bool added = qx::SplitEntry(line, len, e);
            if (!has_eq || eq_first) FUZZ_CHECK(!added);
            if (!added) continue;
            FUZZ_CHECK(!e.key.empty());
            FUZZ_CHECK(!Contains(e.key, u'='));
            FUZZ_CHECK(Inside(e.key, line, line + len) && Inside(e.value, line, line + len));
            model.emplace(std::u16string(e.key), std::u16string(e.value));
            entries.push_back(e);
        }
        FUZZ_CHECK(at == end);
    }

    qx::StringTable in_memory;
    qx::StringTable::Entry none;
    entries.push_back(none);  // an empty key is passed over, never stored
    std::vector<qx::StringTable::Entry> again = entries;
    in_memory.AddAll(entries);
    CheckTable(in_memory, model);
    in_memory.AddAll(again);  // the same entries once more add nothing
    CheckTable(in_memory, model);

    // Through a file: the same table; loading the same bytes again changes
    // neither a value nor where it is stored.
    static const std::string path = qxfuzz::ScratchDir() + "/loader.ini";
    static const std::u16string wpath = qxfuzz::Widen(path);
    qxfuzz::WriteFile(path, data, size);
    qx::StringTable from_file;
    FUZZ_CHECK(qx::ResourceFileLoader(from_file, wpath.c_str()) ==
               (refused ? qx::kLoadCannotOpen : 0));
    if (refused) {
        FUZZ_CHECK(from_file.size() == 0);
        return 0;
    }
    CheckTable(from_file, model);
    std::vector<const char16_t*> where;
    for (const auto& kv : model) where.push_back(from_file.Find(kv.first)->data());
    FUZZ_CHECK(qx::ResourceFileLoader(from_file, wpath.c_str()) == 0);
    CheckTable(from_file, model);
    size_t i = 0;
    for (const auto& kv : model) FUZZ_CHECK(from_file.Find(kv.first)->data() == where[i++]);
    FUZZ_CHECK(qx::ResourceFileLoader(in_memory, wpath.c_str()) == 0);
    CheckTable(in_memory, model);
    return 0;
}
