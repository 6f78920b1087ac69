// Copies of the frame's records beneath their originals: where they land
// in the list, how their vertices, colours and scissors change, what they
// share with the originals, and the ranges the drawer refuses.
#include "LineRenderFixture.h"

#include "render/draw/LineTextTarget.h"

using gpu_test::SDecodedDraw;

// These tests copy a range of render list records and place the copies in front of the originals,
// so that they are drawn first and lie beneath. A caller marks the list, draws, then hands the
// mark to CopyRecordsBeneath, which writes new vertices into the shared pool but reuses the
// originals' constant blocks. The decoded draws are compared before and after to see what changed
// and what stayed. Refused ranges, empty ranges and a pool too full for the copies are covered
// too.
TEST_F(LineRenderTest, CopiesGoBeneathTheirRangeMovedFadedAndClippedWithItsConstants)
{
    drawer->FillRect2D(0xFF0000FFu, Vec2(0, 0), Vec2(5, 5), 41);
    // A mark is the number of records in the list so far, so the rectangle drawn above is record 0
    // and stays outside the range.
    const uint32_t mark = drawer->MarkRecords();
    EXPECT_EQ(mark, 1u);
    const SLineClipRect clip = {100, 200, 300, 400};
    drawer->SetClipRect(&clip);
    // The range holds three kinds of record: this clipped fill, a clipped text draw with
    // constants, and an unclipped line. They become records 1, 2 and 3.
    drawer->FillRect2D(0x80FFFFFFu, Vec2(10, 20), Vec2(30, 40), 41);
    CLineTextTarget target(*drawer);
    CTextureRes page(CPath(String("page")));
    STextDrawRecord text = OutlineTextRecord(page);
    text.layer = 41;
    for (int i = 0; i < 3; ++i)
        text.vertices.push_back(STextVertex{float(i), 1.5f, 0.0f, 0xFF00FF00u, 0.5f, 0.25f});
    target.AddTextDraw(text);
    drawer->SetClipRect(nullptr);
    drawer->DrawLine2D(0xFF123456u, Vec2(1, 1), Vec2(2, 2), 41);
    const std::vector<SDecodedDraw> before = Draws();
    const uint32_t vertices = PoolVertices();

    SLineRecordCopy copy;
    // Vertices and scissors move by separate offsets. In y they have opposite signs here, -4 for
    // the vertices and +4 for the scissor, so mixing the two up would show.
    copy.offset = Vec2(3, -4);
    copy.clipOffset[0] = 3;
    copy.clipOffset[1] = 4;
    copy.alpha = 0.5f;
    ASSERT_TRUE(drawer->CopyRecordsBeneath(mark, copy));
    EXPECT_FALSE(PoolLocked());
    EXPECT_EQ(PoolVertices(), vertices + 6 + 3 + 2) << "the copies' own vertices";
    const std::vector<SDecodedDraw> after = Draws();
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after[0].vertices[0].colour, 0xFF0000FFu) << "records before the mark are not copied";
    // Afterwards the list reads: record 0, the three copies at 1 to 3, then the three originals at
    // 4 to 6. That is why the original of copy i is found at i + 3.
    for (size_t i = 1; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const SDecodedDraw& original = before[i];
        const SDecodedDraw& echo = after[i];
        EXPECT_EQ(after[i + 3].record.baseVertex, original.record.baseVertex) << "the originals follow, unchanged";
        EXPECT_EQ(echo.key, original.key);
        EXPECT_EQ(echo.list, original.list);
        EXPECT_EQ(echo.texture, original.texture);
        EXPECT_EQ(echo.blend, original.blend);
        // The block index itself must match, not only the contents, because the copies share the
        // constants instead of storing them again.
        EXPECT_EQ(echo.record.constantBlock, original.record.constantBlock);
        EXPECT_EQ(echo.constants, original.constants);
        EXPECT_EQ(echo.rasterizer, original.rasterizer);
        ASSERT_EQ(echo.vertices.size(), original.vertices.size());
        for (size_t v = 0; v < echo.vertices.size(); ++v)
        {
            EXPECT_EQ(echo.vertices[v].x, original.vertices[v].x + 3.0f);
            EXPECT_EQ(echo.vertices[v].y, original.vertices[v].y - 4.0f);
            EXPECT_EQ(echo.vertices[v].u, original.vertices[v].u);
            EXPECT_EQ(echo.vertices[v].colour, ScaleColourAlpha(original.vertices[v].colour, 0.5f));
        }
    }
    // 0x80 is 128, and 128 x 0.5 + 0.5 = 64.5 truncates to 64, which is 0x40.
    EXPECT_EQ(after[1].vertices[0].colour, 0x40FFFFFFu);
    // The clipped copies' scissors move with them; the unclipped line stays unclipped.
    for (size_t i : {1, 2})
        EXPECT_EQ(std::vector<int32_t>(after[i].scissor, after[i].scissor + 4), (std::vector<int32_t>{102, 203, 304, 405}));
    EXPECT_EQ(after[3].rasterizer, 2);
}

