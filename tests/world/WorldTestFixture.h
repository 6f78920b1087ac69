/*
 * Each test gets its world in SetUp and loses it in TearDown, so the helpers work only between the
 * two; the ExpectNear overloads compare vectors and matrices element by element within an absolute
 * tolerance.
 */
#pragma once
// A gtest fixture over CWorldFixture: a fresh world per test, with helpers
// to make attached test entities.

#include "support/WorldFakes.h"

#include <gtest/gtest.h>

class WorldTest : public ::testing::Test
{
protected:
    void SetUp() override { world = fixture.MakeWorld(); }
    void TearDown() override { world.reset(); }

    // The fixture keeps no pointer to the entity. With attach false it is still built over the
    // world, but AttachToWorld is left to the test.
    CTestEntity* NewEntity(bool attach = true, uint32_t typeFlags = TYPE_DUMMY, bool renderable = false)
    {
        auto* entity = new CTestEntity(*world, typeFlags, renderable);
        if (attach)
            entity->AttachToWorld(*world);
        return entity;
    }
    CTransformManager& Transforms() { return world->GetTransformManager(); }

    CWorldFixture fixture;
    std::unique_ptr<CWorld> world;
};

inline void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const Matrix44& actual, const Matrix44& expected, float tolerance = 1e-4f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " column " << c;
}
