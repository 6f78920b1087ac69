#pragma once
// Binary search in a TDynArray of entries sorted by an int32_t `id`
// (ascending): the entry with that id (any of equal ones), else end(). The
// agent table, the physics-system controllers and other id tables share it.

#include "core/DynArray.h"

#include <cstdint>

template <typename T, typename Alloc>
T* FindSortedByInt(TDynArray<T, Alloc>& array, int32_t id)
{
    uint32_t low = 0;
    uint32_t high = array.Count();
    while (low < high)
    {
        const uint32_t middle = low + (high - low) / 2;
        if (array[middle].id < id)
            low = middle + 1;
        else if (id < array[middle].id)
            high = middle;
        else
            return array.begin() + middle;
    }
    return array.end();
}
