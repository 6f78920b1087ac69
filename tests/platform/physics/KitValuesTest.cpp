// The kit's compact values, its group filter rule, its memory and routers.
#include "KitScene.h"

#include "platform/physics/CompactValues.h"
#include "platform/physics/GroupFilter.h"
#include "platform/physics/Memory.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kit;

TEST(KitValues, HalvesRoundToNearestThroughTheOffsetFactor)
{
    // value, what reads back
    const std::pair<float, float> cases[] = {
        {1.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {2.0f, 2.0f}, {-1.0f, -1.0f},
        // 0.1 keeps 7 mantissa bits: the nearest is 0.10009765625
        {0.1f, 0.10009765625f},
        // just below 1, the factor carries into the next binade
        {0.999f, 1.0f},
    };
    for (const auto& [value, back] : cases)
        EXPECT_EQ(UnpackHalf(PackHalf(value)), back) << value;
}

TEST(KitValues, VelocityLimitsKeepTheEngineLimitsAndRoundOthersUp)
{
    for (float exact : {10.0f, 25.0f, 50.0f, 100.0f, 200.0f, 100000.0f, 1.0f, 0.5f})
        EXPECT_EQ(DecodeVelocityLimit(EncodeVelocityLimit(exact)), exact) << exact;
    // value, what reads back
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f}, {-3.0f, 0.0f}, {26.0f, 28.0f}, {9.5f, 10.0f}, {1e9f, 900000.0f}, {0.00001f, 0.0001f},
    };
    for (const auto& [value, back] : cases)
        EXPECT_FLOAT_EQ(DecodeVelocityLimit(EncodeVelocityLimit(value)), back) << value;
    // Codes rise strictly, so encoding is monotonic.
    for (int code = 2; code <= 240; ++code)
        EXPECT_GT(DecodeVelocityLimit(uint8_t(code)), DecodeVelocityLimit(uint8_t(code - 1))) << code;
    EXPECT_EQ(DecodeVelocityLimit(255), DecodeVelocityLimit(240));
}

TEST(KitValues, GroupFilterRule)
{
    GroupFilter* filter = new GroupFilter();
    filter->DisableCollisionsUsingBitfield(0xFFFFFFFEu, 0xFFFFFFFEu);
    filter->EnableCollisionsBetween(3, 5);
    struct Case
    {
        uint32_t a, b;
        bool collide;
    };
    const Case cases[] = {
        {3, 5, true},
        {5, 3, true},
        {3, 4, false},
        {0, 17, true}, // layer 0 keeps every bit
        // same group 1: sub-system ids 2 and 3, don't-collide-with 3 and 0
        {(1u << 16) | (3u << 10) | (2u << 5) | 3u, (1u << 16) | (0u << 10) | (3u << 5) | 5u, false},
        // same group, ids that do not name each other: collide whatever layers
        {(1u << 16) | (7u << 10) | (2u << 5) | 3u, (1u << 16) | (0u << 10) | (3u << 5) | 4u, true},
        // different groups: the layers decide
        {(1u << 16) | (3u << 10) | (2u << 5) | 3u, (2u << 16) | (0u << 10) | (3u << 5) | 5u, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter->IsCollisionEnabled(c.a, c.b), c.collide) << std::hex << c.a << " " << c.b;
    filter->RemoveReference();
}

namespace
{
struct CountingAllocator : BlockAllocator
{
    int64_t live = 0;
    void* BlockAlloc(size_t size) override
    {
        ++live;
        return ::operator new(size);
    }
    void BlockFree(void* block, size_t) override
    {
        --live;
        ::operator delete(block);
    }
};
} // namespace

TEST(KitMemory, BlocksComeFromTheInstalledAllocatorAndRoutersAreListed)
{
    static CountingAllocator allocator; // outlives every block it gives
    MemoryRouter* main = MemorySystem::Init(allocator);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(MemorySystem::Init(allocator), nullptr) << "once";
    const MemoryStatistics before = MemorySystem::GetStatistics();
    {
        SKitScene scene;
        scene.Add(scene.Box({0, 0, 1}));
        EXPECT_GT(allocator.live, 0);
        const MemoryStatistics during = MemorySystem::GetStatistics();
        EXPECT_GT(during.liveBytes, before.liveBytes);
        EXPECT_GT(during.totalAllocations, before.totalAllocations);

        std::thread worker([] {
            MemoryRouter& router = MemorySystem::InstallRouter("job thread");
            EXPECT_NE(router.GetScratch().Allocate(100), nullptr);
            EXPECT_EQ(MemorySystem::GetRouterNames(), (std::vector<std::string>{"main", "job thread"}));
            MemorySystem::RemoveRouter();
        });
        worker.join();
        EXPECT_EQ(MemorySystem::GetRouterNames(), (std::vector<std::string>{"main"}));

        // Blocks still held: the memory system says so, and they stay valid.
        MemoryRouter* reinstalled = nullptr;
        EXPECT_FALSE(MemorySystem::Quit());
        reinstalled = MemorySystem::Init(allocator);
        EXPECT_NE(reinstalled, nullptr);
    }
    EXPECT_EQ(allocator.live, 0) << "every block went back to its allocator";
    EXPECT_EQ(MemorySystem::GetStatistics().liveBytes, before.liveBytes);
    EXPECT_TRUE(MemorySystem::Quit());
    EXPECT_FALSE(MemorySystem::Quit());
}

TEST(KitMemory, ScratchArenaReusesItsPages)
{
    ScratchArena arena;
    void* first = arena.Allocate(100);
    arena.Allocate(5000);
    const size_t reserved = arena.GetReservedBytes();
    arena.Reset();
    EXPECT_EQ(arena.Allocate(100), first);
    arena.Allocate(5000);
    EXPECT_EQ(arena.GetReservedBytes(), reserved);
}
