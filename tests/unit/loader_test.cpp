// The resource file loader, case by case on byte-exact fixture files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "inspect/entry_listing.h"
#include "loader/line_reader.h"
#include "loader/replace_all.h"
#include "loader/resource_file_loader.h"
#include "loader/split_entry.h"
#include "loader/string_table.h"
#include "loader/text_decoder.h"
#include "unit/support.h"
#include "util/utf.h"

using qxtest::U16;

namespace {

struct LoaderCase {
    const char* fixture;
    int32_t result;
    size_t entries;  // entries in the table afterwards
    std::vector<std::pair<std::u16string, std::u16string>> present;
    std::vector<std::u16string> absent = {};
};

std::u16string Stored(const qx::StringTable& t, const std::u16string& key) {
    const std::optional<qx::WView> v = t.Find(key);
    return v ? std::u16string(*v) : u"<absent>";
}

class LoaderTable : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderTable, LoadsExactly) {
    const LoaderCase& c = GetParam();
    qx::StringTable table;
    const std::u16string path = U16(qxtest::FixturePath(std::string("loader/") + c.fixture));
    EXPECT_EQ(qx::ResourceFileLoader(table, path.c_str()), c.result);
    EXPECT_EQ(table.size(), c.entries);
    for (const auto& [key, value] : c.present) {
        EXPECT_EQ(Stored(table, key), value) << qxtest::U8(key);
        // Stored values are NUL-terminated where the pointer exports hand them out.
        if (const std::optional<qx::WView> v = table.Find(key)) {
            EXPECT_EQ(v->data()[v->size()], u'\0');
        }
    }
    for (const auto& key : c.absent) EXPECT_FALSE(table.Contains(key)) << qxtest::U8(key);
}

