#pragma once
// TIdSortedArray: items keyed by a signed 32-bit id, kept in ascending id
// order in a TDynArray (growth capacity x 2 + 2). Equal ids may repeat; a
// new item goes after those already there. Lookups are binary searches.
//
// Threads: none of its own; the owner serialises access.

#include "core/DynArray.h"

#include <cstdint>

// The first index in [0, count) whose key is not below id, for an array
// sorted by key ascending; count when there is none. key(i) gives the
// key of element i.
template <typename TKey>
uint32_t LowerBoundByInt(uint32_t count, int32_t id, TKey key)
{
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high)
    {
        const uint32_t middle = low + (high - low) / 2;
        if (key(middle) < id)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

template <typename T>
class TIdSortedArray
{
public:
    struct SItem
    {
        int32_t id;
        T value;
    };

    uint32_t Count() const { return m_items.Count(); }
    bool Empty() const { return m_items.Empty(); }
    const SItem& operator[](uint32_t index) const { return m_items[index]; }
    SItem& operator[](uint32_t index) { return m_items[index]; }
    SItem* begin() { return m_items.begin(); }
    SItem* end() { return m_items.end(); }
    const SItem* begin() const { return m_items.begin(); }
    const SItem* end() const { return m_items.end(); }

    // Inserts at the id's lower bound, after an item already holding the id.
    void Insert(int32_t id, const T& value)
    {
        uint32_t at = LowerBound(id);
        if (at < m_items.Count() && m_items[at].id == id)
            ++at;
        m_items.Insert(at, SItem{id, value});
    }

    // Removes the first item with the id, keeping the order; false when
    // there is none.
    bool Remove(int32_t id)
    {
        const uint32_t at = LowerBound(id);
        if (at == m_items.Count() || m_items[at].id != id)
            return false;
        m_items.RemoveAt(at);
        return true;
    }

    // The first item with the id; null when there is none.
    SItem* Find(int32_t id)
    {
        const uint32_t at = LowerBound(id);
        return at < m_items.Count() && m_items[at].id == id ? &m_items[at] : nullptr;
    }
    const SItem* Find(int32_t id) const { return const_cast<TIdSortedArray*>(this)->Find(id); }

    void Clear() { m_items.Clear(); }

private:
    uint32_t LowerBound(int32_t id) const
    {
        return LowerBoundByInt(m_items.Count(), id, [this](uint32_t i) { return m_items[i].id; });
    }

    TDynArray<SItem> m_items;
};
