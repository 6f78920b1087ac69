// The frame's vertex budget: a batch that does not fit adds nothing and
// leaves the pool unlocked, an exactly full pool fits, every operation on a
// spent pool draws nothing, and counts past 32 bits are refused.
#include "LineRenderFixture.h"

#include "core/curves/ICurveLineDrawer.h"

#include <functional>

using namespace line_render;

namespace
{
// These tests set the drawer against its vertex limits, from a nearly full pool to counts no pool
// could hold. The derived fixture shrinks the pool to 10 vertices through the Budget hook that
// SetUp passes to Init, so a handful of draws fills it. Each test then compares the record count,
// the pool's vertex count and its lock after the calls, since a refused batch must leave all three
// as they were. The last test builds its own renderer and drawer to walk through the drawer's life
// before Init, after it and after Release.
class LineRenderSmallPool : public LineRenderTest
{
protected:
    uint32_t Budget() const override { return 10; }
};
} // namespace

TEST_F(LineRenderSmallPool, ABatchThatDoesNotFitAddsNothingAndAnExactlyFullPoolFits)
{
    // A filled rectangle is two triangles, so 6 of the 10 vertices go here. The rectangle outline
    // that follows needs 4 lines of 2, and 6 + 8 = 14 is past the budget.
    drawer->FillRect2D(0xFFFFFFFF, Vec2(0, 0), Vec2(1, 1), 41);
    EXPECT_EQ(List().GetCount(), 1u);
    drawer->DrawRect2D(0xFFFFFFFF, Vec2(0, 0), Vec2(1, 1), 41);
    EXPECT_EQ(List().GetCount(), 1u) << "8 more do not fit";
    EXPECT_FALSE(PoolLocked());
    EXPECT_EQ(PoolVertices(), 6u);
    // A wire sphere at depth 0 takes 48 vertices. List 19 matters because a batch there normally
    // brings a second record in list 9, and neither of the two may be left behind alone.
    drawer->DrawSphere(0xFFFFFFFF, Vec3(), 1.0f, 0, false, 19);
    EXPECT_EQ(List().GetCount(), 1u) << "a list-19 batch that does not fit adds neither record";
    // The line takes the pool to 8, the triangle would need 11 and is dropped, and the 3D line
    // then brings it to exactly 10. A refused batch therefore does not stop a smaller later one
    // from fitting.
    drawer->DrawLine2D(0xFFFFFFFF, Vec2(), Vec2(1, 1), 41);
    drawer->FillTriangle2D(0xFFFFFFFF, Vec2(), Vec2(1, 0), Vec2(0, 1));
    EXPECT_EQ(List().GetCount(), 2u);
    drawer->DrawLine3D(0xFFFFFFFF, Vec3(), Vec3(1, 1, 1), 29);
    EXPECT_EQ(List().GetCount(), 3u) << "exactly full fits";
    EXPECT_EQ(PoolVertices(), 10u);
    EXPECT_FALSE(PoolLocked());
}

