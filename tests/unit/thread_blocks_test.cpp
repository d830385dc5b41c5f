// Per-thread blocks: one for each thread that asks, the same one every time,
// and given back as each thread ends (and the rest when their owner dies).
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace {

TEST(ThreadBlocks, EachThreadHasItsOwnUntilItEnds) {
    qx::platform::ThreadBlocks blocks(64);
    auto* mine = static_cast<unsigned char*>(blocks.Mine());
    EXPECT_EQ(blocks.Mine(), mine);
    EXPECT_EQ(mine[0], 0);  // zeroed
    std::memset(mine, 'm', 64);

    std::vector<void*> theirs(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < theirs.size(); ++i)
        threads.emplace_back([&, i] {
            theirs[i] = blocks.Mine();
            EXPECT_EQ(blocks.Mine(), theirs[i]);
            std::memset(theirs[i], 't', 64);
        });
    for (std::thread& t : threads) t.join();
    for (void* p : theirs) EXPECT_NE(p, mine);
    EXPECT_EQ(mine[63], 'm');  // nobody else wrote it
    // Every thread that ended gave its block back; this one still holds its own.
    EXPECT_EQ(blocks.held(), 1u);
}

}  // namespace
