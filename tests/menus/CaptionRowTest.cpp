// The caption row: the caption between the two end pictures, sized by the
// font the page passes.

#include "support/menus/MenuHarness.h"

#include "menus/pages/CaptionRow.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlLabel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Builds the caption row once with text and once with an empty caption, and checks that both give
// the same frame of three labels. The helper places each child by the column of its cell, not by
// the order of iteration, so the test can address column 0 and 2 as the end pictures and column 1
// as the caption.
std::vector<CUIControlLabel*> Labels(CUIContainerOrder& row)
{
    std::vector<CUIControlLabel*> labels(3, nullptr);
    for (TSet<Ptr<CUIItem>>::Iterator it(row.GetChildren()); !it.AtEnd(); it.Next())
    {
        const Ptr<CUIItem>& item = *it;
        const int32_t column = row.FindCell(item)->column;
        // A slot stays null when its column has no child or the child is not a label; the test
        // asserts all three before it reads them.
        if (column >= 0 && column < 3)
            labels[column] = dynamic_cast<CUIControlLabel*>(item.Get());
    }
    return labels;
}

} // namespace

TEST(CaptionRow, PicturesFrameTheCaptionOneFontLineHigh)
{
    for (const char* caption : {"Options", ""})
    {
        SCOPED_TRACE(caption);
        CMenuHarness h;
        h.Start();
        Ptr<CUIContainerOrder> row = CreateCaptionRow(*h.manager, UniString(caption), String("tobrin_24"));
        ASSERT_NE(row.Get(), nullptr);
        EXPECT_FALSE(row->IsVertical());
        EXPECT_EQ(row->GetNextIndex(), 3);
        std::vector<CUIControlLabel*> labels = Labels(*row);
        ASSERT_TRUE(labels[0] && labels[1] && labels[2]);

        EXPECT_EQ(CMenuHarness::Narrow(labels[1]->GetValueText()), caption);
        EXPECT_FLOAT_EQ(labels[1]->maxImageSize.x, 99999.0f);
        EXPECT_FLOAT_EQ(labels[1]->maxImageSize.y, 99999.0f);
        for (CUIControlLabel* end : {labels[0], labels[2]})
        {
            EXPECT_TRUE(end->GetValueText().IsEmpty());
            // Floats near 100000 lie about 0.008 apart, so this comparison does tell 99999.9 from
            // the caption's 99999.0.
            EXPECT_FLOAT_EQ(end->maxImageSize.x, 99999.9f);
            EXPECT_FLOAT_EQ(end->maxImageSize.y, 24.0f);
            EXPECT_EQ(end->imageColour, labels[0]->imageColour);
        }
        // Outside a window nothing else breaks the row's links to its labels.
        row->Detach();
    }
}
