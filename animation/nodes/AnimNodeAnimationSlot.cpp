/*
 * Swaps the animation of a leaf at run time and keeps its uses of the cache balanced. SetAnimation
 * acquires the new entry first and drops the old animation only once the new entry has a resource,
 * so a failed lookup leaves the slot as it was. The weight pass hands over to the base leaf while
 * there is weight to handle, and otherwise empties the slot.
 */
#include "animation/nodes/AnimNodeAnimationSlot.h"

#include "animation/AnimationSystem.h"
#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/nodes/CustomAnimationCache.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "physics/HavokRes.h"
#include "world/AnimationEventsCursor.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldAgent.h"

CAnimNodeAnimationSlot::CAnimNodeAnimationSlot(CAnimAnimatedSkeleton& skeleton,
                                               const CAnimNodeAnimationSlotDefinition* definition)
    : CAnimNodeAnimation(skeleton, definition, definition != nullptr ? definition->GetIndex() : -1)
{
}

CAnimNodeAnimationSlot::~CAnimNodeAnimationSlot()
{
    if (m_entry != nullptr && m_skeleton.GetSystem() != nullptr)
        m_skeleton.GetSystem()->GetCustomAnimationCache().Release(m_entry);
}

void CAnimNodeAnimationSlot::Empty()
{
    DropAnimation();
    if (m_entry != nullptr)
        m_skeleton.GetSystem()->GetCustomAnimationCache().Release(m_entry);
    m_entry = nullptr;
}

bool CAnimNodeAnimationSlot::SetAnimation(const String& name, bool loop, bool findOnly)
{
    CAnimationSystem* system = m_skeleton.GetSystem();
    if (system == nullptr)
        return false;
    CCustomAnimationCache& cache = system->GetCustomAnimationCache();
    CCustomAnimation* entry = cache.Acquire(name, findOnly);
    if (entry == nullptr || entry->resource == nullptr)
    {
        cache.Release(entry);
        return false;
    }
    if (entry->resource == m_resource && loop == m_loop)
    {
        // The slot holds one use already.
        cache.Release(entry);
        return true;
    }
    DropAnimation();
    // BuildControl takes over a reference the caller already holds, so it is added here.
    entry->resource->AddRef(false);
    // The new use was taken before this one is returned: if both are the same entry (only the loop
    // flag changed), its uses go 1, 2, 1 and never reach 0.
    cache.Release(m_entry);
    m_entry = entry;
    m_loop = loop;
    if (!BuildControl(entry->resource, loop, 1.0f))
        return false;
    CWorld* world = m_skeleton.GetWorld();
    const int32_t owner = m_skeleton.GetOwnerAgentId();
    if (entry->events.IsNull() || owner == -1 || world == nullptr)
        return true;
    const IWorldAgent* agent = world->GetAgent(owner);
    const CEntity* entity = agent != nullptr ? agent->GetControlledEntity() : nullptr;
    if (entity == nullptr)
        return true;
    // Comes after BuildControl, since the cursor takes its length from the control, and before
    // SetupEvents, since m_cursor is null until now.
    CreateEventsCursor(world->GetAnimationEvents(), owner, int32_t(entity->GetId()));
    m_cursor->SetupEvents(entry->name, entry->events);
    return true;
}

void CAnimNodeAnimationSlot::UpdateWeights(float parentWeight, const float* boneWeights, float& motionScale)
{
    if (m_control == nullptr)
        return;
    // With weight 0.5 before and parent weight 0 now, the base still runs to take the control out;
    // the next pass at 0 empties the slot. A newly set animation has computed weight 0, so a first
    // pass at 0 empties it at once.
    if (m_computedWeight != 0.0f || parentWeight != 0.0f)
    {
        CAnimNodeAnimation::UpdateWeights(parentWeight, boneWeights, motionScale);
        return;
    }
    // Inactive for a whole pass: the slot gives its animation back.
    Empty();
}
