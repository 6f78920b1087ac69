/*
 * Checks the array's growth, copying, insertion and removal through its count, capacity and
 * contents. Strings are used where elements own memory, so a wrong move or a stale reference would
 * show up as wrong text.
 */
#include "core/DynArray.h"
#include "core/String.h"

#include <gtest/gtest.h>

TEST(DynArray, GrowsToTwicePlusTwo)
{
    TDynArray<int> array;
    EXPECT_EQ(array.Capacity(), 0u);
    // Each full array grows to 2 * capacity + 2: 0, 2, 6, 14, 30.
    uint32_t seen[] = {2, 2, 6, 6, 6, 6, 14, 14, 14, 14, 14, 14, 14, 14, 30};
    for (int i = 0; i < 15; ++i)
    {
        array.PushBack(i);
        EXPECT_EQ(array.Capacity(), seen[i]) << "after " << i + 1 << " pushes";
    }
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(array[i], i);
}

TEST(DynArray, PushingOwnElementIntoFullArrayStoresTheRightValue)
{
    TDynArray<String> array;
    array.PushBack(String("first"));
    array.PushBack(String("second"));
    ASSERT_EQ(array.Capacity(), 2u);
    // The argument refers to an element inside the storage that this push replaces, so its value
    // must be secured before the old block is released.
    array.PushBack(array[0]);
    EXPECT_EQ(array.Capacity(), 6u);
    EXPECT_EQ(array[2], String("first"));
    EXPECT_EQ(array[1], String("second"));
}

TEST(DynArray, CopyHasCapacityEqualToCount)
{
    TDynArray<int> array;
    for (int i = 0; i < 3; ++i)
        array.PushBack(i);
    TDynArray<int> copy(array);
    EXPECT_EQ(copy.Count(), 3u);
    EXPECT_EQ(copy.Capacity(), 3u);
    EXPECT_EQ(copy[2], 2);
}

TEST(DynArray, InsertRemoveClearAndResize)
{
    TDynArray<String> array;
    array.PushBack(String("a"));
    array.PushBack(String("c"));
    array.Insert(1, String("b"));
    // The order is now z, a, b, c.
    array.Insert(0, String("z"));
    ASSERT_EQ(array.Count(), 4u);
    EXPECT_STREQ(array[0].GetText(), "z");
    EXPECT_STREQ(array[2].GetText(), "b");
    array.RemoveAt(0);
    EXPECT_STREQ(array[0].GetText(), "a");
    EXPECT_STREQ(array.Back().GetText(), "c");
    uint32_t capacity = array.Capacity();
    array.Clear();
    EXPECT_EQ(array.Count(), 0u);
    // Clearing drops the elements but keeps the storage for reuse.
    EXPECT_EQ(array.Capacity(), capacity);

    TDynArray<int> numbers;
    numbers.Resize(5);
    EXPECT_EQ(numbers.Count(), 5u);
    EXPECT_GE(numbers.Capacity(), 5u);
    // Elements added by Resize start as zero, not as leftover memory.
    for (int n : numbers)
        EXPECT_EQ(n, 0);
}
