// The simple trees' item ids start at 0 in a fresh process (this program
// holds nothing else, so no item was made before).
#include "ui/controls/UIControlSimpleTree.h"

#include <gtest/gtest.h>

TEST(SimpleTreeFirstId, TheFirstItemOfTheProcessGetsZero)
{
    Ptr<CUIControlSimpleTree> tree(new CUIControlSimpleTree());
    EXPECT_EQ(tree->AddItem(String("first"), -1), 0);
    EXPECT_EQ(tree->AddItem(String("second"), -1), 1);
}
