#pragma once
// CPhysicsCollisionFilter: the kit group filter the physics world installs.
// Its masks are the layer table (PhysicsLayers.h); its ray tests are
// replaced: a ray carries a mask of layer bits and may hit a body (or a
// list child) whose word is 0 or whose layer bit is in that mask; system
// groups play no part in rays. It also keeps the counter of free system
// groups and the operations that give bodies new words.
//
// Made by the physics world's Init (one kit reference, the world's); lives
// until its Shutdown. Construction registers a change callback on
// p_enable_dead_body_collision that re-applies the matrix of the current
// physics world's filter; destruction removes it.
//
// Threads: the tests run inside steps and queries; everything else on the
// thread that owns the world (main, or loading while the main thread does
// no world work).

#include "platform/physics/GroupFilter.h"

#include <cstdint>

namespace kit
{
class RigidBody;
}

class CPhysicsCollisionFilter final : public kit::GroupFilter
{
public:
    CPhysicsCollisionFilter();

    // Rebuilds the masks: layers 1 to 31 cleared against each other (layer
    // 0 keeps colliding with all), then the table's pairs enabled, the
    // dead-body pair only while p_enable_dead_body_collision is on. Bodies
    // already in the world are not re-filtered.
    void ApplyLayerMatrix();

    uint16_t GetNextSystemGroup() const { return m_nextSystemGroup; }
    void SetNextSystemGroup(uint16_t group) { m_nextSystemGroup = group; }
    // The next free system group, counted on.
    uint16_t TakeSystemGroup() { return m_nextSystemGroup++; }

    // Gives the body a new word: a list shape's children keep their ids
    // (bits 5-14) and take the word's layer and group; in a world the body
    // is re-filtered (disable-only when asked, or when only the layer
    // changes to one whose mask is a subset of the old one's; full
    // otherwise). False, changing nothing, when the body has that word.
    bool SetBodyFilterWord(kit::RigidBody& body, uint32_t word, bool onlyRemovesCollisions);
    // Moves every body of set B into the system group of set A's first body,
    // with sub-system and don't-collide-with ids raised above the largest
    // sub-system id of set A. A raised id that would pass 31 changes no word
    // at all: a warning, and false. Both sets non-empty.
    bool MergeSubSystems(kit::RigidBody* const* a, uint32_t countA, kit::RigidBody* const* b, uint32_t countB);
    // Lowers the sub-system and don't-collide-with ids of the set by its
    // smallest don't-collide-with id.
    void RebaseSubSystems(kit::RigidBody* const* bodies, uint32_t count);

    bool IsRayWordEnabled(const kit::RayInput& ray, uint32_t word) const override;

private:
    ~CPhysicsCollisionFilter() override;
    // Stores the word (and the list children's), re-filtering the body in
    // its world in the mode the change needs.
    void ApplyWord(kit::RigidBody& body, uint32_t word, bool onlyRemovesCollisions);

    uint16_t m_nextSystemGroup = 0;
};