const std::u16string k2044(2044, u'a');
const std::u16string k2045(2045, u'b');

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LoaderTable,
    ::testing::Values(
        // Encodings: the first bytes decide.
        LoaderCase{
            "basic_utf16.ini",
            qx::kLoadOk,
            3,
            {{u"PRODUCT_NAME", u"Suite\n"}, {u"MAIN_TITLE", u"Main\n"}, {u"BTN_OK", u"OK\n"}},
            {u"[STRINGTABLE]"}},
        LoaderCase{"bom_utf8.ini",
                   qx::kLoadOk,
                   4,
                   {{u"BTN_OK", u"OK\n"}, {u"HELLO", U16("안녕하세요 こんにちは 😀\n")}}},
        LoaderCase{"bom_utf16_twin.ini",
                   qx::kLoadOk,
                   4,
                   {{u"BTN_OK", u"OK\n"}, {u"HELLO", U16("안녕하세요 こんにちは 😀\n")}}},
        LoaderCase{"utf16_no_bom.ini", qx::kLoadOk, 1, {{u"BTN_OK", u"OK\n"}}},
        // UTF-8 without its mark is read as UTF-16LE: nothing usable.
        LoaderCase{"utf8_no_bom.ini", qx::kLoadOk, 0, {}, {u"BTN_OK", u"X"}},
        LoaderCase{"bom_utf16be.ini", qx::kLoadCannotOpen, 0, {}, {u"BTN_OK"}},
        LoaderCase{"empty.ini", qx::kLoadOk, 0, {}, {}},
        LoaderCase{"only_bom.ini", qx::kLoadOk, 0, {}, {}},
        LoaderCase{"missing.ini", qx::kLoadCannotOpen, 0, {}, {}},
        // The one space before "=" goes; two spaces leave one; a tab stays.
        LoaderCase{"space_rule.ini",
                   qx::kLoadOk,
                   5,
                   {{u"KEY1", u"v\n"},
                    {u"KEY2 ", u"v\n"},
                    {u"KEY3\t", u"v\n"},
                    {u" KEY4", u"v\n"},
                    {u"KEY5", u" v\n"}},
                   {u"KEY2", u"KEY3", u"KEY4"}},
        // Splitting: first "=" decides; non-entry lines add nothing; a comment
        // holding "=" is an entry; " =x" gives its LF to the key.
        LoaderCase{"split.ini",
                   qx::kLoadOk,
                   4,
                   {{u"A", u"B=C\n"}, {u"E", u"\n"}, {u";C", u"1\n"}, {u"x\n", u""}},
                   {u"", u"noequals\n", u"[SECTION]\n", u"value\n"}},
        LoaderCase{"last_empty.ini", qx::kLoadOk, 2, {{u"K", u"1\n"}, {u"KEY", u""}}},
        // Escapes in table order, key part included.
        LoaderCase{"escapes.ini",
                   qx::kLoadOk,
                   11,
                   {{u"MSG", u"a\tb\n\n"},
                    {u"A\tB", u"1\n"},
                    {u"V1", u"\\\n\n"},
                    {u"V2", u"\\\\\n"},
                    {u"V3", u"?\n"},
                    {u"V4", u"\\x\n"},
                    {u"V5", u"\\=\n"},
                    {u"V6", u"\\\a\n"},
                    {u"V7", u"\\\"\n"},
                    {u"V8", u"end\\\n"},
                    {u"ALL", u"\a\b\f\r\v'\"?\n"}}},
        LoaderCase{"duplicate.ini", qx::kLoadOk, 2, {{u"K", u"first\n"}, {u"L", u"only\n"}}},
        // U+001A ends the text in the middle of a line.
        LoaderCase{"ctrl_z.ini", qx::kLoadOk, 2, {{u"A", u"1\n"}, {u"B", u"2"}}, {u"C", u"D"}},
        // A line ends at its first U+0000.
        LoaderCase{"nul_in_line.ini", qx::kLoadOk, 2, {{u"A", u"x"}, {u"B", u"y\n"}}, {u"junk"}},
        LoaderCase{"last_line_no_lf.ini", qx::kLoadOk, 2, {{u"A", u"1\n"}, {u"B", u"2"}}},
        // A lone CR is an ordinary character.
        LoaderCase{"lone_cr.ini", qx::kLoadOk, 2, {{u"A", u"x\ry\n"}, {u"B", u"z\r"}}},
        // 2046 units and LF arrive as one piece; 2047 and LF as two, the LF alone adding nothing.
        LoaderCase{"line_2046.ini", qx::kLoadOk, 2, {{u"K", k2044 + u"\n"}, {u"NEXT", u"1\n"}}},
        LoaderCase{"line_2047.ini", qx::kLoadOk, 2, {{u"K", k2045}, {u"NEXT", u"1\n"}}},
        // Longer than 1023 after the escapes: kept whole, nothing cut.
        LoaderCase{"line_1500_escapes.ini",
                   qx::kLoadOk,
                   2,
                   {{u"LONG", std::u16string(1495, u'c') + u"\n\n"}, {u"NEXT", u"1\n"}}},
        LoaderCase{"lone_surrogate.ini", qx::kLoadOk, 1, {{u"S", std::u16string(u"\xDC00x\n")}}}),
    [](const auto& test) {
        std::string n = test.param.fixture;
        return n.substr(0, n.find('.'));
    });

TEST(Loader, NullPathGives87AndKeepsTheTable) {
    qx::StringTable table;
    EXPECT_EQ(qx::ResourceFileLoader(table, nullptr), qx::kLoadNullPath);
    EXPECT_EQ(table.size(), 0u);
}

TEST(Loader, LaterFilesOnlyAddKeysTheTableLacks) {
    qx::StringTable table;
    const auto a = U16(qxtest::FixturePath("loader/lang_a.ini"));
    const auto b = U16(qxtest::FixturePath("loader/lang_b.ini"));
    ASSERT_EQ(qx::ResourceFileLoader(table, a.c_str()), qx::kLoadOk);
    const std::optional<qx::WView> common = table.Find(u"COMMON");
    ASSERT_TRUE(common.has_value());
    const char16_t* before = common->data();
    ASSERT_EQ(qx::ResourceFileLoader(table, b.c_str()), qx::kLoadOk);
    EXPECT_EQ(Stored(table, u"COMMON"), u"from A\n");
    EXPECT_EQ(Stored(table, u"ONLY_B"), u"b\n");
    EXPECT_EQ(table.Find(u"COMMON")->data(), before);  // values never move
    // Loading the same file again changes nothing.
    ASSERT_EQ(qx::ResourceFileLoader(table, a.c_str()), qx::kLoadOk);
    EXPECT_EQ(table.size(), 3u);
}

