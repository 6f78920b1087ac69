// Records kept past their frame and given again in a later one: the same
// draws (states, clip, texture, constants, vertices) in the same order, the
// constant blocks shared as they were, the drawer's clip as the kept draws
// left it; and the ranges and frames the drawer refuses.
#include "LineRenderFixture.h"

#include "render/DynamicVertexPool.h"
#include "render/draw/LineTextTarget.h"

using gpu_test::SDecodedDraw;

namespace
{
class LineRenderKept : public LineRenderTest
{
protected:
    // A new frame as the flip makes it: the list emptied, the pool's
    // write side new.
    void NextFrame()
    {
        List().Reset();
        CDynamicVertexPool(*drawer->GetVertexPool()).Swap();
    }
    // The range since mark as it was drawn: fill, text, line and the
    // faded copy of them beneath, the clip left set.
    void DrawRange(CTextureRes& page)
    {
        const uint32_t mark = drawer->MarkRecords();
        const SLineClipRect clip = {100, 200, 300, 400};
        drawer->SetClipRect(&clip);
        drawer->FillRect2D(0x80FFFFFFu, Vec2(10, 20), Vec2(30, 40), 41);
        CLineTextTarget target(*drawer);
        STextDrawRecord text = OutlineTextRecord(page);
        text.layer = 41;
        for (int i = 0; i < 3; ++i)
            text.vertices.push_back(STextVertex{float(i), 1.5f, 0.0f, 0xFF00FF00u, 0.5f, 0.25f});
        target.AddTextDraw(text);
        drawer->DrawLine2D(0xFF123456u, Vec2(1, 1), Vec2(2, 2), 41);
        SLineRecordCopy copy;
        copy.offset = Vec2(1, -1);
        copy.alpha = 0.5f;
        ASSERT_TRUE(drawer->CopyRecordsBeneath(mark, copy));
        const SLineClipRect last = {5, 6, 7, 8};
        drawer->SetClipRect(&last);
    }
};

void ExpectSameDraw(const SDecodedDraw& given, const SDecodedDraw& drawn)
{
    EXPECT_EQ(given.key, drawn.key);
    EXPECT_EQ(given.list, drawn.list);
    EXPECT_EQ(given.topology, drawn.topology);
    EXPECT_EQ(given.texture, drawn.texture);
    EXPECT_EQ(given.blend, drawn.blend);
    EXPECT_EQ(given.depthStencil, drawn.depthStencil);
    EXPECT_EQ(given.rasterizer, drawn.rasterizer);
    EXPECT_EQ(std::vector<int32_t>(given.scissor, given.scissor + 4), std::vector<int32_t>(drawn.scissor, drawn.scissor + 4));
    EXPECT_EQ(given.constants, drawn.constants);
    ASSERT_EQ(given.vertices.size(), drawn.vertices.size());
    for (size_t v = 0; v < given.vertices.size(); ++v)
    {
        EXPECT_EQ(given.vertices[v].x, drawn.vertices[v].x);
        EXPECT_EQ(given.vertices[v].y, drawn.vertices[v].y);
        EXPECT_EQ(given.vertices[v].colour, drawn.vertices[v].colour);
        EXPECT_EQ(given.vertices[v].u, drawn.vertices[v].u);
        EXPECT_EQ(given.vertices[v].v, drawn.vertices[v].v);
    }
}
} // namespace

