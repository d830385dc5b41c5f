// The one hash index under the StringTable and the cross-language cache, with
// keys whose hashes are equal: the index must compare the keys themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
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

// Readers never lock: a lookup of the table finishes while a writer holds the
// table's turn, and one of the cache lets a writer publish while it probes. A
// reader that took the writers' lock would wait until the turn ends, which
// comes only after the ten seconds allowed.
TEST(HashIndex, ReadersFinishWhileAWriterHoldsTheLock) {
    constexpr auto kAllowed = std::chrono::seconds(10);
    qx::StringTable table;
    {
        qx::StringTable::Writer turn(table);
        ASSERT_TRUE(table.Add(u"OLD", u"old value"));
    }
    std::promise<void> looked;
    std::future<void> looked_up = looked.get_future();
    std::thread reader;
    bool in_time = false;
    {
        qx::StringTable::Writer turn(table);
        ASSERT_TRUE(table.Add(u"NEW", u"new value"));
        reader = std::thread([&] {
            EXPECT_EQ(table.Find(u"OLD"), qx::WView(u"old value"));
            EXPECT_EQ(table.Find(u"NEW"), qx::WView(u"new value"));
            looked.set_value();
        });
        in_time = looked_up.wait_for(kAllowed) == std::future_status::ready;
    }
    reader.join();
    EXPECT_TRUE(in_time) << "a table lookup waited for the writer's turn";

    qx::AllLanguageCache cache(9);
    qx::AllLanguageCache::Read english;
    english.Set(3, u"in English");
    cache.Publish(u"A", qx::KeyHash(u"A"), english);
    std::promise<void> wrote;
    std::future<void> published = wrote.get_future();
    std::thread writer;
    in_time = false;
    const qx::AllLanguageCache::Values* found = cache.Find(u"A", qx::KeyHash(u"A"), [&] {
        writer = std::thread([&] {
            qx::AllLanguageCache::Read german;
            german.Set(5, u"auf Deutsch");
            cache.Publish(u"B", qx::KeyHash(u"B"), german);
            wrote.set_value();
        });
        in_time = published.wait_for(kAllowed) == std::future_status::ready;
    });
    writer.join();
    EXPECT_TRUE(in_time) << "a cache lookup held the lock a writer waits for";
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Get(3), u"in English");
    ASSERT_NE(cache.Find(u"B"), nullptr);
    EXPECT_EQ(cache.Find(u"B")->Get(5), u"auf Deutsch");
}

}  // namespace
