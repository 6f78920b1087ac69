#include "menus/KeyPlaceholders.h"

#include <gtest/gtest.h>

namespace
{
struct KeyPlaceholderConstants : ::testing::Test
{
    void SetUp() override { KeyPlaceholders.Build(); }
};

TEST_F(KeyPlaceholderConstants, EveryTextIsAPlaceholderAndDistinct)
{
    for (uint32_t i = 0; i < KeyPlaceholders.Count(); ++i)
    {
        const UniString& text = KeyPlaceholders.Get(EKeyPlaceholder(i));
        ASSERT_GE(text.Length(), 3);
        EXPECT_EQ(text.GetText()[0], u'$');
        EXPECT_EQ(text.GetText()[text.Length() - 1], u'$');
        for (uint32_t j = 0; j < i; ++j)
            EXPECT_NE(text, KeyPlaceholders.Get(EKeyPlaceholder(j)));
    }
}
} // namespace
