#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "filesystem/packages/PresentAhead.h"

namespace
{

// Every stretch is claimed exactly once however many threads make the
// buffer present at once, the stretches covered by the writer included, and
// the bytes stay as they were.
TEST(PresentAhead, EveryStretchIsClaimedOnceAndNoByteChanges)
{
    struct SCase
    {
        const char* what;
        uint32_t size;
        uint32_t offset;
    };
    const SCase cases[] = {
        {"empty", 0, 0},
        {"less than a page", 100, 3},
        {"one stretch", kPrefaultStretch, 0},
        {"one byte more than a stretch", kPrefaultStretch + 1, 0},
        {"several stretches from mid-page", 3 * kPrefaultStretch + 4321, 17},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<uint8_t[]> memory(new uint8_t[c.size + c.offset + 1]);
        uint8_t* buffer = memory.get() + c.offset;
        for (uint32_t i = 0; i < c.size; ++i)
            buffer[i] = uint8_t(i * 7 + 1);
        CPresentAhead present(buffer, c.size);
        present.Cover(1);
        std::atomic<uint32_t> claimed{c.size != 0 ? 1u : 0u};
        std::vector<std::thread> helpers;
        for (int t = 0; t < 4; ++t)
            helpers.emplace_back([&] {
                while (present.MakeNextPresent())
                    claimed.fetch_add(1);
            });
        for (std::thread& helper : helpers)
            helper.join();
        EXPECT_FALSE(present.MakeNextPresent());
        EXPECT_EQ(claimed.load(), (uint64_t(c.size) + kPrefaultStretch - 1) / kPrefaultStretch);
        bool same = true;
        for (uint32_t i = 0; i < c.size; ++i)
            same = same && buffer[i] == uint8_t(i * 7 + 1);
        EXPECT_TRUE(same);
    }
}

// Cover takes only the stretches that begin below its end and leaves the
// rest to the helpers.
TEST(PresentAhead, CoverStopsAtTheStretchHoldingItsEnd)
{
    std::vector<uint8_t> buffer(4 * kPrefaultStretch);
    CPresentAhead present(buffer.data(), uint32_t(buffer.size()));
    present.Cover(kPrefaultStretch + 1);
    present.Cover(2 * kPrefaultStretch);
    int left = 0;
    while (present.MakeNextPresent())
        ++left;
    EXPECT_EQ(left, 2);
}

} // namespace