TEST_F(LineRenderSmallPool, EveryOperationOnASpentPoolDrawsNothing)
{
    // Five lines of two vertices spend the pool exactly, so even the smallest operation below has
    // no room.
    for (int i = 0; i < 5; ++i)
        drawer->DrawLine2D(0xFFFFFFFF, Vec2(), Vec2(1, 1), 41);
    ASSERT_EQ(PoolVertices(), 10u);
    const uint32_t records = List().GetCount();
    CTextureRes texture(CPath(String("tex")));
    MakeTexture(texture, 4, 4);
    const SLineSegment2D segments2[1] = {{Vec2(), Vec2(1, 1)}};
    const SLineSegment3D segments3[1] = {{Vec3(), Vec3(1, 1, 1)}};
    const Vec2 points[3] = {Vec2(), Vec2(1, 0), Vec2(1, 1)};
    const Vec2 quad[4] = {Vec2(), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
    const Vec4 quad3[4] = {Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1), Vec4(1, 1, 0, 1), Vec4(0, 1, 0, 1)};
    const SLineCorner2D corners[3] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}};
    const uint32_t colours[6] = {1, 2, 3, 4, 5, 6};
    const AABB box(Vec3(), Vec3(1, 1, 1));
    const Matrix44 m;
    // DrawBeam takes its end points by reference and may move them, so they cannot be const. They
    // differ because a beam between equal points is skipped whatever the pool holds, which would
    // make its entry prove nothing.
    Vec3 a(0, 0, 0), b(1, 0, 0);
    CLineRender& d = *drawer;
    // Every argument set here should ask for at least one vertex, or the entry would pass without
    // reaching the pool: the curves get 8 points, the arrays are not empty and the radii are above
    // zero. DrawThickBox appears twice because thickness 0 draws lines and 0.1 draws solid beams.
    // The index in a failure message is the position in this list, counted from 0.
    const std::vector<std::function<void()>> operations = {
        [&] { d.DrawLine2D(1, Vec2(), Vec2(1, 1), 41); },
        [&] { d.DrawLines2D(1, segments2, 1, true); },
        [&] { d.DrawPolyline2D(1, points, 3, true); },
        [&] { d.DrawCubic2D(1, Vec2(), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1), 8, 0.5f, Vec2(2, 2)); },
        [&] { d.DrawHermite2D(1, Vec2(), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1), 8, 0.5f, Vec2(2, 2)); },
        [&] { d.DrawArrowHead2D(1, Vec2(), Vec2(1, 0), Vec2(2, 2)); },
        [&] { d.FillTriangle2D(1, Vec2(), Vec2(1, 0), Vec2(0, 1)); },
        [&] { d.DrawTexturedTriangle2D(&texture, 1, corners); },
        [&] { d.FillRect2D(1, Vec2(), Vec2(1, 1), 41); },
        [&] { d.FillHorizontalGradientRect2D(colours, Vec2(), Vec2(1, 1), 41); },
        [&] { d.DrawQuad2D(&texture, 1, quad, nullptr, 41); },
        [&] { d.DrawTexturedQuad2D(&texture, 1, Vec2(), Vec2(1, 1), Vec2(), Vec2(1, 1), 41); },
        [&] { d.DrawTexture2D(&texture, 1, Vec2(), 41); },
        [&] { d.DrawTexturedRect2D(&texture, 1, Vec2(), Vec2(1, 1), 41); },
        [&] { d.DrawRect2D(1, Vec2(), Vec2(1, 1), 41); },
        [&] { d.DrawGradientRect2D(1, 2, Vec2(), Vec2(1, 1), 41); },
        [&] { d.DrawRectEdges2D(colours, Vec2(), Vec2(1, 1), 41); },
        [&] { d.DrawCircle3D(1, Vec3(), 1.0f); },
        [&] { d.FillCircle2D(1, Vec3(), 1.0f); },
        [&] { d.DrawLine3D(1, Vec3(), Vec3(1, 1, 1), 29); },
        [&] { static_cast<ICurveLineDrawer&>(d).DrawLine3D(Vec3(), Vec3(1, 1, 1), 1, 29); },
        [&] { d.DrawLines3D(1, segments3, 1, 29); },
        [&] { d.DrawArrow3D(1, Vec3(), Vec3(1, 0, 0), 29); },
        [&] { d.DrawPlane3D(1, Vec3(0, 0, 1), 0.0f, Vec3(), 29); },
        [&] { d.DrawSphere(1, Vec3(), 1.0f, 1, true, 29); },
        [&] { d.DrawQuad3D(1, quad3, &m, 29); },
        [&] { d.DrawBox3D(1, box, 29); },
        [&] { d.DrawOrientedBox3D(1, box, m, 29); },
        [&] { d.FillBox3D(1, box, 29); },
        [&] { d.FillOrientedBox3D(1, box, m, 29); },
        [&] { d.DrawWireSphereAt(1, Vec3(), 1.0f, 19); },
        [&] { d.DrawWireSphere(1, m, 1.0f, 19); },
        [&] { d.DrawWireEllipsoid(1, Vec3(1, 2, 3), m, 19); },
        [&] { d.DrawCircle(1, Vec3(), 1.0f, 19); },
        [&] { d.DrawWireCylinderAt(1, Vec3(), 1.0f, 2.0f); },
        [&] { d.DrawWireCylinder(1, 1.0f, 2.0f, m); },
        [&] { d.DrawWireCone(1, 30.0f, 2.0f, m); },
        [&] { d.DrawArc3D(1, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 12, 0.0f, 1.0f); },
        [&] { d.DrawEllipse3D(1, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 12); },
        [&] { d.DrawControlZone(1, Vec3(), 0.0f, 0.5f, 1.0f, 3.0f, 2.0f); },
        [&] { d.DrawSpotlight(1, 2, m, 1.0f, 2.0f, 0.3f, 0.5f); },
        [&] { d.DrawCapsule(1, 2, m, 1.0f, 2.0f, 3.0f); },
        [&] { d.DrawCapsuleWedge(1, 2, m, 1.0f, 2.0f, 3.0f, 0.3f, 0.5f); },
        [&] { d.DrawAxes(m); },
        [&] { d.DrawAxesFromRotation(Quaternion(), Vec3()); },
        [&] { d.DrawFrustum(1, m); },
        [&] { d.FillSector3D(1, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 0.0f, 1.0f); },
        [&] { d.DrawMoveGizmo(colours, m); },
        [&] { d.DrawSolidArrow(1, Vec3(), Vec3(0, 0, 1), Vec3(0, 1, 0), 37); },
        [&] { d.DrawShadedRing(1, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 0.1f); },
        [&] { d.DrawBeam(a, b, 0.1f, 1, 29); },
        [&] { d.DrawThickBox(box, 1, 0.0f); },
        [&] { d.DrawThickBox(box, 1, 0.1f); },
        [&] { d.DrawTaperedCylinder(Vec3(), Vec3(0, 0, 1), 1.0f, 0.5f, 1); },
    };
    for (size_t i = 0; i < operations.size(); ++i)
    {
        // Checking after each call, not once at the end, ties a stray record or a lock left held
        // to the operation that caused it.
        operations[i]();
        EXPECT_EQ(List().GetCount(), records) << "operation " << i;
        EXPECT_FALSE(PoolLocked()) << "operation " << i;
    }
    EXPECT_EQ(PoolVertices(), 10u);
    // Shapes built from several batches must not leave a changed alpha scale behind when those
    // batches are refused.
    EXPECT_EQ(d.alphaScale, 1.0f);
}

