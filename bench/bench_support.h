// What the benchmark programs share: the generated files, keys in a fixed
// random order, UTF-8 to UTF-16, and the peers that parse the same files into
// the same kind of map.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_os.h"

namespace qxbench {

using U16Map = std::map<std::u16string, std::u16string>;
using U16Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// The generated files, relative to the data folder.
inline constexpr const char* kFile2k = "load2k/QXResKor.ini";
inline constexpr const char* kFile20k = "load20k/QXResKor.ini";
inline constexpr const char* kFile20kUtf16 = "load20k_utf16/QXResKor.ini";
inline constexpr const char* kFileDirect = "direct/QXResEng.ini";
inline constexpr const char* kKeys20k = "keys20k.txt";
inline constexpr const char* kKeysDirect = "keys_direct.txt";

// UTF-16 from UTF-8 with the library's own decoder, so that every parser
// pays the same for the conversion.
std::u16string U16(const char* utf8, size_t bytes);
inline std::u16string U16(const std::string& s) {
    return U16(s.data(), s.size());
}

// The whole file (setup only; not timed). Empty when unreadable.
std::string ReadBytes(const std::string& path);

// The lines of a key list written by the generator.
std::vector<std::string> ReadKeys(const std::string& path);

// 0 .. n-1 in an order fixed by `seed`, the same on every platform.
std::vector<size_t> Shuffled(size_t n, uint64_t seed);

// The entries of a generated UTF-8 file as UTF-16 pairs in file order: key up
// to the first "=", the value after it (no line break), escapes untouched.
U16Pairs PairsInFileOrder(const std::string& path);

// What the platform's catalogues hold for a value as GetResource gives it
// (gen_resources.py's catalogue_string): the value less its final LF, and an
// LF then left at its start or its end written as a backslash and "n", which
// msgfmt would refuse under a key that has none.
std::u16string CatalogueString(std::u16string_view ours);

// Holds every key of keys20k.txt against the catalogues built here: dgettext's
// answer, and LoadStringW's by the key's ID (4097-unit buffer), must equal
// CatalogueString(ours(key)). Fails the program on the first difference;
// gives the keys checked in each (0 where a catalogue is not built).
struct CatalogueCheck {
    size_t gettext = 0;
    size_t satellite = 0;
};
CatalogueCheck CheckCatalogues(const std::function<std::u16string(const std::string& key)>& ours);

// Aborts the program with a message: a benchmark on missing data means nothing.
[[noreturn]] void Fail(const std::string& message);

// The peers, each filling `out` with what it parsed (first value of a key
// wins; the generated files repeat no key). False when the peer failed or is
// not built here.
bool HaveInih();
bool InihLoad(const std::string& path, U16Map& out);
bool HaveSimpleIni();
bool SimpleIniLoad(const std::string& path, U16Map& out);
// Loads the file and answers one key of [STRINGTABLE], as a program that
// keeps nothing between calls would.
bool SimpleIniLookup(const std::string& path, const char* key, std::string& value);

}  // namespace qxbench
