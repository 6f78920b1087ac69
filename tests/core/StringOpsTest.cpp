/*
 * Checks splitting a String into an array, and sorting a range of Strings without regard to case.
 */
#include "core/StringOps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(StringOps, SplitString)
{
    struct Case
    {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    } cases[] = {
        {"shift+a", "+", {"shift", "a"}},
        {"a+", "+", {"a", ""}},
        {"+a", "+", {"", "a"}},
        {"one++two", "+", {"one", "", "two"}},
        {"", "+", {""}},
        {"plain", "+", {"plain"}},
        {"a::b:c", "::", {"a", "b:c"}},
        {"aaa", "aa", {"", "a"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases)
    {
        TDynArray<String> pieces;
        // Pieces are added behind this entry, so they start at index 1; the returned number counts
        // the pieces alone.
        pieces.PushBack(String("before"));
        int32_t n = SplitString(String(c.text), String(c.separator), pieces);
        ASSERT_EQ(n, int32_t(c.pieces.size())) << c.text;
        ASSERT_EQ(pieces.Count(), c.pieces.size() + 1) << "the array is not cleared";
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(pieces[uint32_t(i + 1)], String(c.pieces[i].c_str())) << c.text << " piece " << i;
    }
}

TEST(StringOps, SortStringsIgnoresCase)
{
    TDynArray<String> names;
    for (const char* s : {"b", "A", "c", "a"})
        names.PushBack(String(s));
    SortStrings(names.begin(), names.end());
    // Texts that differ in case alone compare equal, so either may come first.
    EXPECT_TRUE((names[0] == String("A") && names[1] == String("a")) ||
                (names[0] == String("a") && names[1] == String("A")));
    EXPECT_EQ(names[2], String("b"));
    EXPECT_EQ(names[3], String("c"));

    TDynArray<String> many;
    // 37 shares no factor with 100, so (i * 37) % 100 gives each number from 0 to 99 once, out of
    // order: 99 gives 3663 % 100 = 63. The zero padding makes text order equal number order.
    for (int i = 99; i >= 0; --i)
        many.PushBack(String::Format("Item%03d", (i * 37) % 100));
    SortStrings(many.begin(), many.end());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(many[i], String::Format("Item%03d", i));
    SortStrings(many.begin(), many.begin());
    SortStrings(nullptr, nullptr);
}