// The loader's rules written out plainly, apart from the library's code (no
// decoder, reader or splitter of its own): the reference large files are
// held to. As README.md and the escape table state them.
namespace reference {

// UTF-8 in text mode: each ill-formed sequence (a lead byte with the
// continuation bytes it claims, or one byte that starts none) is one U+FFFD.
std::u16string DecodeUtf8(const std::string& bytes) {
    std::u16string out;
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t need = 0;
        unsigned cp = 0, least = 0;
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) need = 1, cp = c & 0x1Fu, least = 0x80;
        if (c >= 0xE0 && c <= 0xEF) need = 2, cp = c & 0x0Fu, least = 0x800;
        if (c >= 0xF0 && c <= 0xF4) need = 3, cp = c & 0x07u, least = 0x10000;
        size_t got = 0;
        while (got < need && i + 1 + got < bytes.size() &&
               (static_cast<unsigned char>(bytes[i + 1 + got]) & 0xC0) == 0x80) {
            cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + 1 + got]) & 0x3Fu);
            ++got;
        }
        const bool bad = need == 0 || got < need || cp < least || cp > 0x10FFFF ||
                         (cp >= 0xD800 && cp <= 0xDFFF);
        i += 1 + got;
        if (bad) {
            out += u'\xFFFD';
        } else if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// A file's text: EF BB BF marks UTF-8, anything else is UTF-16LE (FF FE
// skipped, an odd last byte dropped); CR LF reads as LF, and U+001A ends it.
std::u16string Text(const std::string& bytes) {
    std::u16string units;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        units = DecodeUtf8(bytes.substr(3));
    } else {
        const size_t skip = bytes.compare(0, 2, "\xFF\xFE") == 0 ? 2 : 0;
        for (size_t i = skip; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    std::u16string text;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == 0x1A) break;
        if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') continue;
        text += units[i];
    }
    return text;
}

// Every occurrence of `from` replaced, left to right, the search resuming
// after what was put in.
void ReplaceEvery(std::u16string& line, const std::u16string& from, char16_t to) {
    for (size_t at = line.find(from); at != std::u16string::npos; at = line.find(from, at + 1))
        line.replace(at, from.size(), 1, to);
}

std::map<std::u16string, std::u16string> Entries(const std::string& bytes) {
    static const std::pair<char16_t, char16_t> kEscapes[] = {
        {u'a', u'\a'}, {u'b', u'\b'},  {u'f', u'\f'}, {u'n', u'\n'},  {u'r', u'\r'}, {u't', u'\t'},
        {u'v', u'\v'}, {u'\'', u'\''}, {u'"', u'"'},  {u'\\', u'\\'}, {u'?', u'?'}};
    const std::u16string text = Text(bytes);
    std::map<std::u16string, std::u16string> entries;
    for (size_t at = 0; at < text.size();) {
        // A read: up to and including LF, at most 2047 units; its line ends
        // at its first U+0000.
        size_t n = 0;
        while (n < 2047 && at + n < text.size())
            if (text[at + n++] == u'\n') break;
        std::u16string line = text.substr(at, n);
        at += n;
        line = line.substr(0, line.find(u'\0'));
        const size_t eq = line.find(u'=');
        if (eq == std::u16string::npos || eq == 0) continue;
        if (line[eq - 1] == u' ') line.erase(eq - 1, 1);
        for (const auto& [letter, replacement] : kEscapes)
            ReplaceEvery(line, std::u16string{u'\\', letter}, replacement);
        const size_t k = line.find_first_not_of(u'=');
        if (k == std::u16string::npos) continue;
        const size_t key_end = line.find(u'=', k);
        const std::u16string key =
            line.substr(k, key_end == std::u16string::npos ? line.npos : key_end - k);
        if (key.empty()) continue;
        entries.emplace(key, key_end == std::u16string::npos ? u"" : line.substr(key_end + 1));
    }
    return entries;
}

}  // namespace reference

