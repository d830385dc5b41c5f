// The PO reader on arbitrary bytes: it never crashes, and a file it takes
// reads back the same through the writer (keys, sources and translations in
// order), so export and import agree on every text they can carry.
#include <string>

#include "fuzz_support.h"
#include "tools/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    qxtools::Catalog read;
    std::string error;
    if (!qxtools::ReadPo(bytes, "fuzz.po", read, error)) {
        FUZZ_CHECK(error.compare(0, 8, "fuzz.po:") == 0);
        return 0;
    }
    for (const qxtools::Unit& u : read.units) FUZZ_CHECK(u.at >= 1);
    qxtools::Catalog out = read;
    out.language = "fr";  // a template would write no translations
    qxtools::Catalog again;
    FUZZ_CHECK(
        qxtools::ReadPo(qxtools::WritePo(out, "2026-01-01 00:00+0000"), "again.po", again, error));
    FUZZ_CHECK(again.units.size() == read.units.size());
    for (size_t i = 0; i < read.units.size(); ++i) {
        FUZZ_CHECK(again.units[i].key == read.units[i].key);
        FUZZ_CHECK(again.units[i].source == read.units[i].source);
        FUZZ_CHECK(again.units[i].target == read.units[i].target);
        FUZZ_CHECK(again.units[i].c_format == read.units[i].c_format);
    }
    FUZZ_CHECK(again.language == "fr");
    return 0;
}
