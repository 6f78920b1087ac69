#pragma once

// The renderer's one sort: an ascending heap sort whose order among equal
// keys is part of the result (the draw buckets, the text-run slices and the
// lens-flare sprites all use it, and what is drawn over what follows from
// it). Every item is pushed in turn onto a heap whose root holds the
// smallest key, rising while its key is smaller than or equal to its
// parent's; then the root is swapped to the end of the shrinking range and
// the new root sinks (towards the smaller child, the left one on a tie,
// while that child's key is smaller than its own) until one item remains;
// finally the whole range is reversed.
//
// Not stable; allocates nothing.

#include <algorithm>
#include <cstdint>
#include <utility>

// keyOf(item) gives a value ordered by operator<.
template <typename T, typename KeyOf>
void HeapSortAscending(T* items, uint32_t count, KeyOf keyOf)
{
    if (count < 2)
        return;
    for (uint32_t i = 1; i < count; ++i)
    {
        uint32_t child = i;
        while (child > 0)
        {
            const uint32_t parent = (child - 1) / 2;
            if (keyOf(items[parent]) < keyOf(items[child]))
                break;
            std::swap(items[child], items[parent]);
            child = parent;
        }
    }
    for (uint32_t end = count - 1; end > 0; --end)
    {
        std::swap(items[0], items[end]);
        uint32_t node = 0;
        for (;;)
        {
            const uint32_t left = 2 * node + 1;
            if (left >= end)
                break;
            uint32_t smaller = left;
            if (left + 1 < end && keyOf(items[left + 1]) < keyOf(items[left]))
                smaller = left + 1;
            if (!(keyOf(items[smaller]) < keyOf(items[node])))
                break;
            std::swap(items[node], items[smaller]);
            node = smaller;
        }
    }
    std::reverse(items, items + count);
}