// Lines of every kind the loader tells apart, drawn at random: mostly entries
// of their own key, some repeating an earlier key (the first stays), some
// without "=", lines longer than a read and now and then than a block, lines
// opening with something other than a key, and within them the pieces that
// fall on the blocks' edges (CR LF, lone CR, multi-byte and cut UTF-8,
// surrogate pairs, U+0000, escapes). About `bytes` bytes.
std::string LinesOfEveryKind(uint64_t seed, size_t bytes) {
    const char* const pieces[] = {"=",
                                  "\r\n",
                                  "\r",
                                  "\n",
                                  " ",
                                  "K",
                                  "KEY_",
                                  "v",
                                  "\xED\x95\x9C",      // Hangul
                                  "\xF0\x9F\x98\x80",  // a surrogate pair
                                  "\xE2\x82",          // a cut sequence
                                  "\\n",
                                  "\\\\",
                                  "\\t",
                                  "\\?",
                                  "\t",
                                  "x y",
                                  "ABCDEFGHIJKLMNOP",
                                  "\x80",
                                  "\xC3\xA9"};
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    std::string text;
    for (size_t n = 0; text.size() < bytes; ++n) {
        const uint64_t r = next();
        const std::string key = "KEY_" + std::to_string(r % 4 == 0 ? r % (n + 1) : n);
        if (r % 211 == 0) {  // longer than one read; now and then than a block
            text += key + "=" + std::string(r % 5 == 0 ? 40000 : 2100, 'w') + "\r\n";
            continue;
        }
        if (r % 89 == 0) text += std::string("Z\0z=nul", 7);
        // Now and then a line that opens with something other than a key: a
        // space, "=", " =", a byte of another script...
        static const char* const openers[] = {" ",    "=",  " =",       "==", "\xED\x95\x9C",
                                              "\xE2", "\\", " \xC3\xA9"};
        if (r % 7 == 3) text += openers[(r >> 8) % (sizeof openers / sizeof openers[0])];
        text += key;
        if (r % 13) text += "=";
        for (uint64_t i = next() % 12; i > 0; --i)
            text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
        text += (r & 1) ? "\r\n" : "\n";
    }
    return text;
}

