// The update's shape of an object: position and size by every type,
// anchors, margins, aspect, a rotated parent, keeping inside the viewport,
// colour, texture coordinates through an atlas, the outline's clipping and
// the slot bindings.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AnimatixFixtures.h"

namespace
{
// A root covering the screen canvas with one child to shape.
struct SShapeRig : CAnimatixRig
{
    // The base class is built before the members and destroyed after them, so the rig's services
    // exist for the whole life of the tree. The long timeline keeps the root in range for the
    // times used here, which stay below 2.
    SShapeRig()
        : root(MakeObject("root"))
    {
        root->timelineLength = 1000.0f;
        child = AddObject(*root.root, "child");
    }
    // The time is a point on the clock and not a step: callers pass growing values such as 0.1 and
    // 0.2, or repeat 0 to see a changed setting at the same moment.
    void Run(float time = 0.0f) { root->Update(false, time, canvas, nullptr); }

    CAnimatixObject::CState canvas = ScreenCanvas();
    STreeHold root;
    // A plain pointer that owns nothing; it is used while root holds the tree.
    CAnimatixObject* child = nullptr;
};

// Type 2 takes base_size as screen pixels. A negative component is a factor of the other one: (-2,
// 50) gives a width of 2 * 50 = 100, and (40, -0.5) a height of 20.
void Pixels(CAnimatixObject& object, float w, float h)
{
    object.base_size_type = 2;
    object.base_size = Vec2(w, h);
}

// The outline's bounds: min x, min y, max x, max y.
std::vector<float> Bounds(const CAnimatixObject& object)
{
    // The start values lie far outside the screen, so the first vertex replaces all four. An empty
    // outline leaves them as they are, and the width comes out as about -2e9, which fails any
    // check on it.
    std::vector<float> box = {1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& vertex : object.state.outline)
    {
        box[0] = std::min(box[0], vertex.x);
        box[1] = std::min(box[1], vertex.y);
        box[2] = std::max(box[2], vertex.x);
        box[3] = std::max(box[3], vertex.y);
    }
    return box;
}

// The shoelace formula: the cross products of neighbouring corners add up to twice the signed
// area. The modulo joins the last corner to the first, and the absolute value makes the result the
// same for both windings. An empty outline gives 0, since the loop never runs.
float Area(const CAnimatixObject& object)
{
    const auto& o = object.state.outline;
    float twice = 0.0f;
    for (size_t i = 0; i < o.size(); ++i)
        twice += o[i].x * o[(i + 1) % o.size()].y - o[(i + 1) % o.size()].x * o[i].y;
    return std::fabs(twice) * 0.5f;
}
} // namespace

