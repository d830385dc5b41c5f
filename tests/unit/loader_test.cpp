// The resource file loader, case by case on byte-exact fixture files.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "loader/line_reader.h"
#include "loader/replace_all.h"
#include "loader/resource_file_loader.h"
#include "loader/split_entry.h"
#include "loader/string_table.h"
#include "loader/text_decoder.h"
#include "unit/support.h"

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
            0,
            3,
            {{u"PRODUCT_NAME", u"Suite\n"}, {u"MAIN_TITLE", u"Main\n"}, {u"BTN_OK", u"OK\n"}},
            {u"[STRINGTABLE]"}},
        LoaderCase{"bom_utf8.ini",
                   0,
                   4,
                   {{u"BTN_OK", u"OK\n"}, {u"HELLO", U16("안녕하세요 こんにちは 😀\n")}}},
        LoaderCase{"bom_utf16_twin.ini",
                   0,
                   4,
                   {{u"BTN_OK", u"OK\n"}, {u"HELLO", U16("안녕하세요 こんにちは 😀\n")}}},
        LoaderCase{"utf16_no_bom.ini", 0, 1, {{u"BTN_OK", u"OK\n"}}},
        // UTF-8 without its mark is read as UTF-16LE: nothing usable.
        LoaderCase{"utf8_no_bom.ini", 0, 0, {}, {u"BTN_OK", u"X"}},
        LoaderCase{"bom_utf16be.ini", 1, 0, {}, {u"BTN_OK"}}, LoaderCase{"empty.ini", 0, 0, {}, {}},
        LoaderCase{"only_bom.ini", 0, 0, {}, {}}, LoaderCase{"missing.ini", 1, 0, {}, {}},
        // The one space before "=" goes; two spaces leave one; a tab stays.
        LoaderCase{"space_rule.ini",
                   0,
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
                   0,
                   4,
                   {{u"A", u"B=C\n"}, {u"E", u"\n"}, {u";C", u"1\n"}, {u"x\n", u""}},
                   {u"", u"noequals\n", u"[SECTION]\n", u"value\n"}},
        LoaderCase{"last_empty.ini", 0, 2, {{u"K", u"1\n"}, {u"KEY", u""}}},
        // Escapes in table order, key part included.
        LoaderCase{"escapes.ini",
                   0,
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
        LoaderCase{"duplicate.ini", 0, 2, {{u"K", u"first\n"}, {u"L", u"only\n"}}},
        // U+001A ends the text in the middle of a line.
        LoaderCase{"ctrl_z.ini", 0, 2, {{u"A", u"1\n"}, {u"B", u"2"}}, {u"C", u"D"}},
        // A line ends at its first U+0000.
        LoaderCase{"nul_in_line.ini", 0, 2, {{u"A", u"x"}, {u"B", u"y\n"}}, {u"junk"}},
        LoaderCase{"last_line_no_lf.ini", 0, 2, {{u"A", u"1\n"}, {u"B", u"2"}}},
        // A lone CR is an ordinary character.
        LoaderCase{"lone_cr.ini", 0, 2, {{u"A", u"x\ry\n"}, {u"B", u"z\r"}}},
        // 2046 units and LF arrive as one piece; 2047 and LF as two, the LF alone adding nothing.
        LoaderCase{"line_2046.ini", 0, 2, {{u"K", k2044 + u"\n"}, {u"NEXT", u"1\n"}}},
        LoaderCase{"line_2047.ini", 0, 2, {{u"K", k2045}, {u"NEXT", u"1\n"}}},
        // Longer than 1023 after the escapes: kept whole, nothing cut.
        LoaderCase{"line_1500_escapes.ini",
                   0,
                   2,
                   {{u"LONG", std::u16string(1495, u'c') + u"\n\n"}, {u"NEXT", u"1\n"}}},
        LoaderCase{"lone_surrogate.ini", 0, 1, {{u"S", std::u16string(u"\xDC00x\n")}}}),
    [](const auto& test) {
        std::string n = test.param.fixture;
        return n.substr(0, n.find('.'));
    });

TEST(Loader, NullPathGives87AndKeepsTheTable) {
    qx::StringTable table;
    EXPECT_EQ(qx::ResourceFileLoader(table, nullptr), 87);
    EXPECT_EQ(table.size(), 0u);
}