// Files of megabytes, decoded block by block (UTF-16LE) or read straight from
// their bytes (UTF-8), give the table the plainly written rules give, and the
// one the whole text decoded at once gives: lines of every kind fall on the
// blocks' edges, with and without a U+001A that ends the text.
TEST(Loader, LargeFilesLoadAsTheWholeTextReadsThem) {
    for (const bool utf16 : {false, true}) {
        for (const bool ctrl_z : {false, true}) {
            SCOPED_TRACE(std::string(utf16 ? "UTF-16LE" : "UTF-8") + (ctrl_z ? ", U+001A" : ""));
            std::string text = LinesOfEveryKind(
                0x9E3779B97F4A7C15ULL ^ (utf16 ? 1u : 0u) ^ (ctrl_z ? 2u : 0u), size_t{3} << 20);
            if (ctrl_z) text.insert(text.size() / 2 + 3, "\x1A");
            std::string bytes;
            if (!utf16) {
                bytes = "\xEF\xBB\xBF" + text;
            } else {
                // The UTF-16 file holds the same bytes widened one by one: every
                // unit below 256, so the lines are the same.
                bytes = "\xFF\xFE";
                for (char c : text) bytes += {c, '\0'};
            }
            qxtest::TempDir dir;
            const std::u16string path = U16(dir.Write("big.ini", bytes));

            // The reference, written apart from the library.
            const std::map<std::u16string, std::u16string> model = reference::Entries(bytes);
            ASSERT_GT(model.size(), 5000u);
            // And the library's own pieces over the whole text at once.
            std::vector<char16_t> whole;
            ASSERT_TRUE(qx::DecodeText(bytes.data(), bytes.size(), whole));
            std::map<std::u16string, std::u16string> pieces;
            qx::LineReader reader(whole.data(), whole.data() + whole.size());
            char16_t* line;
            size_t len;
            while (reader.Next(line, len)) {
                qx::StringTable::Entry e;
                if (qx::SplitEntry(line, len, e))
                    pieces.emplace(std::u16string(e.key), std::u16string(e.value));
            }
            EXPECT_TRUE(pieces == model) << "the whole text's pieces and the rules differ";

            qx::StringTable table;
            ASSERT_EQ(qx::ResourceFileLoader(table, path.c_str()), qx::kLoadOk);
            EXPECT_EQ(table.size(), model.size());
            size_t wrong = 0;
            for (const auto& [k, v] : model)
                if (Stored(table, k) != v && ++wrong <= 3)
                    ADD_FAILURE() << "key " << qxtest::U8(k) << ": " << qxtest::U8(Stored(table, k))
                                  << " against " << qxtest::U8(v);
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// The UTF-8 path adds a plain line's entry only once it has decoded the next
// line; whatever kind of line comes next, the first of two equal keys wins,
// an entry after a refused one keeps its text, and the last line of the text
// is added too.
TEST(Loader, TheFirstOfTwoEqualKeysOnNeighbouringLinesWins) {
    const std::string long_value(2100, 'w');  // longer than one read
    const struct {
        const char* what;
        std::string text;
        std::map<std::u16string, std::u16string> table;
    } cases[] = {
        {"plain, plain", "K=a\r\nK=b\r\n", {{u"K", u"a\n"}}},
        {"plain, escape", "K=a\r\nK=b\\t\r\n", {{u"K", u"a\n"}}},
        {"escape, plain", "K=a\\t\r\nK=b\r\n", {{u"K", u"a\t\n"}}},
        {"plain, NUL", "K=a\nK=b" + std::string(1, '\0') + "c\n", {{u"K", u"a\n"}}},
        {"plain, longer than a read", "K=a\nK=" + long_value + "\n", {{u"K", u"a\n"}}},
        {"plain, no entry, plain", "K=a\n; note\nK=b\n", {{u"K", u"a\n"}}},
        {"plain, other, plain", "K=a\nL=x\nK=b\n", {{u"K", u"a\n"}, {u"L", u"x\n"}}},
        {"refused, then others",
         "K=a\nK=b\nL=x\nM=y\nK=c\nN=\xEA\xB0\x80\n",
         {{u"K", u"a\n"}, {u"L", u"x\n"}, {u"M", u"y\n"}, {u"N", u"\uAC00\n"}}},
        {"the last line, without a line break", "L=x\nK=a", {{u"K", u"a"}, {u"L", u"x\n"}}},
        {"plain, space opens the next", "K=a\n =K=b\n", {{u"K", u"a\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = "\xEF\xBB\xBF" + c.text;
        qx::StringTable table;
        ASSERT_TRUE(qx::LoadBytes(bytes.data(), bytes.size(), table));
        EXPECT_EQ(table.size(), c.table.size());
        for (const auto& [k, v] : c.table) EXPECT_EQ(Stored(table, k), v) << qxtest::U8(k);
    }
}

// A file loaded again adds nothing, and holds no more memory: the room each
// of its lines was decoded into is given back, as the first load sized the
// table for the file once.
TEST(Loader, AFileLoadedAgainHoldsNoMoreMemory) {
    std::string bytes = "\xEF\xBB\xBF";
    for (int i = 0; bytes.size() < 300 * 1024; ++i)
        bytes += "KEY_" + std::to_string(i) + "=value " + std::to_string(i * 7) + "\r\n";
    qx::StringTable table;
    ASSERT_TRUE(qx::LoadBytes(bytes.data(), bytes.size(), table));
    const size_t entries = table.size(), held = table.bytes_held();
    for (int again = 0; again < 3; ++again) {
        ASSERT_TRUE(qx::LoadBytes(bytes.data(), bytes.size(), table));
        EXPECT_EQ(table.size(), entries);
        EXPECT_EQ(table.bytes_held(), held) << "load " << again + 2;
    }
    EXPECT_EQ(Stored(table, u"KEY_10"), u"value 70\n");
}

// What `qxres check` lists of a file is what runs for it: the reads an
// observer is told of on the UTF-8 fast path are those the block loop makes of
// the same text in UTF-16LE, entry for entry.
TEST(Loader, TheObserverSeesTheUtf8PathAsTheBlockLoop) {
    const std::string text = LinesOfEveryKind(0xC0FFEE, 400 * 1024);
    const std::string utf8 = "\xEF\xBB\xBF" + text;
    // The same units in UTF-16LE, before the text mode's rules, which both
    // loads then apply.
    const std::string utf16 = "\xFF\xFE" + qxtest::Utf16Le(qx::ToUtf16(text));
    qx::StringTable fast, blocks;
    const qx::LoaderInspection a = qx::InspectLoader(utf8.data(), utf8.size(), fast);
    const qx::LoaderInspection b = qx::InspectLoader(utf16.data(), utf16.size(), blocks);
    ASSERT_EQ(a.encoding, qx::Encoding::kUtf8);
    ASSERT_EQ(b.encoding, qx::Encoding::kUtf16Le);
    ASSERT_EQ(a.reads.size(), b.reads.size());
    ASSERT_GT(a.reads.size(), 5000u);
    size_t wrong = 0;
    for (size_t i = 0; i < a.reads.size(); ++i) {
        const qx::LoaderRead& x = a.reads[i];
        const qx::LoaderRead& y = b.reads[i];
        const bool same = x.line == y.line && x.part == y.part && x.units == y.units &&
                          x.ends_line == y.ends_line && x.cut_at_nul == y.cut_at_nul &&
                          x.text == y.text && x.is_entry == y.is_entry && x.key == y.key &&
                          x.value == y.value;
        if (!same && ++wrong <= 3)
            ADD_FAILURE() << "read " << i << " (line " << y.line << "): " << qxtest::U8(x.text)
                          << " against " << qxtest::U8(y.text);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(fast.size(), blocks.size());

    // And it is the fast path that is observed: it hands the text out line
    // by line, where the block loop hands out blocks of many lines.
    struct Pieces final : qx::LoadObserver {
        size_t pieces = 0, whole_lines = 0;
        void Text(const char16_t* t, size_t n) override {
            ++pieces;
            if (n && std::count(t, t + n, u'\n') == (t[n - 1] == u'\n' ? 1 : 0)) ++whole_lines;
        }
        void Read(size_t, size_t, const qx::StringTable::Entry*) override {}
    } lines, blocks_of_lines;
    qx::StringTable t1, t2;
    ASSERT_TRUE(qx::LoadBytes(utf8.data(), utf8.size(), t1, &lines));
    ASSERT_TRUE(qx::LoadBytes(utf16.data(), utf16.size(), t2, &blocks_of_lines));
    EXPECT_EQ(lines.whole_lines, lines.pieces);
    EXPECT_GT(lines.pieces, 100 * blocks_of_lines.pieces);
}

TEST(Loader, LinesLongerThanOneReadAreCutInto2047UnitPieces) {
    // 5000 units without LF: pieces of 2047, 2047 and 906, each its own line.
    std::u16string text = u"K=" + std::u16string(2045, u'x') + u"L=" + std::u16string(2045, u'y') +
                          u"M=" + std::u16string(904, u'z');
    std::vector<char16_t> buf(text.begin(), text.end());
    qx::LineReader r(buf.data(), buf.data() + buf.size());
    std::vector<size_t> lens;
    char16_t* line;
    size_t len;
    while (r.Next(line, len)) lens.push_back(len);
    EXPECT_EQ(lens, (std::vector<size_t>{2047, 2047, 906}));
}

TEST(ReplaceAll, EmptyOperandsGive16003AndChangeNothing) {
    std::u16string s = u"a\\nb";
    size_t len = s.size();
    EXPECT_EQ(qx::ReplaceAll(s.data(), len, u"", u"x"), qx::kBufferTooSmall);
    EXPECT_EQ(qx::ReplaceAll(s.data(), len, u"\\n", u""), qx::kBufferTooSmall);
    size_t zero = 0;
    EXPECT_EQ(qx::ReplaceAll(s.data(), zero, u"\\n", u"\n"), qx::kBufferTooSmall);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(qx::ReplaceAll(s.data(), len, u"\\n", u"\n"), qx::kOk);
    EXPECT_EQ(std::u16string(s.data(), len), u"a\nb");
}

TEST(ReplaceAll, ResumesAfterTheInsertedText) {
    // Four backslashes become two: the inserted one is not paired again.
    std::u16string s = u"\\\\\\\\";
    size_t len = s.size();
    qx::ReplaceAll(s.data(), len, u"\\\\", u"\\");
    EXPECT_EQ(std::u16string(s.data(), len), u"\\\\");
}

TEST(StringTable, ManyEntriesInAnyOrderKeepTheFirstValueAndFindAll) {
    // Random order with duplicates across two batches, as two files would add
    // them; keys that share their first units and keys that do not, short and
    // long (the hash takes four units at a time); the index grows many times
    // over, and no value moves when it does.
    for (const size_t batch_size : {size_t{1500}, size_t{12000}}) {
        std::vector<std::u16string> keys, values;
        for (size_t i = 0; i < 2 * batch_size; ++i) {
            const size_t n = (i * 7919) % (batch_size * 4 / 3);
            keys.push_back(U16((n % 3 ? "KEY_" : "") + std::to_string(n) +
                               (n % 5 ? "" : "_\xC3\xA9") + (n % 7 ? "" : "_LONGER_TAIL")));
            values.push_back(U16("v" + std::to_string(i)));
        }
        qx::StringTable table;
        std::map<std::u16string, std::u16string> model;
        std::map<std::u16string, const char16_t*> where;
        for (size_t batch = 0; batch < 2; ++batch) {
            std::vector<qx::StringTable::Entry> entries;
            for (size_t i = batch * batch_size; i < (batch + 1) * batch_size; ++i) {
                entries.push_back({keys[i], values[i]});
                model.emplace(keys[i], values[i]);
            }
            table.AddAll(entries);
            if (batch == 0)
                for (const auto& kv : model) where[kv.first] = table.Find(kv.first)->data();
        }
        ASSERT_EQ(table.size(), model.size()) << batch_size;
        for (const auto& [k, v] : model) EXPECT_EQ(Stored(table, k), v);
        for (const auto& [k, p] : where) EXPECT_EQ(table.Find(k)->data(), p);
        // A key one unit shorter or longer than a stored one is another key.
        for (const auto& kv : model) {
            const std::u16string shorter = kv.first.substr(0, kv.first.size() - 1);
            EXPECT_EQ(table.Contains(shorter), model.count(shorter) == 1);
            EXPECT_FALSE(table.Contains(kv.first + u"X"));
        }
    }
}

// Empty keys and over-long keys or values are not stored; a value of the
// longest kept length is.
TEST(StringTable, RefusesWhatItCannotHold) {
    qx::StringTable table;
    const std::u16string longest(qx::StringTable::kMaxUnits, u'v');
    const std::u16string too_long(qx::StringTable::kMaxUnits + 1, u'v');
    EXPECT_FALSE(table.Add(u"", u"v"));
    EXPECT_FALSE(table.Add(too_long, u"v"));
    EXPECT_FALSE(table.Add(u"K", too_long));
    EXPECT_TRUE(table.Add(u"K", longest));
    EXPECT_FALSE(table.Add(u"K", u"second"));
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(Stored(table, u"K"), longest);
    EXPECT_EQ(table.Find(u"K")->data()[longest.size()], u'\0');
}

}  // namespace
