// The world's entity lists: add and remove over the entity's stored
// positions, and the updates that follow an entity's flag answers.
#include "world/World.h"

// Keeps each entity's index in every list inside the entity itself, with -1 for "not a member", so
// adding and removing need no search. Adding twice or removing an absent entity does nothing. The
// update functions turn an entity's flag answers into memberships through SetListMembership, while
// queued entities wait in their row until the tick drains it.
void CWorld::AddToList(EWorldList list, CEntity& entity)
{
    int32_t& position = entity.ListPosition(list);
    if (position != -1)
        return;
    position = int32_t(m_lists[list].Count());
    m_lists[list].PushBack(&entity);
}

void CWorld::RemoveFromList(EWorldList list, CEntity& entity)
{
    int32_t& position = entity.ListPosition(list);
    if (position == -1)
        return;
    TEntityList& items = m_lists[list];
    CEntity* last = items.Back();
    // The last entity fills the gap, so order is not kept: removing A from A, B, C leaves C, B,
    // with C's position now 0.
    items[uint32_t(position)] = last;
    last->ListPosition(list) = position;
    items.PopBack();
    // This must come last: when the entity is itself the last item, the line that moves the last
    // item's position has just written the old index back into it.
    position = -1;
}

void CWorld::SetListMembership(EWorldList list, CEntity& entity, bool member)
{
    if (member)
        AddToList(list, entity);
    else
        RemoveFromList(list, entity);
}

void CWorld::UpdatePreTickLists(CEntity& entity)
{
    const uint32_t flags = entity.GetPreTickFlags();
    const bool main = (flags & TICK_MAIN) != 0;
    const bool job = (flags & TICK_JOB) != 0;
    const bool late = (flags & TICK_LATE) != 0;
    // Returns before taking the lock when all three memberships already match the flags.
    if ((entity.GetListPosition(WL_PRE_TICK_MAIN) != -1) == main &&
        (entity.GetListPosition(WL_PRE_TICK_JOB) != -1) == job &&
        (entity.GetListPosition(WL_PRE_TICK_LATE) != -1) == late)
        return;
    CMutexLock lock(m_lock);
    SetListMembership(WL_PRE_TICK_MAIN, entity, main);
    SetListMembership(WL_PRE_TICK_JOB, entity, job);
    SetListMembership(WL_PRE_TICK_LATE, entity, late);
}

void CWorld::UpdatePostPhysicsTickList(CEntity& entity)
{
    SetListMembership(WL_POST_PHYSICS, entity, entity.WantsPostPhysicsTick());
}

void CWorld::UpdatePostTickLists(CEntity& entity)
{
    const uint32_t flags = entity.GetPostTickFlags();
    SetListMembership(WL_POST_TICK_MAIN, entity, (flags & TICK_MAIN) != 0);
    SetListMembership(WL_POST_TICK_JOB, entity, (flags & TICK_JOB) != 0);
    SetListMembership(WL_POST_TICK_LATE, entity, (flags & TICK_LATE) != 0);
}

void CWorld::UpdateVisibleList(CEntity& entity)
{
    SetListMembership(WL_RENDER_LAYER_2, entity, entity.IsAttached() && entity.GetRenderLayer() == 2);
}

void CWorld::UpdateAllLists(CEntity& entity)
{
    UpdatePreTickLists(entity);
    UpdatePostPhysicsTickList(entity);
    UpdatePostTickLists(entity);
    UpdateVisibleList(entity);
}

void CWorld::QueueListUpdate(CEntity& entity, EListUpdateRow row) { m_listUpdates[row].PushBack(&entity); }

void CWorld::ClearListUpdateQueues()
{
    // Queued updates are dropped here without being applied.
    for (TEntityList& row : m_listUpdates)
        row.Clear();
    m_physicsSyncs.Clear();
}
