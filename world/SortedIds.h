#pragma once
// Sets of ids kept as ascending arrays without duplicates (the zones'
// members, an agent's zones, the agents one agent sees), and the merge that
// reports the difference between an old and a new set in ascending order.

#include "core/DynArray.h"

#include <algorithm>
#include <cstdint>

// Inserts id in order; false when it was present.
inline bool InsertSortedId(TDynArray<uint32_t>& ids, uint32_t id)
{
    uint32_t* at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at != ids.end() && *at == id)
        return false;
    ids.Insert(uint32_t(at - ids.begin()), id);
    return true;
}

// Removes id keeping the order; false when it was absent.
inline bool RemoveSortedId(TDynArray<uint32_t>& ids, uint32_t id)
{
    uint32_t* at = std::lower_bound(ids.begin(), ids.end(), id);
    if (at == ids.end() || *at != id)
        return false;
    ids.RemoveAt(uint32_t(at - ids.begin()));
    return true;
}

inline bool ContainsSortedId(const TDynArray<uint32_t>& ids, uint32_t id)
{
    return std::binary_search(ids.begin(), ids.end(), id);
}

// Walks two ascending sets together: gone(id) for an id only in before,
// added(id) for an id only in after, in ascending id order. Answers
// whether either was called.
template <typename TGone, typename TAdded>
bool MergeSortedIds(const TDynArray<uint32_t>& before, const TDynArray<uint32_t>& after, TGone gone, TAdded added)
{
    bool changed = false;
    uint32_t i = 0;
    uint32_t j = 0;
    while (i < before.Count() || j < after.Count())
    {
        if (j == after.Count() || (i < before.Count() && before[i] < after[j]))
        {
            gone(before[i++]);
            changed = true;
        }
        else if (i == before.Count() || after[j] < before[i])
        {
            added(after[j++]);
            changed = true;
        }
        else
        {
            ++i;
            ++j;
        }
    }
    return changed;
}
