/*
 * Drives the material parameter updaters against a fake mesh store that logs each write, with a
 * clock the tests set by hand. A test creates an updater, sets named floats through the index it
 * got back, and reads meshes.applied to see which values were pushed and when. Time arrives in two
 * ways: the step given to UpdateAll moves rates and blends, while the clock callback gives the
 * sinus kind its phase. Clearing the log separates the writes made on creation from later ones.
 */
#include "resources/MaterialParamUpdater.h"

#include "core/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
struct SApplied
{
    uint32_t entity;
    uint8_t param;
    Vec4 value;
    int32_t chunk;   // -1: all chunks
    bool scale;
};

class CFakeMeshes : public IMaterialParamMeshes
{
public:
    bool MeshExists(uint32_t entityId) override { return alive.count(entityId) != 0; }
    bool SetMaterialParamAll(uint32_t entityId, uint8_t paramIndex, const Vec4& value, bool scale) override
    {
        if (!MeshExists(entityId))
            return false;
        applied.push_back({entityId, paramIndex, value, -1, scale});
        return true;
    }
    bool SetMaterialParamChunk(uint32_t entityId, uint8_t paramIndex, const Vec4& value, int32_t chunk,
                               bool scale) override
    {
        if (!MeshExists(entityId))
            return false;
        applied.push_back({entityId, paramIndex, value, chunk, scale});
        return true;
    }

    // Entities 1 and 2 exist at the start. Erasing one makes both setters return false and log
    // nothing, which imitates a mesh that has gone.
    std::set<uint32_t> alive = {1, 2};
    std::vector<SApplied> applied;
};

float ReadClock(void* context)
{
    // The context is the address of the fixture's clock, so assigning to that float moves time.
    return *static_cast<float*>(context);
}

class UpdaterTest : public ::testing::Test
{
protected:
    CFakeMeshes meshes;
    float clock = 0.0f;
    // Must stay below meshes and clock: members are built in declaration order and destroyed in
    // reverse, and this one is constructed from both.
    CMaterialParamUpdaters updaters{meshes, &ReadClock, &clock};
};
} // namespace

TEST_F(UpdaterTest, SimpleAppliesOnRequestToItsChunks)
{
    const int32_t index = updaters.CreateSimple(1, 0, true, false);
    EXPECT_TRUE(meshes.applied.empty());
    updaters.AddChunk(index, 3);
    updaters.AddChunk(index, 5);
    // One request gives one write per added chunk, in the order they were added.
    EXPECT_TRUE(updaters.SetParamFloat(index, String("Value"), 0.5f));
    ASSERT_EQ(meshes.applied.size(), 2u);
    // The second creation argument 0 reaches the mesh as parameter 19; in the tests below 1
    // becomes 20 and 2 becomes 21.
    EXPECT_EQ(meshes.applied[0].param, 19);
    EXPECT_EQ(meshes.applied[0].chunk, 3);
    EXPECT_EQ(meshes.applied[1].chunk, 5);
    EXPECT_FLOAT_EQ(meshes.applied[1].value.w, 0.5f);
    EXPECT_TRUE(meshes.applied[1].scale);
    // Names are case-sensitive, and an index that holds no updater is answered with false as well.
    EXPECT_FALSE(updaters.SetParamFloat(index, String("value"), 1.0f));
    EXPECT_FALSE(updaters.SetParamFloat(index + 7, String("Value"), 1.0f));
}

TEST_F(UpdaterTest, LinearMovesAtItsRateAndStopsAtTheTarget)
{
    const int32_t index = updaters.CreateLinear(1, 1, false, true, 0.0f);
    // With the fourth argument true the value goes to all chunks, and the linear kind writes its
    // start value on creation.
    ASSERT_EQ(meshes.applied.size(), 1u);
    EXPECT_EQ(meshes.applied[0].param, 20);
    EXPECT_EQ(meshes.applied[0].chunk, -1);
    updaters.SetParamFloat(index, String("Target"), 1.0f);
    updaters.SetParamFloat(index, String("Acceleration"), -2.0f);   // stored as 2
    meshes.applied.clear();
    for (int i = 0; i < 4; ++i)
        updaters.UpdateAll(0.15f);
    ASSERT_EQ(meshes.applied.size(), 4u);
    // At a rate of 2, a tick of 0.15 adds 0.3: the values are 0.3, 0.6 and 0.9, and the fourth
    // tick would reach 1.2, so it is held to the target.
    EXPECT_NEAR(meshes.applied[0].value.x, 0.3f, 1e-6f);
    EXPECT_NEAR(meshes.applied[2].value.x, 0.9f, 1e-6f);
    EXPECT_EQ(meshes.applied[3].value.x, 1.0f);   // exactly the target at the crossing tick
    // At the target a tick writes nothing, so the log stays at four.
    updaters.UpdateAll(0.15f);
    EXPECT_EQ(meshes.applied.size(), 4u);
    // Going down uses the deceleration.
    updaters.SetParamFloat(index, String("Target"), 0.0f);
    // The test sets no deceleration, so falling from 1 to 0.5 in half a second shows a default of
    // 1 per second.
    updaters.UpdateAll(0.5f);
    EXPECT_NEAR(meshes.applied.back().value.x, 0.5f, 1e-6f);
}

