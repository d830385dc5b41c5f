// The one hash index under the StringTable and the cross-language cache, with
// keys whose hashes are equal: the index must compare the keys themselves.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <utility>

#include "blocks/hash_index.h"
#include "blocks/key_hash.h"
#include "loader/string_table.h"
#include "match/all_language_cache.h"
#include "unit/support.h"

namespace {

// Two different keys with one KeyHash, found by a birthday search over
// generated keys (a pair turns up after some 80,000 of them).
std::pair<std::u16string, std::u16string> CollidingKeys() {
    std::unordered_map<uint32_t, std::u16string> seen;
    for (uint32_t n = 0;; ++n) {
        std::u16string key = qxtest::U16("KEY_" + std::to_string(n));
        auto [it, fresh] = seen.emplace(qx::KeyHash(key), key);
        if (!fresh) return {it->second, std::move(key)};
    }
}

TEST(HashIndex, KeysThatShareAHashAreToldApartByTheirText) {
    const auto [a, b] = CollidingKeys();
    ASSERT_NE(a, b);
    ASSERT_EQ(qx::KeyHash(a), qx::KeyHash(b));
    const uint32_t hash = qx::KeyHash(a);

    qx::HashIndex both, one;
    for (qx::HashIndex* index : {&both, &one}) {
        qx::HashIndex::Slot* slot = index->Place(a, hash);
        ASSERT_NE(slot, nullptr);
        index->Publish(slot, hash, a.size(), 1, a.c_str());
    }
    qx::HashIndex::Slot* slot = both.Place(b, hash);
    ASSERT_NE(slot, nullptr) << "the second key was taken for the first";
    both.Publish(slot, hash, b.size(), 2, b.c_str());
    EXPECT_EQ(both.Place(a, hash), nullptr);  // held: no second place
    EXPECT_EQ(both.Place(b, hash), nullptr);

    // Each finds its own, and a key that shares a present key's hash is absent.
    EXPECT_EQ(both.Find(a, hash).key, a.c_str());
    EXPECT_EQ(both.Find(b, hash).key, b.c_str());
    EXPECT_EQ(both.Find(b, hash).slot->extra, 2);
    EXPECT_EQ(one.Find(a, hash).key, a.c_str());
    EXPECT_EQ(one.Find(b, hash).slot, nullptr);
}

TEST(HashIndex, TheTableAndTheCacheFindEachCollidingKeysOwnValue) {
    const auto [a, b] = CollidingKeys();
    qx::StringTable table, only_a;
    {
        qx::StringTable::Writer turn(table);
        EXPECT_TRUE(table.Add(a, u"value of a"));
        EXPECT_TRUE(table.Add(b, u"value of b"));
    }
    {
        qx::StringTable::Writer turn(only_a);
        EXPECT_TRUE(only_a.Add(a, u"value of a"));
    }
    EXPECT_EQ(table.Find(a), qx::WView(u"value of a"));
    EXPECT_EQ(table.Find(b), qx::WView(u"value of b"));
    EXPECT_FALSE(only_a.Find(b).has_value());

    qx::AllLanguageCache cache(9);
    qx::AllLanguageCache::Read ra, rb;
    ra.Set(3, u"a in English");
    rb.Set(3, u"b in English");
    cache.Publish(a, qx::KeyHash(a), ra);
    EXPECT_EQ(cache.Find(b), nullptr);
    cache.Publish(b, qx::KeyHash(b), rb);
    ASSERT_NE(cache.Find(a), nullptr);
    ASSERT_NE(cache.Find(b), nullptr);
    EXPECT_EQ(cache.Find(a)->Get(3), u"a in English");
    EXPECT_EQ(cache.Find(b)->Get(3), u"b in English");
    EXPECT_EQ(cache.Find(b)->key(), b);
}

}  // namespace