TEST_F(LineRenderTest, CountsPastThirtyTwoBitsAreRefusedNeverWrapped)
{
    const SLineSegment3D one = {Vec3(), Vec3(1, 1, 1)};
    // 2 x 2^31 vertices would wrap to 0 in 32 bits; the array is never read.
    drawer->DrawLines3D(0xFFFFFFFF, &one, 0x80000000u, 29);
    // Depth 40 asks for 48 x 4^40 vertices, which is 3 x 2^84 and overflows even 64 bits, so the
    // count has to be capped while it is worked out.
    drawer->DrawSphere(0xFFFFFFFF, Vec3(), 1.0f, 40, false, 29);
    // The low 32 bits of 2^32 are all zero, so a count cut to 32 bits would look like an empty
    // batch. A true count of zero is refused with a null pointer as well.
    EXPECT_EQ(drawer->BeginPrimitives(uint64_t(1) << 32, 41, 2, nullptr, nullptr, 8, 0.0f, nullptr), nullptr);
    EXPECT_EQ(drawer->BeginPrimitives(0, 41, 2, nullptr, nullptr, 8, 0.0f, nullptr), nullptr);
    EXPECT_EQ(CLineRender::SphereVertexCount(40, true), kTooManyVertices);
    EXPECT_EQ(List().GetCount(), 0u);
    EXPECT_FALSE(PoolLocked());
    // A budget past the pool's: refused like any batch that does not fit.
    drawer->DrawSphere(0xFFFFFFFF, Vec3(), 1.0f, 9, false, 29);
    EXPECT_EQ(List().GetCount(), 0u);
}

TEST(LineRenderLife, WithoutInitNothingIsDrawnAndReleaseIsSafe)
{
    CRendererRig rig;
    CRenderer& renderer = rig.Make();
    // The null second argument leaves the drawer without a shader manager, which the record check
    // further down relies on.
    CLineRender drawer(renderer, nullptr);
    drawer.FillRect2D(0xFFFFFFFF, Vec2(), Vec2(1, 1), 41);
    EXPECT_EQ(renderer.GetMainFrame().GetRenderList(0).GetCount(), 0u);
    drawer.Release();
    drawer.Init(64);
    EXPECT_TRUE(drawer.IsInitialised());
    // The buffer handle is kept to show that the second Init, although it asks for 128 vertices
    // instead of 64, does not replace the pool.
    const uint16_t buffer = drawer.GetVertexBuffer();
    drawer.Init(128);
    EXPECT_EQ(drawer.GetVertexBuffer(), buffer) << "a second Init keeps the first";
    drawer.FillRect2D(0xFFFFFFFF, Vec2(), Vec2(1, 1), 41);
    // The rectangle is still recorded without shaders, only with program 0. The list was empty
    // until now, so it is record 0.
    EXPECT_EQ(renderer.GetMainFrame().GetRenderList(0).GetRecord(0).shaderProgram, 0) << "no shader manager";
    // Release may be called twice in a row, and it was also called above before any Init.
    drawer.Release();
    drawer.Release();
    EXPECT_FALSE(drawer.IsInitialised());
}
