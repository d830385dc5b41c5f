#include "loader/utf8_loader.h"

#include <memory>

#include "loader/line_reader.h"
#include "loader/line_rules.h"
#include "loader/split_entry.h"
#include "util/scan.h"
#include "util/utf.h"

namespace qx {

namespace {

// What one line's bytes show.
struct LineShape {
    const char* end;  // just after its LF, or the text's end
    const char* eq;   // its first "=", or null
    bool backslash;   // a backslash in it: maybe an escape
    bool nul;         // a NUL in it, where its one read ends
    bool ascii_key;   // no byte of 0x80 or more before `eq` (when there is one)
};

// One pass over the line, sixteen bytes at a time. Kept inline in the line
// loop: its shape then stays in registers.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline LineShape
ScanLine(const char* p, const char* end) {
    const char* eq = nullptr;
    uint32_t backslashes = 0, nuls = 0;
    uint32_t high = 0;  // bytes of 0x80 or more seen before the first "="
    while (end - p >= static_cast<ptrdiff_t>(Bytes16::kSize)) {
        const Bytes16 v(p);
        const uint32_t at_lf = v.Equal('\n');
        // Only the bytes up to the LF belong to this line.
        const uint32_t mine = BitsBeforeLowest(at_lf, Bytes16::kAll);
        if (!eq) {
            const uint32_t eqs = v.Equal('=') & mine;
            high |= v.High() & BitsBeforeLowest(eqs, mine);
            if (eqs) eq = p + LowestBit(eqs);
        }
        backslashes |= v.Equal('\\') & mine;
        nuls |= v.Equal(0) & mine;
        if (at_lf) return {p + LowestBit(at_lf) + 1, eq, backslashes != 0, nuls != 0, high == 0};
        p += Bytes16::kSize;
    }
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '\n') return {p + 1, eq, backslashes != 0, nuls != 0, high == 0};
        if (c == '=') {
            if (!eq) eq = p;
        } else if (c == '\\') {
            backslashes = 1;
        } else if (c == 0) {
            nuls = 1;
        } else if (!eq && (static_cast<unsigned char>(c) & 0x80)) {
            high = 1;
        }
    }
    return {end, eq, backslashes != 0, nuls != 0, high == 0};
}

// What the observer of a load is told on this path: each line decoded as
// the block loop decodes its text, before anything changes it, then each read
// of it. NoNotes, what the library loads with, costs nothing.
struct NoNotes {
    size_t Line(const char*, size_t) { return 0; }
    void Read(size_t, size_t, const StringTable::Entry*) {}
    void WholeLine(const StringTable::Entry*) {}
};

class ObserverNotes {
public:
    explicit ObserverNotes(LoadObserver& observer) : observer_(observer) {}
    // Tells the observer of the line's text; gives its units.
    size_t Line(const char* line, size_t bytes) {
        if (bytes > cap_) {
            cap_ = bytes;
            text_.reset(new char16_t[cap_]);
        }
        units_ = Utf8TextToUtf16(line, bytes, text_.get());
        observer_.Text(text_.get(), units_);
        at_ = done_;
        done_ += units_;
        return units_;
    }
    // A read of the line, `offset` units into it.
    void Read(size_t offset, size_t len, const StringTable::Entry* entry) {
        observer_.Read(at_ + offset, len, entry);
    }
    // A line of one read: the loader looks at it up to its first NUL.
    void WholeLine(const StringTable::Entry* entry) {
        size_t len = 0;
        while (len < units_ && text_[len]) ++len;
        Read(0, len, entry);
    }

private:
    LoadObserver& observer_;
    std::unique_ptr<char16_t[]> text_;
    size_t cap_ = 0;
    size_t units_ = 0;  // of the last line
    size_t at_ = 0;     // where the last line starts in the whole text
    size_t done_ = 0;
};

// An entry line whose bytes settle it (no escape, no NUL, one read): the key
// before the first "=" less the space the rule drops, the value after it,
// CR LF read as LF. Staged, for the caller to commit once it has decoded the
// next line: the index's slot then comes from memory meanwhile.
template <class Notes>
StringTable::Staged StagePlainEntry(const char* line, const LineShape& shape, StringTable& table,
                                    Notes& notes) QXRES_REQUIRES(table.writers()) {
    const bool space = DropsSpaceBeforeEquals(shape.eq);
    const char* key_end = space ? shape.eq - 1 : shape.eq;
    const char* value = shape.eq + 1;
    const char* value_end = shape.end;
    const bool crlf = EndsWithCrLf(value, value_end);
    if (crlf) value_end -= 2;
    const auto key_bytes = static_cast<size_t>(key_end - line);
    const auto bytes = static_cast<size_t>(value_end - line);
    // UTF-8 never makes more units than it has bytes; one more for the LF.
    char16_t* room = table.EntryRoom(bytes + 3);
    size_t key_len, value_len;
    if (shape.ascii_key && !space) {
        // One decoding for the line: the key's units are its bytes, and the
        // "=" lands just after them, where the key's NUL goes.
        key_len = key_bytes;
        value_len = Utf8ToUtf16(line, bytes, room, bytes) - key_len - 1;
    } else {
        key_len = Utf8ToUtf16(line, key_bytes, room, key_bytes);
        const auto value_bytes = static_cast<size_t>(value_end - value);
        value_len = Utf8ToUtf16(value, value_bytes, room + key_len + 1, value_bytes);
    }
    if (crlf) room[key_len + 1 + value_len++] = u'\n';
    const StringTable::Entry e{WView(room, key_len), WView(room + key_len + 1, value_len)};
    notes.WholeLine(&e);
    return table.Stage(room, key_len, value_len);
}