TEST_F(LineRenderKept, KeptRecordsComeBackInALaterFrameAsTheyWereDrawn)
{
    drawer->FillRect2D(0xFF0000FFu, Vec2(0, 0), Vec2(5, 5), 41);
    const uint32_t mark = drawer->MarkRecords();
    CTextureRes page(CPath(String("page")));
    DrawRange(page);
    const std::vector<SDecodedDraw> drawn = Draws();
    ASSERT_EQ(drawn.size(), 7u);
    SLineKeptRecords kept;
    ASSERT_TRUE(drawer->KeepRecords(mark, kept));
    EXPECT_EQ(kept.records.Count(), 6u);
    EXPECT_EQ(kept.blocks.Count(), 1u) << "the text's (the fill and the line read no constants), which its copy shares";
    EXPECT_FALSE(PoolLocked());

    NextFrame();
    drawer->DrawLine2D(0xFFFFFFFFu, Vec2(), Vec2(9, 9), 41);
    drawer->SetClipRect(nullptr);
    ASSERT_TRUE(drawer->GiveKeptRecords(kept));
    EXPECT_FALSE(PoolLocked());
    const std::vector<SDecodedDraw> given = Draws();
    ASSERT_EQ(given.size(), 7u);
    for (size_t i = 1; i < given.size(); ++i)
    {
        SCOPED_TRACE(i);
        ExpectSameDraw(given[i], drawn[i]);
        EXPECT_NE(given[i].record.baseVertex, drawn[i].record.baseVertex) << "this frame's own vertices";
    }
    EXPECT_EQ(given[2].record.constantBlock, given[5].record.constantBlock) << "still shared";
    EXPECT_TRUE(drawer->IsClipEnabled());
    EXPECT_EQ(drawer->GetClipRect().left, 4) << "the clip the kept draws left, grown by a pixel";

    // Given again in a third frame, the same once more.
    NextFrame();
    ASSERT_TRUE(drawer->GiveKeptRecords(kept));
    const std::vector<SDecodedDraw> again = Draws();
    ASSERT_EQ(again.size(), 6u);
    for (size_t i = 0; i < again.size(); ++i)
        ExpectSameDraw(again[i], drawn[i + 1]);
}

TEST_F(LineRenderKept, RangesAndFramesTheDrawerCannotGiveAreRefused)
{
    SLineKeptRecords kept;
    EXPECT_FALSE(drawer->GiveKeptRecords(kept)) << "nothing kept";

    // A record of another pool: nothing kept.
    const uint32_t mark = drawer->MarkRecords();
    drawer->FillRect2D(0xFFFFFFFFu, Vec2(0, 0), Vec2(5, 5), 41);
    SDrawRecord& foreign = *List().AddItem();
    foreign.bucket = 41;
    foreign.geometry = uint16_t(drawer->GetVertexBuffer() + 1);
    foreign.count = 3;
    EXPECT_FALSE(drawer->KeepRecords(mark, kept));
    EXPECT_FALSE(kept.IsKept());
    EXPECT_FALSE(PoolLocked());

    // Kept in one life of the drawer, refused in the next: its pool and
    // shaders may be gone.
    NextFrame();
    drawer->FillRect2D(0xFFFFFFFFu, Vec2(0, 0), Vec2(5, 5), 41);
    ASSERT_TRUE(drawer->KeepRecords(0, kept));
    drawer->Release();
    drawer->Init(Budget());
    NextFrame();
    EXPECT_FALSE(drawer->GiveKeptRecords(kept));
    EXPECT_EQ(List().GetCount(), 0u);
}

namespace
{
class LineRenderKeptPool : public LineRenderKept
{
protected:
    uint32_t Budget() const override { return 16; }
};
} // namespace

TEST_F(LineRenderKeptPool, AFrameWithoutRoomForTheVerticesGetsNothing)
{
    drawer->FillRect2D(0xFFFFFFFFu, Vec2(0, 0), Vec2(5, 5), 41);
    drawer->FillRect2D(0xFF00FF00u, Vec2(0, 0), Vec2(5, 5), 41);
    SLineKeptRecords kept;
    ASSERT_TRUE(drawer->KeepRecords(0, kept));
    NextFrame();
    drawer->FillRect2D(0xFFFFFFFFu, Vec2(0, 0), Vec2(5, 5), 41);
    EXPECT_FALSE(drawer->GiveKeptRecords(kept)) << "12 vertices more than the 16 the frame takes";
    EXPECT_EQ(List().GetCount(), 1u);
    EXPECT_FALSE(PoolLocked());
}