TEST_F(UpdaterTest, SinusFadesInAScaledVectorAndClearsOnDrop)
{
    const int32_t index = updaters.CreateSinus(1, 2, false, true, Vec3(1.0f, 2.0f, 4.0f));
    ASSERT_EQ(meshes.applied.size(), 1u);
    EXPECT_EQ(meshes.applied[0].param, 21);
    EXPECT_FLOAT_EQ(meshes.applied[0].value.z, 0.0f);
    EXPECT_FALSE(updaters.SetParamFloat(index, String("Value"), 1.0f));
    EXPECT_TRUE(updaters.SetParamFloat(index, String("Frequency"), 2.0f));
    clock = 0.3f;
    updaters.UpdateAll(0.5f);
    // The wave is brought into the range 0 to 1 and multiplied by the blend, which the 0.5 step
    // has raised to 0.5. sin(0.6) is about 0.565, so the wave is 0.782 and the factor 0.391; z,
    // with an amplitude of 4, gets about 1.565.
    const float expected = (std::sin(0.3f * 2.0f) * 0.5f + 0.5f) * 0.5f;
    EXPECT_NEAR(meshes.applied.back().value.x, expected, 1e-6f);
    EXPECT_NEAR(meshes.applied.back().value.z, 4.0f * expected, 1e-6f);
    EXPECT_FLOAT_EQ(meshes.applied.back().value.w, 0.0f);
    // The clock has not moved, so the phase is still 0.6 and only the blend changes.
    updaters.UpdateAll(5.0f);   // blend clamps at 1
    EXPECT_NEAR(meshes.applied.back().value.x, std::sin(0.6f) * 0.5f + 0.5f, 1e-6f);
    updaters.Drop(index);
    EXPECT_FLOAT_EQ(meshes.applied.back().value.y, 0.0f);
}

TEST_F(UpdaterTest, ColorMapStartsWithThePlainValue)
{
    const int32_t index = updaters.CreateColorMap(1, 0, false, true, 0.25f, String("not xml"));
    // The text is not a usable color map, yet creation still writes the plain 0.25.
    ASSERT_EQ(meshes.applied.size(), 1u);
    EXPECT_FLOAT_EQ(meshes.applied[0].value.y, 0.25f);
    EXPECT_TRUE(updaters.SetParamFloat(index, String("Value"), 0.5f));
    EXPECT_EQ(meshes.applied.size(), 2u);
}

TEST_F(UpdaterTest, IndicesAreReusedAndTheLastSlotShrinks)
{
    const int32_t a = updaters.CreateSimple(1, 0, false, true);
    const int32_t b = updaters.CreateSimple(1, 0, false, true);
    const int32_t c = updaters.CreateSimple(1, 0, false, true);
    EXPECT_EQ(c, 2);
    updaters.Drop(b);
    // Freeing a middle slot keeps the count at 3, since c still sits behind it; the next creation
    // gets b's index.
    EXPECT_EQ(updaters.GetSlotCount(), 3u);
    EXPECT_EQ(updaters.CreateSimple(1, 0, false, true), b);
    updaters.Drop(c);
    EXPECT_EQ(updaters.GetSlotCount(), 2u);
    // c now lies past the end; dropping it again, or dropping -1, changes nothing.
    updaters.Drop(c);
    updaters.Drop(-1);
    EXPECT_EQ(updaters.GetSlotCount(), 2u);
    EXPECT_NE(updaters.Get(a), nullptr);
}

TEST_F(UpdaterTest, AnUpdaterWhoseMeshIsGoneIsDropped)
{
    const int32_t index = updaters.CreateLinear(2, 0, false, true, 0.0f);
    // A target away from the current value leaves the linear updater with work to do in the coming
    // tick.
    updaters.SetParamFloat(index, String("Target"), 1.0f);
    const int32_t other = updaters.CreateSinus(2, 0, false, true, Vec3(1, 1, 1));
    meshes.alive.erase(2);
    meshes.applied.clear();
    // Both updaters belong to entity 2, so a single tick after its removal frees both without
    // logging a write.
    updaters.UpdateAll(0.1f);
    EXPECT_TRUE(meshes.applied.empty());
    EXPECT_EQ(updaters.Get(index), nullptr);
    EXPECT_EQ(updaters.Get(other), nullptr);
    // The freed first slot is taken again.
    EXPECT_EQ(updaters.CreateSimple(1, 0, false, true), 0);
}