TEST(Loader, LaterFilesOnlyAddKeysTheTableLacks) {
    qx::StringTable table;
    const auto a = U16(qxtest::FixturePath("loader/lang_a.ini"));
    const auto b = U16(qxtest::FixturePath("loader/lang_b.ini"));
    ASSERT_EQ(qx::ResourceFileLoader(table, a.c_str()), 0);
    const std::optional<qx::WView> common = table.Find(u"COMMON");
    ASSERT_TRUE(common.has_value());
    const char16_t* before = common->data();
    ASSERT_EQ(qx::ResourceFileLoader(table, b.c_str()), 0);
    EXPECT_EQ(Stored(table, u"COMMON"), u"from A\n");
    EXPECT_EQ(Stored(table, u"ONLY_B"), u"b\n");
    EXPECT_EQ(table.Find(u"COMMON")->data(), before);  // values never move
    // Loading the same file again changes nothing.
    ASSERT_EQ(qx::ResourceFileLoader(table, a.c_str()), 0);
    EXPECT_EQ(table.size(), 3u);
}

// Files of megabytes, decoded block by block, give the table the whole text
// decoded at once would: lines of every kind fall on the blocks' edges (CR LF,
// lone CR, multi-byte and cut UTF-8, surrogate pairs, U+0000, lines longer
// than a read or a block, escapes), in UTF-8 and in UTF-16LE, with and
// without a U+001A that ends the text.
TEST(Loader, LargeFilesLoadAsTheWholeTextReadsThem) {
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
    for (const bool utf16 : {false, true}) {
        for (const bool ctrl_z : {false, true}) {
            SCOPED_TRACE(std::string(utf16 ? "UTF-16LE" : "UTF-8") + (ctrl_z ? ", U+001A" : ""));
            uint64_t seed = 0x9E3779B97F4A7C15ULL ^ (utf16 ? 1 : 0) ^ (ctrl_z ? 2 : 0);
            auto next = [&seed] {
                seed ^= seed << 13;
                seed ^= seed >> 7;
                seed ^= seed << 17;
                return seed;
            };
            // Mostly entries of their own key, some repeating an earlier key
            // (the first stays), some lines without "=".
            std::string text;
            for (size_t n = 0; text.size() < (size_t{3} << 20); ++n) {
                const uint64_t r = next();
                const std::string key = "KEY_" + std::to_string(r % 4 == 0 ? r % (n + 1) : n);
                if (r % 211 == 0) {  // longer than one read; now and then than a block
                    text += key + "=" + std::string(r % 5 == 0 ? 40000 : 2100, 'w') + "\r\n";
                    continue;
                }
                if (r % 89 == 0) text += std::string("Z\0z=nul", 7);
                // Now and then a line that opens with something other than a
                // key: a space, "=", " =", a byte of another script...
                static const char* const openers[] = {
                    " ", "=", " =", "==", "\xED\x95\x9C", "\xE2", "\\", " \xC3\xA9"};
                if (r % 7 == 3) text += openers[(r >> 8) % (sizeof openers / sizeof openers[0])];
                text += key;
                if (r % 13) text += "=";
                for (int i = static_cast<int>(next() % 12); i > 0; --i)
                    text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
                text += (r & 1) ? "\r\n" : "\n";
            }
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

            // The reference: the whole text decoded, then cut into lines.
            std::vector<char16_t> whole;
            ASSERT_TRUE(qx::DecodeText(bytes.data(), bytes.size(), whole));
            std::map<std::u16string, std::u16string> model;
            qx::LineReader reader(whole.data(), whole.data() + whole.size());
            char16_t* line;
            size_t len;
            while (reader.Next(line, len)) {
                qx::StringTable::Entry e;
                if (qx::SplitEntry(line, len, e))
                    model.emplace(std::u16string(e.key), std::u16string(e.value));
            }
            ASSERT_GT(model.size(), 5000u);

            qx::StringTable table;
            ASSERT_EQ(qx::ResourceFileLoader(table, path.c_str()), 0);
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
    EXPECT_EQ(qx::ReplaceAll(s.data(), len, u"", u"x"), 16003);
    EXPECT_EQ(qx::ReplaceAll(s.data(), len, u"\\n", u""), 16003);
    size_t zero = 0;
    EXPECT_EQ(qx::ReplaceAll(s.data(), zero, u"\\n", u"\n"), 16003);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(qx::ReplaceAll(s.data(), len, u"\\n", u"\n"), 0);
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
