// The planning of an import on arbitrary bytes: a language file (the first
// part of the input, its length in two bytes) and a PO file (the rest). A
// plan that is accepted gives a file that the loader reads with every asked
// text and every other key as before, and planning the same changes on it
// again changes nothing.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/catalogue.h"
#include "tools/formats.h"
#include "util/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qxfuzz::Input in(data, size);
    const size_t file_bytes = in.U16();
    const std::string file = in.Bytes(file_bytes);
    const std::string po = in.Rest();

    qxtools::Catalog cat;
    std::string error;
    if (!qxtools::ReadPo(po, "fuzz.po", cat, error)) return 0;
    std::vector<qxtools::Change> changes;
    for (const qxtools::Unit& u : cat.units)
        if (!u.target.empty() && qxtools::ValidUtf8(u.key) && qxtools::ValidUtf8(u.target))
            changes.push_back({qx::ToUtf16(u.key), qx::ToUtf16(u.target), "fuzz.po"});

    const qxtools::Catalogue before = qxtools::CatalogueFromBytes(file, "QXResFra.ini");
    qxtools::FilePlan plan;
    if (!qxtools::PlanChanges(before, changes, plan, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    if (!plan.changed) {
        FUZZ_CHECK(plan.bytes == file);
        return 0;
    }
    const qxtools::Catalogue after = qxtools::CatalogueFromBytes(plan.bytes, "QXResFra.ini");
    FUZZ_CHECK(after.state == qxtools::CatalogueState::kRead);
    // An absent or empty file has no encoding of its own and becomes UTF-8.
    FUZZ_CHECK(after.encoding == (file.empty() ? qx::Encoding::kUtf8 : before.encoding));
    for (const qxtools::PlannedChange& p : plan.changes) {
        const qxtools::CatalogueEntry* e = after.Find(p.key);
        FUZZ_CHECK(e && e->text == p.new_text);
    }
    for (const qxtools::CatalogueEntry& e : before.entries) {
        bool asked = false;
        for (const qxtools::PlannedChange& p : plan.changes) asked = asked || p.key == e.key;
        if (asked) continue;
        const qxtools::CatalogueEntry* now = after.Find(e.key);
        FUZZ_CHECK(now && now->text == e.text);
    }
    qxtools::FilePlan again;
    FUZZ_CHECK(qxtools::PlanChanges(after, changes, again, error));
    FUZZ_CHECK(!again.changed);
    return 0;
}
