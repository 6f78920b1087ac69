// The draw gathering of an updated tree: items per object, their corners
// and fields, the visiting order, the layer split at windows, text records
// and the buffer's limits.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnimatixFixtures.h"
#include "animatix/AnimatixGather.h"
#include "support/RecordingMessageSink.h"
#include "ui/UIWindow.h"

namespace
{
// Builds small trees by hand, gathers their draw items and checks the flat buffer that results. A
// test adds sprites, sets fields on them and calls Gather, which updates the tree first and then
// refills the items, the per-layer counts and the window list. Those always describe the latest
// call, so a test that changes the tree must gather again before it reads. A plain sprite is a
// rectangle of two triangles, which is why the indices below step by two from object to object.
struct SGatherRig : CAnimatixRig
{
    SGatherRig()
        : root(MakeObject("root"))
    {
        root->timelineLength = 1000.0f;
    }
    // A child of 100 x 100 pixels showing sprite.
    CAnimatixObject* Sprite(CAnimatixObject& parent, const char* id, const char* sprite = "s")
    {
        CAnimatixObject* object = AddObject(parent, id);
        object->base_size_type = 2;
        object->base_size = Vec2(100, 100);
        object->sprite = String(sprite);
        return object;
    }
    uint32_t Gather()
    {
        // The update has to come first: the gathering reads what it leaves in each object's state,
        // such as the outline corners and the texture slots.
        root->Update(false, 0.0f, canvas, nullptr);
        return items->GatherTriangles(*root.root, counts, windows);
    }
    // The index is not checked against counts, so compare the count before reading an item.
    const SAnimatixTriangle& Item(uint32_t i, uint32_t layer = 0) const { return items->GetLayer(layer)[i]; }

    CAnimatixObject::CState canvas = ScreenCanvas();
    STreeHold root;
    std::unique_ptr<CAnimatixDrawItems> items = std::make_unique<CAnimatixDrawItems>();
    uint32_t counts[CAnimatixDrawItems::kLayerCount] = {};
    CAnimatixDrawItems::WindowList windows;
};

// Gives the object a clipping outline of five corners, listed in order around the shape. A fan
// over n corners has n - 2 triangles, so this one yields 3.
void Pentagon(CAnimatixObject& object)
{
    CCurve2D* curve = new CCurve2D();
    object.clipping = curve;
    for (Vec2 key : {Vec2(0.5f, 0.1f), Vec2(0.9f, 0.4f), Vec2(0.8f, 0.9f), Vec2(0.2f, 0.9f), Vec2(0.1f, 0.4f)})
        curve->AddPlainKey(key, false, -1.0f);
}
} // namespace

