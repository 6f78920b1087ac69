/*
 * Keeps named debug shapes in one array per kind, where name and entity index together identify an
 * item. Lookups are linear scans.
 */
#include "world/VisualDebugStore.h"

void CVisualDebugStore::Clear()
{
    // Counted even when the lists are already empty, so the calls stay observable.
    ++m_clears;
    for (TDynArray<SVisualDebugItem>& list : m_lists)
        list.Clear();
}

// Items lie by value in the array, so do not hold the returned reference across a later change to
// the same list.
SVisualDebugItem& CVisualDebugStore::FindOrAdd(EVisualDebugList list, const String& name, uint32_t entityIndex)
{
    for (SVisualDebugItem& item : m_lists[list])
        if (item.entityIndex == entityIndex && item.name == name)
            return item;
    SVisualDebugItem& added = m_lists[list].PushBack(SVisualDebugItem());
    added.name = name;
    added.entityIndex = entityIndex;
    return added;
}

bool CVisualDebugStore::Remove(EVisualDebugList list, const String& name, uint32_t entityIndex)
{
    TDynArray<SVisualDebugItem>& items = m_lists[list];
    for (uint32_t i = 0; i < items.Count(); ++i)
        if (items[i].entityIndex == entityIndex && items[i].name == name)
        {
            items.RemoveAt(i);
            return true;
        }
    return false;
}

uint32_t CVisualDebugStore::GetItemCount() const
{
    uint32_t count = 0;
    for (const TDynArray<SVisualDebugItem>& list : m_lists)
        count += list.Count();
    return count;
}
