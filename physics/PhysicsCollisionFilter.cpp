/*
 * Sets which layers collide, answers which filter words a ray may hit, and rewrites the words of
 * bodies. The masks are built from the layer table at construction and again when the dead-body
 * variable changes. SetBodyFilterWord, MergeSubSystems and RebaseSubSystems work out new words and
 * hand them to ApplyWord, the one place here that stores a word and asks the world to re-filter
 * the body. They pass over bodies whose word would stay the same.
 */
#include "physics/PhysicsCollisionFilter.h"

#include "console/definitions/PhysicsVars.h"
#include "core/MessageSink.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"

#include <algorithm>

namespace
{

void OnDeadBodyCollisionChanged(String, CVar*)
{
    if (CPhysicsWorld* world = CPhysicsWorld::GetCurrent())
        if (CPhysicsCollisionFilter* filter = world->GetFilter())
            filter->ApplyLayerMatrix();
}

// The list shape whose children carry words of their own, if the body's
// shape is one.
kit::ListShape* ListOf(const kit::RigidBody& body)
{
    const kit::Shape& shape = body.GetShape();
    if (shape.GetType() != kit::SHAPE_LIST)
        return nullptr;
    // The body hands out its shape as const, but ApplyWord has to write the children's words.
    return const_cast<kit::ListShape*>(static_cast<const kit::ListShape*>(&shape));
}

} // namespace

CPhysicsCollisionFilter::CPhysicsCollisionFilter()
{
    ApplyLayerMatrix();
    p_enable_dead_body_collision.AddChangeCallback(&OnDeadBodyCollisionChanged);
}

CPhysicsCollisionFilter::~CPhysicsCollisionFilter()
{
    p_enable_dead_body_collision.RemoveChangeCallback(&OnDeadBodyCollisionChanged);
}

void CPhysicsCollisionFilter::ApplyLayerMatrix()
{
    // Clearing comes first because the loop below only enables: a dead-body pair enabled earlier
    // goes away by being cleared here and then skipped.
    DisableCollisionsUsingBitfield(0xFFFFFFFEu, 0xFFFFFFFEu);
    const bool deadBodies = p_enable_dead_body_collision.GetInt() != 0;
    for (const SLayerPair& pair : g_LayerPairs)
    {
        if (pair.a == DEAD_BODY_PAIR.a && pair.b == DEAD_BODY_PAIR.b && !deadBodies)
            continue;
        EnableCollisionsBetween(pair.a, pair.b);
    }
}

bool CPhysicsCollisionFilter::IsRayWordEnabled(const kit::RayInput& ray, uint32_t word) const
{
    // Only a word that is 0 as a whole passes for every ray; layer 0 with a group or ids set is
    // tested by its layer bit.
    return word == 0 || (ray.filterInfo & LayerBit(GetFilterLayer(word))) != 0;
}

void CPhysicsCollisionFilter::ApplyWord(kit::RigidBody& body, uint32_t word, bool onlyRemovesCollisions)
{
    // Read before the new word is stored, as the choice of re-filter mode below compares the two.
    const uint32_t old = body.GetCollisionFilterInfo();
    if (kit::ListShape* list = ListOf(body))
        for (uint32_t i = 0; i < list->GetChildCount(); ++i)
        {
            // With word 0x00030045 and child word 0x00010C63, the kept ids are 0x0C60 and the
            // child becomes 0x00030C65. Bit 15 is in neither mask, so it ends up 0.
            const uint32_t ids = list->GetChildFilterWord(i) & 0x7FE0u;
            list->SetChildFilterWord(i, (word & 0xFFFF001Fu) | ids);
        }
    body.SetCollisionFilterInfo(word);
    kit::World* world = body.GetWorld();
    if (world == nullptr)
        return;
    const uint32_t oldMask = GetLayerMask(GetFilterLayer(old));
    const uint32_t newMask = GetLayerMask(GetFilterLayer(word));
    // Bits 5 to 31 must match and the new mask may add no layer. From mask 0111 to 0101 nothing is
    // added, so disabling is enough; from 0111 to 1001 bit 3 is new and takes the full pass.
    const bool subset = (old & 0xFFFFFFE0u) == (word & 0xFFFFFFE0u) && (newMask & ~oldMask) == 0;
    world->UpdateCollisionFilterOnBody(body, onlyRemovesCollisions || subset ? kit::REFILTER_DISABLE_ONLY
                                                                             : kit::REFILTER_FULL);
}

bool CPhysicsCollisionFilter::SetBodyFilterWord(kit::RigidBody& body, uint32_t word, bool onlyRemovesCollisions)
{
    if (body.GetCollisionFilterInfo() == word)
        return false;
    ApplyWord(body, word, onlyRemovesCollisions);
    return true;
}

bool CPhysicsCollisionFilter::MergeSubSystems(kit::RigidBody* const* a, uint32_t countA, kit::RigidBody* const* b,
                                              uint32_t countB)
{
    if (countA == 0 || countB == 0)
        return false;
    // Only set A's sub-system ids count here, not its don't-collide-with ids.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < countA; ++i)
        largest = std::max(largest, GetFilterSubSystemId(a[i]->GetCollisionFilterInfo()));
    const uint32_t group = GetFilterSystemGroup(a[0]->GetCollisionFilterInfo());
    // The ids are written into 5-bit fields: a sum past 31 would carry into
    // the next field, so the whole merge is refused before any word changes.
    for (uint32_t i = 0; i < countB; ++i)
    {
        const uint32_t e = b[i]->GetCollisionFilterInfo();
        // With largest 4, an id of 3 becomes 8 and an id of 26 becomes 31, the last that fits; 27
        // would give 32 and refuses the merge.
        if (GetFilterSubSystemId(e) + largest + 1 > 31 || GetFilterDontCollideWith(e) + largest + 1 > 31)
        {
            ReportMessage("Physics: merging sub-systems would raise an id past 31 (largest id %u); nothing merged",
                          largest);
            return false;
        }
    }
    for (uint32_t i = 0; i < countB; ++i)
    {
        const uint32_t e = b[i]->GetCollisionFilterInfo();
        // The word is built up from the layer alone, so the old group and ids cannot leak into it.
        uint32_t word = SetFilterSystemGroup(GetFilterLayer(e), group);
        word = SetFilterSubSystemId(word, GetFilterSubSystemId(e) + largest + 1);
        word = SetFilterDontCollideWith(word, GetFilterDontCollideWith(e) + largest + 1);
        if (word != e)
            ApplyWord(*b[i], word, false);
    }
    return true;
}

void CPhysicsCollisionFilter::RebaseSubSystems(kit::RigidBody* const* bodies, uint32_t count)
{
    if (count == 0)
        return;
    uint32_t smallest = 31;
    for (uint32_t i = 0; i < count; ++i)
        smallest = std::min(smallest, GetFilterDontCollideWith(bodies[i]->GetCollisionFilterInfo()));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t e = bodies[i]->GetCollisionFilterInfo();
        // The smallest value comes from the don't-collide-with ids, so a sub-system id can lie
        // below it and is held at 0. With smallest 3, sub-system ids 5 and 2 become 2 and 0. The
        // subtraction on the next field needs no such limit.
        uint32_t word = SetFilterSubSystemId(e, GetFilterSubSystemId(e) - std::min(smallest, GetFilterSubSystemId(e)));
        word = SetFilterDontCollideWith(word, GetFilterDontCollideWith(e) - smallest);
        if (word != e)
            ApplyWord(*bodies[i], word, false);
    }
}