// A line of one read without a NUL but with an escape, or one that the space
// rule opens: decoded whole into its place in the table, then split (escapes
// replaced) there.
template <class Notes>
void AddLineInPlace(const char* line, size_t bytes, StringTable& table, Notes& notes)
    QXRES_REQUIRES(table.writers()) {
    // Two more units: the NULs of a key that takes the whole line.
    char16_t* room = table.EntryRoom(bytes + 2);
    const size_t units = Utf8TextToUtf16(line, bytes, room);
    StringTable::Entry e;
    const bool is_entry = SplitEntry(room, units, e);
    notes.WholeLine(is_entry ? &e : nullptr);
    if (!is_entry) return;
    // The value, when there is one, starts just after the "=" that ends the key.
    table.AddWritten(const_cast<char16_t*>(e.key.data()), e.key.size(), e.value.size());
}

// Any other line (a NUL in it, or longer than one read): decoded whole, then
// read and split by the block loop's own reads.
class GeneralLines {
public:
    template <class Notes>
    void Load(const char* line, size_t bytes, StringTable& table, Notes& notes)
        QXRES_REQUIRES(table.writers()) {
        if (bytes > cap_) {
            cap_ = bytes;
            buf_.reset(new char16_t[cap_]);
        }
        const size_t units = Utf8TextToUtf16(line, bytes, buf_.get());
        AddReads(buf_.get(), units, table, [&](size_t at, size_t len, const StringTable::Entry* e) {
            notes.Read(at, len, e);
        });
    }

private:
    std::unique_ptr<char16_t[]> buf_;
    size_t cap_ = 0;
};

// After this much text an empty table is sized for the whole of it, as the
// block loop does after its first block.
constexpr size_t kSizingBytes = 32 * 1024;

template <class Notes>
void LoadLines(const char* begin, const char* end, StringTable& table, Notes& notes)
    QXRES_REQUIRES(table.writers()) {
    GeneralLines general;
    bool sized = table.size() != 0;
    // The plain entry staged last, added once the next line is decoded, and
    // before anything else is added, so the first of two equal keys still wins.
    StringTable::Staged staged;
    auto commit = [&]() QXRES_REQUIRES(table.writers()) {
        StringTable::Staged none;
        table.Commit(staged, none);
        staged = {};
    };
    for (const char* p = begin; p < end;) {
        const LineShape shape = ScanLine(p, end);
        const auto bytes = static_cast<size_t>(shape.end - p);
        notes.Line(p, bytes);
        // A line of at most kMaxReadUnits bytes is one read: it has no more units.
        const bool one_read = bytes <= kMaxReadUnits;
        if (!IsEntryLine(p, shape.eq)) {
            // No entry (escapes make no "="), unless the line is longer than
            // one read: a later read may make one.
            if (one_read) {
                notes.WholeLine(nullptr);
            } else {
                commit();
                general.Load(p, bytes, table, notes);
            }
        } else if (!shape.backslash && !shape.nul && one_read && !SpaceOpens(p, shape.eq)) {
            StringTable::Staged next = StagePlainEntry(p, shape, table, notes);
            table.Commit(staged, next);
            staged = next;
        } else if (one_read && !shape.nul) {
            commit();
            AddLineInPlace(p, bytes, table, notes);
        } else {
            commit();
            general.Load(p, bytes, table, notes);
        }
        p = shape.end;
        if (!sized && static_cast<size_t>(p - begin) >= kSizingBytes) {
            commit();
            table.ReserveFor(static_cast<size_t>(p - begin), static_cast<size_t>(end - begin));
            sized = true;
        }
    }
    commit();
}

}  // namespace

void LoadUtf8Text(const char* begin, const char* end, StringTable& table) {
    NoNotes none;
    LoadLines(begin, end, table, none);
}

void LoadUtf8Text(const char* begin, const char* end, StringTable& table, LoadObserver& observer) {
    ObserverNotes notes(observer);
    LoadLines(begin, end, table, notes);
}

}  // namespace qx
