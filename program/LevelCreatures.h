#pragma once
// The level description's creatures ("Creatures": [{ Rig, Position = [x, y,
// z], Heading (degrees about z), LookAt = { Bone, Target = [x, y, z] },
// Carry = { Attachment } }]) until placed creatures and their scripts make
// them: each a skinned mesh of the rig (CSkinnedMeshStandIn) standing at
// its position, its skeleton updated every frame with no controller yet
// (the update forced), its bone turned by a look-at procedure toward a box
// (a plain entity) at the target, and a small box (a plain entity) hung on
// the named attachment. The next level, or the end, removes them.
//
// Threads: main thread (the map command, the report).

#include "program/LevelLoaderStandIn.h"

#include <cstdint>
#include <vector>

class CReportWriter;
class CWorldService;

class CLevelCreatures final : public ILevelCreatures
{
public:
    // world: not owned, must outlive this object.
    explicit CLevelCreatures(CWorldService& world) : m_world(world) {}
    ~CLevelCreatures() override;
    CLevelCreatures(const CLevelCreatures&) = delete;
    CLevelCreatures& operator=(const CLevelCreatures&) = delete;

    void ClearLevelCreatures() override;
    uint32_t MakeLevelCreatures(CWorld& world, const CScriptObject& creatures) override;

    // Skeletons, procedures, attachment nodes, what hangs on them, the
    // phases run; per creature how far its bone's aim is off its box and
    // how far the carried box is from its attachment.
    void Report(CReportWriter& out) const;

private:
    // Entity ids in the world they were made in (entities may be gone with
    // the world; ids are checked against it).
    struct SCreature
    {
        uint32_t mesh = 0;
        uint32_t box = 0;
        uint32_t carried = 0;
        int32_t lookBone = -1;
        uint32_t aimAxis = 1;
        String carryPoint;
    };

    CWorld* LiveWorld() const;

    CWorldService& m_world;
    CWorld* m_madeIn = nullptr;
    std::vector<SCreature> m_creatures;
};