TEST(AnimatixGather, ItemCountsAndDepths)
{
    struct SCase
    {
        const char* what;
        std::function<void(SGatherRig&, CAnimatixObject&)> set;
        uint32_t items;
        // Compared with the absolute value, since front and back lie at opposite signs: a depth of
        // 10 puts them 5 to either side.
        float depth;
    };
    const SCase cases[] = {
        {"rectangle", [](SGatherRig&, CAnimatixObject&) {}, 2, 0.0f},
        {"clipped pentagon", [](SGatherRig&, CAnimatixObject& o) { Pentagon(o); }, 3, 0.0f},
        {"depth", [](SGatherRig&, CAnimatixObject& o) { o.depth = 10.0f; }, 4, 5.0f},
        {"depth with border", [](SGatherRig&, CAnimatixObject& o) {
             // Without the border, depth doubles the rectangle to 4 items, front and back. The
             // border adds 8 more, two for each of the four sides, which makes 12.
             o.depth = 10.0f;
             o.depth_border = true;
         }, 12, 5.0f},
        {"sprite_render off, child still gathered", [](SGatherRig& r, CAnimatixObject& o) {
             // The two items are the child's: the flag silences only the object that carries it.
             o.sprite_render = false;
             r.Sprite(o, "inner");
         }, 2, 0.0f},
        {"invisible subtree", [](SGatherRig& r, CAnimatixObject& o) {
             // Hiding, unlike sprite_render, takes the children along, so nothing is left.
             o.visible = false;
             r.Sprite(o, "inner");
         }, 0, 0.0f},
        {"no texture", [](SGatherRig&, CAnimatixObject& o) { o.sprite = String(); }, 0, 0.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SGatherRig rig;
        CAnimatixObject* object = rig.Sprite(*rig.root.root, "object");
        c.set(rig, *object);
        // One layer is reported even when no item was gathered, as in the cases that expect 0.
        EXPECT_EQ(rig.Gather(), 1u);
        ASSERT_EQ(rig.counts[0], c.items);
        for (uint32_t i = 0; i < c.items; ++i)
            for (float depth : rig.Item(i).depth)
                EXPECT_FLOAT_EQ(std::fabs(depth), c.depth);
    }
}

TEST(AnimatixGather, FanCornersAndCommonFields)
{
    SGatherRig rig;
    CAnimatixObject* object = rig.Sprite(*rig.root.root, "object");
    object->SetAlpha(0.5f);
    object->startColor = 0xFF336699u;
    object->intensity_power = 2.0f;
    object->alpha_test_enabled = true;
    object->SetAlphaTest(0.25f);
    rig.Gather();
    ASSERT_EQ(rig.counts[0], 2u);
    const auto& outline = object->state.outline;
    // Both triangles start at outline corner 0, so the four corners split along the diagonal from
    // 0 to 2.
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (uint32_t i = 0; i < 2; ++i)
    {
        const SAnimatixTriangle& item = rig.Item(i);
        for (int k = 0; k < 3; ++k)
        {
            const auto& expected = outline[size_t(corners[i][k])];
            // Exact comparison is right here, because the corners are expected to be taken over
            // unchanged from the outline.
            EXPECT_EQ(item.vertices[k].x, expected.x);
            EXPECT_EQ(item.vertices[k].y, expected.y);
            EXPECT_EQ(item.vertices[k].u, expected.u);
            EXPECT_EQ(item.vertices[k].maskV, expected.maskV);
        }
        // Alpha 0.5 gives 127.5 of 255, cut down to 127 or 0x7F in the top byte; the colour bytes
        // 336699 stay as they were.
        EXPECT_EQ(item.color, 0x7F336699u);
        EXPECT_FLOAT_EQ(item.intensity, 2.0f);
        EXPECT_FLOAT_EQ(item.alphaTestRef, 0.25f);
        EXPECT_EQ(item.texture, object->state.spriteSlot.texture);
        // Zero in textBatch and video marks an item that has neither text nor a movie.
        EXPECT_EQ(item.textBatch, 0u);
        EXPECT_EQ(item.video, 0u);
    }
}

TEST(AnimatixGather, ChildrenFromLastToFirstAndLayersAtWindows)
{
    SGatherRig rig;
    rig.Sprite(*rig.root.root, "a", "ta");
    CAnimatixObject* b = rig.Sprite(*rig.root.root, "b", "tb");
    rig.Sprite(*b, "b1", "tb1");
    rig.Sprite(*rig.root.root, "c", "tc");
    auto textureOf = [&](const SAnimatixTriangle& item) { return std::string(item.texture->GetPathText().GetText()); };
    EXPECT_EQ(rig.Gather(), 1u);
    ASSERT_EQ(rig.counts[0], 8u);
    // The last child added comes first, and an object's own items precede its children's: c, b,
    // b1, a.
    EXPECT_EQ(textureOf(rig.Item(0)), "tc");
    EXPECT_EQ(textureOf(rig.Item(2)), "tb");
    EXPECT_EQ(textureOf(rig.Item(4)), "tb1");
    EXPECT_EQ(textureOf(rig.Item(6)), "ta");

    // b frames a window: b's own items stay in layer 0, what follows it
    // (its child, then a) goes into layer 1.
    Ptr<CUIWindow> window(new CUIWindow(UniString("frame")));
    b->window = window;
    EXPECT_EQ(rig.Gather(), 2u);
    // Layer 0 holds c and b, two items each; layer 1 holds b1 and a.
    EXPECT_EQ(rig.counts[0], 4u);
    EXPECT_EQ(rig.counts[1], 4u);
    EXPECT_EQ(textureOf(rig.Item(0, 1)), "tb1");
    EXPECT_EQ(textureOf(rig.Item(2, 1)), "ta");
    ASSERT_EQ(rig.windows.size(), 1u);
    EXPECT_EQ(rig.windows[0].Get(), window.Get());
    b->window = nullptr;
}

TEST(AnimatixGather, TextRecordsVideoAndBaseMask)
{
    SGatherRig rig;
    // The mask is set on the root alone, yet it must turn up on the items of a child.
    rig.root->sprite_base_mask = String("bm");
    CAnimatixObject* label = rig.Sprite(*rig.root.root, "label", "");
    label->text = UniString("Hi");
    label->startColor = 0xFF112233u;
    label->SetAlpha(0.5f);
    CAnimatixObject* movie = rig.Sprite(*rig.root.root, "movie", "");
    movie->video_filename = String("clip.avi");
    CAnimatixObject* masked = rig.Sprite(*rig.root.root, "masked", "s");
    rig.Gather();
    // Three objects with one quad each, so two items apiece.
    ASSERT_EQ(rig.counts[0], 6u);
    // Visiting order: masked, movie, label.
    EXPECT_EQ(rig.Item(0).maskTexture, rig.canvas.baseMaskSlot.texture);
    EXPECT_NE(rig.Item(0).maskTexture, nullptr);
    EXPECT_EQ(rig.Item(2).video, uint32_t(movie->state.videoId));
    EXPECT_NE(rig.Item(2).video, 0u);
    ASSERT_EQ(rig.fonts.drawn.size(), 1u);
    // Batch numbers start at 1, since 0 means no text. Both halves of the quad refer to the same
    // record.
    EXPECT_EQ(rig.Item(4).textBatch, 1u);
    EXPECT_EQ(rig.Item(5).textBatch, 1u);
    // The quad is white with the alpha; the colour goes into the text.
    EXPECT_EQ(rig.Item(4).color, 0x7FFFFFFFu);
    // The text keeps full alpha because the quad already carries the 0.5; putting it in both would
    // fade the text twice.
    EXPECT_EQ(rig.fonts.drawn[0].colour, 0xFF112233u);
    EXPECT_EQ(rig.fonts.texts[0], u"Hi");
    EXPECT_EQ(rig.fonts.drawn[0].layer, 48);
    EXPECT_EQ(rig.fonts.drawn[0].style, 1);
    (void)masked;
}

TEST(AnimatixGather, BufferLimitsDropAndSayOnce)
{
    CRecordingMessageSink sink;
    SGatherRig rig;
    rig.root->fileName = String("big.aix");
    // 700 slabs of 12 items: 8400 for a layer of 8192.
    for (int i = 0; i < 700; ++i)
    {
        CAnimatixObject* slab = rig.Sprite(*rig.root.root, "");
        slab->depth = 2.0f;
        slab->depth_border = true;
    }
    EXPECT_EQ(rig.Gather(), 1u);
    // The count stops at the layer's capacity and the remaining 208 items are only counted as
    // dropped.
    EXPECT_EQ(rig.counts[0], CAnimatixDrawItems::kItemsPerLayer);
    EXPECT_EQ(rig.items->GetDroppedCount(), 8400u - 8192u);
    // This gathering overflows again, but the sink must still hold a single line, which names the
    // root's file.
    rig.Gather();
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("big.aix"), std::string::npos);

    // A third layer: its items are dropped, two layers come back.
    SGatherRig layers;
    std::vector<Ptr<CUIWindow>> windows;
    for (int i = 0; i < 3; ++i)
    {
        CAnimatixObject* framed = layers.Sprite(*layers.root.root, "");
        windows.emplace_back(new CUIWindow(UniString("w")));
        framed->window = windows.back();
    }
    // Each window closes the layer after its object's items, so the third object would land in
    // layer 2, which does not exist. Its two items are dropped, while its window is still listed.
    EXPECT_EQ(layers.Gather(), 2u);
    EXPECT_EQ(layers.counts[0], 2u);
    EXPECT_EQ(layers.counts[1], 2u);
    EXPECT_EQ(layers.items->GetDroppedCount(), 2u);
    EXPECT_EQ(layers.windows.size(), 3u);
    for (auto& entry : layers.root->children)
        entry.second->window = nullptr;
}
