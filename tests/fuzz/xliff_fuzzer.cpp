// The XLIFF reader on arbitrary bytes: it never crashes however deep or
// hostile the XML, and the units it takes that XML can hold read back the
// same through the writer.
#include <string>

#include "fuzz_support.h"
#include "tools/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    qxtools::Catalog read;
    std::string error;
    if (!qxtools::ReadXliff(bytes, "fuzz.xlf", read, error)) {
        FUZZ_CHECK(error.compare(0, 8, "fuzz.xlf") == 0);
        return 0;
    }
    qxtools::Catalog out;
    out.language = "fr";
    out.source_language = "en";
    out.original = read.original;
    for (const qxtools::Unit& u : read.units) {
        FUZZ_CHECK(!u.key.empty());
        if (qxtools::XmlCanHold(u.key) && qxtools::XmlCanHold(u.source) &&
            qxtools::XmlCanHold(u.target) && qxtools::XmlCanHold(out.original))
            out.units.push_back(u);
    }
    qxtools::Catalog again;
    FUZZ_CHECK(qxtools::ReadXliff(qxtools::WriteXliff(out), "again.xlf", again, error));
    FUZZ_CHECK(again.units.size() == out.units.size());
    for (size_t i = 0; i < out.units.size(); ++i) {
        FUZZ_CHECK(again.units[i].key == out.units[i].key);
        FUZZ_CHECK(again.units[i].source == out.units[i].source);
        FUZZ_CHECK(again.units[i].target == out.units[i].target);
    }
    return 0;
}