TEST_F(LineRenderTest, CopiedScissorsClampToTheScreenAndEmptyOnesStayEmpty)
{
    const int32_t width = int32_t(r->GetOutputWidth()), height = int32_t(r->GetOutputHeight());
    struct SCase
    {
        SLineClipRect clip;
        int32_t offset[2];
        int32_t expected[4];
    };
    // The drawer's scissors are the clip grown by a pixel.
    const SCase cases[] = {
        {{10, 10, 50, 50}, {-20, 5}, {0, 14, 31, 56}},
        {{width - 30, height - 30, width - 10, height - 10}, {15, 15}, {width - 16, height - 16, width, height}},
        {{10, 10, 50, 50}, {-100, 0}, {0, 0, 0, 0}},
        {{-50, -50, -10, -10}, {100, 100}, {0, 0, 0, 0}},
    };
    // In the first case 10..50 grows to 9..51, and moving by -20 gives -11..31, whose left edge is
    // cut to 0. The third lands wholly off the screen and becomes empty. The fourth would land at
    // 49..91 if the clip itself were moved, but the original's scissor is already empty and has no
    // area to move.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.offset[0]);
        // Emptying the list makes the mark 0 in each case, so the copy is draw 0 and the original
        // draw 1.
        List().Reset();
        const uint32_t mark = drawer->MarkRecords();
        drawer->SetClipRect(&c.clip);
        drawer->DrawLine2D(0xFFFFFFFFu, Vec2(), Vec2(1, 1), 41);
        SLineRecordCopy copy;
        copy.clipOffset[0] = c.offset[0];
        copy.clipOffset[1] = c.offset[1];
        ASSERT_TRUE(drawer->CopyRecordsBeneath(mark, copy));
        const std::vector<SDecodedDraw> draws = Draws();
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(std::vector<int32_t>(draws[0].scissor, draws[0].scissor + 4),
                  std::vector<int32_t>(c.expected, c.expected + 4));
    }
    drawer->SetClipRect(nullptr);
}

TEST_F(LineRenderTest, ARangeWithAnotherPoolsRecordIsRefusedWhole)
{
    const uint32_t mark = drawer->MarkRecords();
    drawer->FillRect2D(0xFFFFFFFFu, Vec2(0, 0), Vec2(5, 5), 41);
    SDrawRecord& foreign = *List().AddItem();
    foreign.bucket = 41;
    // A handle other than the drawer's own makes this record one whose vertices the drawer cannot
    // copy.
    foreign.geometry = uint16_t(drawer->GetVertexBuffer() + 1);
    foreign.count = 3;
    // The value is taken out now because foreign refers to a place in the list, and
    // MoveRecordsBefore puts another record there.
    const uint16_t foreignPool = foreign.geometry;
    const uint32_t vertices = PoolVertices();
    // The rectangle in the range could have been copied, but one foreign record refuses the whole
    // range before a record or vertex is added.
    EXPECT_FALSE(drawer->CopyRecordsBeneath(mark, SLineRecordCopy()));
    EXPECT_EQ(List().GetCount(), 2u);
    EXPECT_EQ(PoolVertices(), vertices);
    EXPECT_FALSE(PoolLocked());
    EXPECT_TRUE(drawer->CopyRecordsBeneath(drawer->MarkRecords(), SLineRecordCopy())) << "an empty range";

    // The caller's own copy, drawn after the range, moved beneath it.
    const uint32_t own = drawer->MarkRecords();
    drawer->DrawLine2D(0xFF00FF00u, Vec2(), Vec2(1, 1), 41);
    // The records from own to the end go in front of mark, giving line, fill, foreign. Moving
    // needs no vertices, so the foreign record does not prevent it.
    drawer->MoveRecordsBefore(mark, own);
    ASSERT_EQ(List().GetCount(), 3u);
    EXPECT_EQ(List().GetRecord(0).count, 2u);
    EXPECT_EQ(List().GetRecord(1).count, 6u);
    EXPECT_EQ(List().GetRecord(2).geometry, foreignPool);
}

namespace
{
// Two filled rectangles take 12 of these 16 vertices, and the 4 left are too few for a copy of
// either.
class LineRenderCopyPool : public LineRenderTest
{
protected:
    uint32_t Budget() const override { return 16; }
};
} // namespace

TEST_F(LineRenderCopyPool, CopiesThePoolCannotTakeAreLeftOutAndTheOriginalsStay)
{
    const uint32_t mark = drawer->MarkRecords();
    drawer->FillRect2D(0xFFFFFFFFu, Vec2(0, 0), Vec2(5, 5), 41);
    drawer->FillRect2D(0xFFFFFFFFu, Vec2(5, 5), Vec2(9, 9), 41);
    // Running out of room still returns true, unlike a range with a foreign record, so the result
    // does not tell a caller that copies were made.
    EXPECT_TRUE(drawer->CopyRecordsBeneath(mark, SLineRecordCopy()));
    EXPECT_EQ(List().GetCount(), 2u);
    EXPECT_EQ(PoolVertices(), 12u);
    EXPECT_FALSE(PoolLocked());
}
