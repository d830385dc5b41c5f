#include "inspect/entry_listing.h"

#include "loader/resource_file_loader.h"

namespace qx {

namespace {

// Finds the U+001A at which the loader's text ends (the decoders stop there),
// in the undecoded bytes, and whether anything but blanks and line ends
// follows it.
bool TextAfterEnd(const char* bytes, size_t size, Encoding enc, bool& found) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const size_t step = enc == Encoding::kUtf8 ? 1 : 2;
    size_t at = 0;
    found = false;
    for (; at + step <= size; at += step) {
        const unsigned c = step == 1 ? b[at] : b[at] | (unsigned{b[at + 1]} << 8);
        if (c == 0x1A) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    for (at += step; at + step <= size; at += step) {
        const unsigned c = step == 1 ? b[at] : b[at] | (unsigned{b[at + 1]} << 8);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != 0 && c != 0x1A) return true;
    }
    return false;
}

// Notes each read of the loader's own loop, and keeps the text as decoded,
// which the reads change in place.
class ReadNotes final : public LoadObserver {
public:
    explicit ReadNotes(LoaderInspection& out) : out_(out) {}
    void Text(const char16_t* text, size_t units) override {
        pristine.insert(pristine.end(), text, text + units);
    }
    void Read(size_t offset, size_t len, const StringTable::Entry* entry) override {
        LoaderRead r{};
        r.text.assign(pristine.data() + offset, len);
        r.is_entry = entry != nullptr;
        if (entry) {
            r.key.assign(entry->key);
            r.value.assign(entry->value);
        }
        offsets.push_back(offset);
        out_.reads.push_back(std::move(r));
    }

    std::vector<char16_t> pristine;
    std::vector<size_t> offsets;

private:
    LoaderInspection& out_;
};

}  // namespace

LoaderInspection InspectLoader(const char* bytes, size_t size, StringTable& table) {
    LoaderInspection out;
    size_t skip;
    out.encoding = DetectEncoding(bytes, size, skip);
    ReadNotes notes(out);
    if (!LoadBytes(bytes, size, table, &notes)) return out;
    out.decoded = true;
    const std::vector<char16_t>& pristine = notes.pristine;
    const std::vector<size_t>& offsets = notes.offsets;

    // Each read runs to where the next one starts.
    size_t line_no = 1, part = 0;
    for (size_t i = 0; i < out.reads.size(); ++i) {
        LoaderRead& r = out.reads[i];
        const size_t next = i + 1 < offsets.size() ? offsets[i + 1] : pristine.size();
        r.units = next - offsets[i];
        r.line = line_no;
        r.part = part;
        r.cut_at_nul = r.text.size() < r.units && pristine[offsets[i] + r.text.size()] == 0;
        r.ends_line = pristine[next - 1] == u'\n' || next == pristine.size();
        if (r.ends_line) {
            if (pristine[next - 1] == u'\n') ++line_no;
            part = 0;
        } else {
            ++part;
        }
    }

    bool found;
    out.text_after_end = TextAfterEnd(bytes + skip, size - skip, out.encoding, found);
    if (found) {
        out.text_end_line = 1;
        for (char16_t c : pristine)
            if (c == u'\n') ++out.text_end_line;
    }
    return out;
}

}  // namespace qx