TEST(AnimatixShape, PositionAndSize)
{
    struct SCase
    {
        const char* what;
        // Changes the rig before its single update, so a row can set the root, the textures and
        // the safe region as well as the child.
        std::function<void(SShapeRig&)> set;
        // The position is the object's centre in pixels, with y growing upwards: the middle of the
        // 1280 by 720 canvas is (640, 360).
        Vec2 position, size;
    };
    const SCase cases[] = {
        {"parent's rectangle", [](SShapeRig&) {}, Vec2(640, 360), Vec2(1280, 720)},
        {"pixels", [](SShapeRig& r) { Pixels(*r.child, 100, 50); }, Vec2(640, 360), Vec2(100, 50)},
        {"texels", [](SShapeRig& r) { r.child->base_size_type = 1; r.child->sprite = String("s"); },
         Vec2(640, 360), Vec2(128, 64)},
        {"texels without texture", [](SShapeRig& r) { r.child->base_size_type = 1; }, Vec2(640, 360), Vec2(0, 0)},
        {"parent's texels", [](SShapeRig& r) {
             // The child's 128 by 64 texels are half of the parent's 256 by 128, so it gets half
             // of the parent's 1280 by 720 pixels.
             r.textures.sizes["big"] = Vec2(256, 128);
             r.root->sprite = String("big");
             r.child->sprite = String("s");
             r.child->base_size_type = 3;
         }, Vec2(640, 360), Vec2(640, 360)},
        {"safe region", [](SShapeRig& r) { r.child->base_size_type = 4; r.child->base_size = Vec2(0.5f, 0.25f); },
         Vec2(640, 360), Vec2(640, 180)},
        {"parent width, safe height", [](SShapeRig& r) {
             r.child->base_size_type = 5;
             r.child->base_size = Vec2(0.5f, 0.5f);
             // The safe height differs from the canvas height to show which one is used: 0.5 * 600
             // gives 300, where the parent's height would give 360.
             r.screen.safeHeight = 600;
         }, Vec2(640, 360), Vec2(640, 300)},
        {"safe width, parent height", [](SShapeRig& r) {
             r.child->base_size_type = 6;
             r.child->base_size = Vec2(0.5f, 0.5f);
             // The mirror of the row above: the width is 0.5 * 1000 = 500 and the height 0.5 * 720
             // = 360.
             r.screen.safeWidth = 1000;
         }, Vec2(640, 360), Vec2(500, 360)},
        {"anchor left top", [](SShapeRig& r) {
             Pixels(*r.child, 100, 50);
             // The anchor names the part of the object that sits on the base point. With the left
             // top corner at (640, 360), the centre lies 50 to the right and 25 below, at (690,
             // 335).
             r.child->anchor_horizontal = String("left");
             r.child->anchor_vertical = String("top");
         }, Vec2(690, 335), Vec2(100, 50)},
        {"anchor right bottom", [](SShapeRig& r) {
             Pixels(*r.child, 100, 50);
             r.child->anchor_horizontal = String("right");
             r.child->anchor_vertical = String("bottom");
         }, Vec2(590, 385), Vec2(100, 50)},
        {"position track, base left", [](SShapeRig& r) {
             // Measured from the left edge, 0.25 * 1280 gives x 320, and 0.75 * 720 gives y 540.
             r.child->SetPosition(0.25f, 0.75f);
             r.child->base_position_horizontal = String("left");
             Pixels(*r.child, 10, 10);
         }, Vec2(320, 540), Vec2(10, 10)},
        {"position by parent height", [](SShapeRig& r) {
             // The offset from the middle is 0.25 and is scaled by the parent's height even along
             // x: 0.25 * 720 = 180, not 0.25 * 1280 = 320.
             r.child->SetPosition(0.75f, 0.5f);
             r.child->base_position_type = 1;
             Pixels(*r.child, 10, 10);
         }, Vec2(640 + 180, 360), Vec2(10, 10)},
        {"rotated parent", [](SShapeRig& r) {
             // The child's offset of 0.25 * 1280 = 320 to the right turns with the parent by a
             // quarter circle and so points upwards.
             r.root->SetRotation(1.5707964f);
             r.child->SetPosition(0.75f, 0.5f);
             Pixels(*r.child, 10, 10);
         }, Vec2(640, 360 + 320), Vec2(10, 10)},
        {"negative width", [](SShapeRig& r) { Pixels(*r.child, -2, 50); }, Vec2(640, 360), Vec2(100, 50)},
        {"negative height", [](SShapeRig& r) { Pixels(*r.child, 40, -0.5f); }, Vec2(640, 360), Vec2(40, 20)},
        {"fit to parent", [](SShapeRig& r) {
             // One factor shrinks both sides, so the shape is kept: 1280 / 2560 = 0.5 turns 2560
             // by 360 into 1280 by 180.
             Pixels(*r.child, 2560, 360);
             r.child->fit_to_parent = true;
         }, Vec2(640, 360), Vec2(1280, 180)},
        {"fit to parent, tall", [](SShapeRig& r) {
             // Here the height is the tighter limit: 720 / 1440 = 0.5, which halves the width to
             // 50 too.
             Pixels(*r.child, 100, 1440);
             r.child->fit_to_parent = true;
         }, Vec2(640, 360), Vec2(50, 720)},
        {"margin of own size", [](SShapeRig& r) {
             Pixels(*r.child, 100, 50);
             // The margin is added once per axis as a share of that axis: 100 + 0.1 * 100 = 110
             // and 50 + 0.2 * 50 = 60.
             r.child->size_margin = Vec2(0.1f, 0.2f);
         }, Vec2(640, 360), Vec2(110, 60)},
        {"margin of height", [](SShapeRig& r) {
             Pixels(*r.child, 100, 50);
             // Both axes take their share from the height, so each grows by 0.1 * 50 = 5.
             r.child->size_margin_type = 1;
             r.child->size_margin = Vec2(0.1f, 0.1f);
         }, Vec2(640, 360), Vec2(105, 55)},
        {"margin of safe width", [](SShapeRig& r) {
             Pixels(*r.child, 100, 50);
             // The share is taken from the safe region's width: 0.1 * 1280 = 128 pixels on top of
             // 100.
             r.child->size_margin_type = 4;
             r.child->size_margin = Vec2(0.1f, 0.0f);
         }, Vec2(640, 360), Vec2(228, 50)},
        {"keep aspect x", [](SShapeRig& r) {
             Pixels(*r.child, 100, 100);
             r.child->sprite = String("s");
             // The width is kept and the height follows the texture, 128 by 64: 100 * 64 / 128 =
             // 50. With "y" the height is kept and the width becomes 200.
             r.child->sprite_keep_aspect = String("x");
         }, Vec2(640, 360), Vec2(100, 50)},
        {"keep aspect y", [](SShapeRig& r) {
             Pixels(*r.child, 100, 100);
             r.child->sprite = String("s");
             r.child->sprite_keep_aspect = String("y");
         }, Vec2(640, 360), Vec2(200, 100)},
        {"keep aspect of the mask", [](SShapeRig& r) {
             Pixels(*r.child, 100, 100);
             // The mask is tall where the sprite is wide, so the result shows which texture was
             // measured: 100 * 64 / 32 = 200, while the sprite would give 50.
             r.textures.sizes["m"] = Vec2(32, 64);
             r.child->sprite = String("s");
             r.child->sprite_mask = String("m");
             r.child->sprite_keep_aspect = String("x_mask");
         }, Vec2(640, 360), Vec2(100, 200)},
        {"unknown aspect word", [](SShapeRig& r) {
             Pixels(*r.child, 100, 100);
             r.child->sprite = String("s");
             // A word that is not known changes nothing and leaves the base size as it was.
             r.child->sprite_keep_aspect = String("z");
         }, Vec2(640, 360), Vec2(100, 100)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SShapeRig rig;
        // The settings have to be in place before the update, which computes position and size
        // from them.
        c.set(rig);
        rig.Run();
        EXPECT_NEAR(rig.child->state.position.x, c.position.x, 1e-3f);
        EXPECT_NEAR(rig.child->state.position.y, c.position.y, 1e-3f);
        EXPECT_NEAR(rig.child->state.size.x, c.size.x, 1e-3f);
        EXPECT_NEAR(rig.child->state.size.y, c.size.y, 1e-3f);
    }
}

// The object is 100 pixels square, so its centre can come no closer than 50 to an edge. At x 1280
// it is pushed back to 1230, and a margin of 0.1 * 1280 = 128 moves it on to 1102. At the bottom,
// 50 + 0.1 * 720 gives 122.
TEST(AnimatixShape, KeepInsideViewportAtEachEdge)
{
    struct SCase
    {
        const char* what;
        // at is the position given to the track, as shares of the canvas; y 1 is the top edge.
        // position is the centre expected in pixels.
        Vec2 at, margin, position;
    };
    const SCase cases[] = {
        {"right", Vec2(1.0f, 0.5f), Vec2(0, 0), Vec2(1230, 360)},
        {"right with margin", Vec2(1.0f, 0.5f), Vec2(0.1f, 0), Vec2(1102, 360)},
        {"left", Vec2(0.0f, 0.5f), Vec2(0, 0), Vec2(50, 360)},
        {"top", Vec2(0.5f, 1.0f), Vec2(0, 0), Vec2(640, 670)},
        {"bottom", Vec2(0.5f, 0.0f), Vec2(0, 0.1f), Vec2(640, 122)},
        {"inside", Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(640, 360)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SShapeRig rig;
        Pixels(*rig.child, 100, 100);
        rig.child->SetPosition(c.at.x, c.at.y);
        rig.child->keep_inside_viewport = true;
        rig.child->inside_viewport_margin = c.margin;
        rig.Run();
        EXPECT_NEAR(rig.child->state.position.x, c.position.x, 1e-3f);
        EXPECT_NEAR(rig.child->state.position.y, c.position.y, 1e-3f);
        const std::vector<float> box = Bounds(*rig.child);
        // The object is moved and not cut or squeezed, so its outline keeps the full width.
        EXPECT_NEAR(box[2] - box[0], 100.0f, 1e-3f);
    }
}

TEST(AnimatixShape, RotationPivot)
{
    // A quarter turn about the left edge moves the centre up; about the
    // centre it stays.
    for (bool relative : {true, false})
    {
        SShapeRig rig;
        Pixels(*rig.child, 100, 20);
        // With its left edge on x 640, the bar's centre lies at x 690 before the turn. That offset
        // of 50 is what makes the two pivots give different results.
        rig.child->anchor_horizontal = String("left");
        rig.child->rotation_relative_to_anchor = relative;
        rig.child->SetRotation(1.5707964f);
        rig.Run();
        const std::vector<float> box = Bounds(*rig.child);
        SCOPED_TRACE(relative);
        // About the anchor, the length of 100 runs up from y 360 to 460, and the thickness of 20
        // lies evenly around x 640, from 630 to 650.
        if (relative)
        {
            // The left edge stays at x 640: the bar now stands above it.
            EXPECT_NEAR(box[0], 630.0f, 1e-2f);
            EXPECT_NEAR(box[1], 360.0f, 1e-2f);
            EXPECT_NEAR(box[3], 460.0f, 1e-2f);
        }
        else
        {
            // About the centre, the length spreads evenly around y 360, from 310 to 410.
            EXPECT_NEAR(box[1], 310.0f, 1e-2f);
            EXPECT_NEAR(box[3], 410.0f, 1e-2f);
        }
    }
}

TEST(AnimatixShape, ColourAlphaAndIntensity)
{
    // The steps below share one rig and each keeps what the earlier ones set, so their order
    // matters.
    SShapeRig rig;
    rig.child->startColor = 0xFF000000u;
    rig.child->endColor = 0xFF204080u;
    // Half way between black and 20 40 80 (hex) is 10 20 40 for the three colour bytes.
    rig.child->SetColorPosition(0.5f);
    rig.root->SetAlpha(0.5f);
    rig.child->SetAlpha(0.5f);
    rig.Run();
    // Bytes rounded half up; the alpha byte 0, alpha apart.
    EXPECT_EQ(rig.child->state.color, 0x00102040u);
    // The parent's alpha multiplies the child's own: 0.5 * 0.5. With alpha_absolute the parent's
    // share drops out and 0.5 remains.
    EXPECT_FLOAT_EQ(rig.child->state.alpha, 0.25f);
    rig.child->alpha_absolute = true;
    rig.Run();
    EXPECT_FLOAT_EQ(rig.child->state.alpha, 0.5f);
    // Without a colour track: the start colour, or the parent's.
    rig.child->color = nullptr;
    rig.Run();
    // The stored colour is passed on whole, with its alpha byte FF; a colour mixed by the track
    // had 0 there.
    EXPECT_EQ(rig.child->state.color, 0xFF000000u);
    rig.child->color_from_parent = true;
    rig.Run();
    EXPECT_EQ(rig.child->state.color, rig.root->state.color);
    rig.child->intensity_power = 9.0f;
    rig.Run();
    EXPECT_FLOAT_EQ(rig.child->state.intensity, 4.0f);
}

// Tracks a script makes through the curve getters are functions of time
// along x; the position track is a point track, measured by arc length.
// A held curve keeps its own timing.
TEST(AnimatixShape, ScriptMadeTracksAreTimedByX)
{
    SShapeRig rig;
    CAnimatixObject& o = *rig.child;
    // The getters are called on an object whose tracks were not set before, so the curves tested
    // are the ones the getters make.
    for (CCurve2D* curve : {o.GetAlphaCurve(), o.GetColorCurve(), o.GetSpeedCurve(), o.GetRotationCurve()})
        EXPECT_TRUE(curve->GetUseXAsTime());
    EXPECT_FALSE(o.GetPositionCurve()->GetUseXAsTime());

    // Up to full alpha by half time, then held: a quarter of the way in is
    // half alpha by x (by arc length it would be about 0.36).
    o.timelineLength = 1.0f;
    // Takes the root's alpha out of the result, so the track alone decides it.
    o.alpha_absolute = true;
    for (const Vec2& key : {Vec2(0.0f, 0.0f), Vec2(0.5f, 1.0f), Vec2(1.0f, 1.0f)})
        o.GetAlphaCurve()->AddPlainKey(key, false, -1.0f);
    // The timeline lasts 1, so time 0.25 is x 0.25, half way along the rise from x 0 to 0.5. By
    // arc length the parts measure 1.118 and 0.5; a quarter of the sum is 0.405, which is 0.36 of
    // the rise.
    rig.Run(0.25f);
    EXPECT_NEAR(o.state.alpha, 0.5f, 0.01f);

    // Put in by hand before SetScale runs, so the setter finds a curve and must not switch it to
    // timing by x.
    o.scale = new CCurve2D();
    o.SetScale(2.0f);
    EXPECT_FALSE(o.scale->GetUseXAsTime()) << "a curve already held is left as it is";
}

TEST(AnimatixShape, UvsThroughAnAtlasEntry)
{
    SShapeRig rig;
    // The numbers after "2D" give the entry's offset (0.25, 0.5), a depth offset, and its size,
    // 0.5 wide and 0.25 high, all as shares of the atlas texture.
    rig.AddFile("textures\\hud.tai", "icon.dds hud.dds, 0, 2D, 0.25, 0.5, 0.0, 0.5, 0.25");
    // The atlas is set on the root alone; the child finds its sprite through the parent.
    rig.root->atlas = String("hud.tai");
    rig.child->sprite = String("icon");
    // The right half of the sprite, mapped into the entry: u runs from 0.25 + 0.5 * 0.5 = 0.5 to
    // 0.25 + 0.5 = 0.75, and v from 0.5 to 0.5 + 0.25 = 0.75.
    rig.child->SetTextureUVs(0.5f, 0.0f, 1.0f, 1.0f);
    Pixels(*rig.child, 10, 10);
    rig.Run();
    // A reference into the child's state, so the checks after the second update see the new
    // binding.
    const auto& slot = rig.child->state.spriteSlot;
    ASSERT_NE(slot.entry, nullptr);
    EXPECT_NEAR(slot.uvMin.x, 0.5f, 1e-6f);
    EXPECT_NEAR(slot.uvMin.y, 0.5f, 1e-6f);
    EXPECT_NEAR(slot.uvMax.x, 0.75f, 1e-6f);
    EXPECT_NEAR(slot.uvMax.y, 0.75f, 1e-6f);
    // The outline's corners carry them: left-bottom has (uMin, vMax).
    EXPECT_NEAR(rig.child->state.outline[0].u, 0.5f, 1e-6f);
    // v grows downwards while y grows upwards, so the bottom corner carries the larger v.
    EXPECT_NEAR(rig.child->state.outline[0].v, 0.75f, 1e-6f);
    // An entry the atlas lacks shows the placeholder with no size.
    rig.child->sprite = String("nothing");
    rig.Run();
    EXPECT_EQ(slot.texture, rig.textures.placeholder.get());
    EXPECT_EQ(slot.size.x, 0.0f);
}

TEST(AnimatixShape, ClippingTrackInBothWindings)
{
    for (bool reversedWinding : {false, true})
    {
        SShapeRig rig;
        Pixels(*rig.child, 100, 100);
        // A right triangle with legs of 0.8 of the object's sides. On 100 by 100 pixels its area
        // is 80 * 80 / 2 = 3200.
        std::vector<Vec2> keys = {Vec2(0.1f, 0.1f), Vec2(0.9f, 0.1f), Vec2(0.1f, 0.9f)};
        if (reversedWinding)
            std::reverse(keys.begin(), keys.end());
        CCurve2D* curve = new CCurve2D();
        // The object takes hold of the curve before the keys are added, so from here on the handle
        // owns it.
        rig.child->clipping = curve;
        for (const Vec2& key : keys)
            curve->AddPlainKey(key, false, -1.0f);
        rig.Run();
        SCOPED_TRACE(reversedWinding);
        EXPECT_EQ(rig.child->state.outline.size(), 3u);
        // The corner count alone would also pass for a wrong triangle; the area shows that the
        // inside was kept, whichever way the keys run.
        EXPECT_NEAR(Area(*rig.child), 3200.0f, 1e-1f);
    }
}

TEST(AnimatixShape, ClipPrecedence)
{
    // The root is 200 wide (540 .. 740), the child 400 (440 .. 840), the
    // canvas outline from 600 rightwards; the root itself is cut to 140 by
    // the canvas when the canvas clips.
    struct SCase
    {
        const char* what;
        // The first two are set on the child, the third on its parent and the last on the canvas.
        bool toViewport, toParent, rootClipsChildren, canvasClips;
        float width;
    };
    const SCase cases[] = {
        {"nothing", false, false, false, false, 400.0f},
        {"canvas", false, false, false, true, 240.0f},
        {"clip_children ancestor over the canvas", false, false, true, true, 140.0f},
        {"parent over the canvas", false, true, false, true, 140.0f},
        {"viewport over the parent", true, true, false, false, 240.0f},
        {"parent", false, true, false, false, 200.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // In numbers: the canvas leaves 600 to 840 of the child, 240 wide. The parent leaves 540
        // to 740, 200 wide, or 600 to 740, 140 wide, once the canvas has cut it. The full 400
        // means that nothing clips.
        SShapeRig rig;
        Pixels(*rig.root.root, 200, 200);
        Pixels(*rig.child, 400, 100);
        rig.child->clip_to_viewport = c.toViewport;
        rig.child->clip_to_parent = c.toParent;
        rig.root->clip_children = c.rootClipsChildren;
        rig.canvas.clipToCanvas = c.canvasClips;
        // The left edge stands at 600 and not at 0, so that clipping by the canvas and by the
        // parent give different widths.
        rig.canvas.outline = {{600, 0}, {1280, 0}, {1280, 720}, {600, 720}};
        rig.Run();
        const std::vector<float> box = Bounds(*rig.child);
        EXPECT_NEAR(box[2] - box[0], c.width, 1e-3f);
    }
}

// A canvas made by SetCanvasRectangle clips its objects to that rectangle
// (a canvas without an outline clips everything away).
TEST(AnimatixShape, CanvasRectangleClipsToItsRectangle)
{
    SShapeRig rig;
    // Starts from an empty state, so the outline can come from SetCanvasRectangle alone and not
    // from the rig's ready canvas.
    rig.canvas = CAnimatixObject::CState();
    // Takes the centre and the size, so this rectangle runs from (0, 0) to (1280, 720).
    rig.canvas.SetCanvasRectangle(Vec2(640.0f, 360.0f), Vec2(1280.0f, 720.0f));
    rig.canvas.clipToCanvas = true;
    Pixels(*rig.root.root, 200, 200);
    // Around x 640 the child reaches from -160 to 1440 and sticks out on both sides. The narrower
    // root does not cut it, since no clipping to the parent is set.
    Pixels(*rig.child, 1600, 100);
    rig.Run();
    const std::vector<float> box = Bounds(*rig.child);
    EXPECT_NEAR(box[0], 0.0f, 1e-3f);
    EXPECT_NEAR(box[2], 1280.0f, 1e-3f);
}

TEST(AnimatixShape, SlotsBindOnlyWhenTheNameChanges)
{
    SShapeRig rig;
    rig.child->sprite = String("a");
    rig.Run(0.0f);
    rig.Run(0.1f);
    rig.Run(0.2f);
    // The list records each name in the order it was acquired, so one entry after three updates
    // shows that the later two kept the binding.
    EXPECT_EQ(rig.textures.acquired, (std::vector<std::string>{"a"}));
    rig.child->sprite = String("b");
    rig.Run(0.3f);
    EXPECT_EQ(rig.textures.acquired, (std::vector<std::string>{"a", "b"}));
    // The reference of a is given back.
    EXPECT_EQ(rig.textures.references["a"], 0);
    EXPECT_EQ(rig.textures.references["b"], 1);
    // An empty name unbinds the slot: the texture becomes null and the count of b falls back to 0.
    rig.child->sprite = String();
    rig.Run(0.4f);
    EXPECT_EQ(rig.child->state.spriteSlot.texture, nullptr);
    EXPECT_EQ(rig.textures.references["b"], 0);
}

TEST(AnimatixShape, VideoSlotMadeOnceAndDestroyedByASprite)
{
    SShapeRig rig;
    rig.child->video_filename = String("clip.avi");
    // The first two updates come before the start. The object is visible there all the same, so
    // its movie is made but has to wait paused.
    rig.child->timelineStart = 1.0f;
    rig.child->timeline_visible_before_start = true;
    rig.Run(0.0f);
    // Copied, because the state's own id goes back to 0 when the movie is destroyed and the last
    // check still needs the old number.
    const int32_t id = rig.child->state.videoId;
    // Fatal, since 0 means no movie and the lookups below would be about nothing.
    ASSERT_NE(id, 0);
    EXPECT_EQ(rig.child->state.spriteSlot.texture, rig.manager->GetDynamicTexture());
    EXPECT_TRUE(rig.video.movies[id].paused);
    rig.Run(0.5f);
    EXPECT_EQ(rig.child->state.videoId, id);
    EXPECT_EQ(rig.video.movies.size(), 1u);
    // In range: resumed, unless the application is paused.
    rig.Run(1.5f);
    EXPECT_FALSE(rig.video.movies[id].paused);
    // At 1.6 the object is in range, so the pause can come only from the application.
    rig.paused = true;
    rig.Run(1.6f);
    EXPECT_TRUE(rig.video.movies[id].paused);
    rig.paused = false;
    // video_filename is still set here, so this also shows that a sprite goes before a video.
    rig.child->sprite = String("s");
    rig.Run(1.7f);
    EXPECT_EQ(rig.child->state.videoId, 0);
    // Uses count, because the index operator would add an entry for a missing id.
    EXPECT_EQ(rig.video.movies.count(id), 0u);
}
