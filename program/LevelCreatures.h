#pragma once
// The level description's creatures ("Creatures": [{ Rig, Position = [x, y,
// z], Heading (degrees about z), LookAt = { Bone, Target = [x, y, z] },
// Carry = { Attachment }, IK = { Tables, Blocker = { Id, Position = [x, y,
// z], Width, Depth } }, BlendTree }]) until placed creatures and their scripts make
// them: each a skinned mesh of the rig (CSkinnedMeshStandIn) standing at
// its position, its skeleton updated every frame with no controller yet
// (the update forced), its bone turned by a look-at procedure toward a box
// (a plain entity) at the target, and a small box (a plain entity) hung on
// the named attachment. With IK, as the creature's script will: Tables (a
// script file of the scripts folder returning the table, or the table
// itself) gives "FilterParams" = { Rate, Limit }, "FootPlacement" and
// "ThreeJoints" (an array of chain tables) for the skeleton's leg IK and
// "Constraints" for its asset's bone constraints; an agent of the agents'
// stand-in moves the creature, and the level blocker (level orientation)
// is added to the IK blockers. With animation and agents, every creature
// has a stand-in agent; with a BlendTree (a script file of the scripts
// folder returning the table, or the table itself) the agent holds the
// controller the blend-tree factory makes from it by its "Class", as a
// creature behaviour will, and a creature controller's look-at chain takes
// over the look-at (aimed at the box, switched on by the agent later). The
// next level, or the end, removes them (the controllers first, then the
// factory's unused definitions, the entities, agents and blockers).
//
// Threads: main thread (the map command, the report).

#include "program/LevelLoaderStandIn.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAnimationAgentsStandIn;

class CAnimationSystem;
class CAnimAnimatedSkeleton;
class CEntity;
class CReportWriter;
class CWorldService;

class CLevelCreatures final : public ILevelCreatures
{
public:
    // None is owned; each must outlive this object. Without animation or
    // agents the creatures get no IK and no constraints.
    explicit CLevelCreatures(CWorldService& world, CAnimationSystem* animation = nullptr,
                             CAnimationAgentsStandIn* agents = nullptr)
        : m_world(world), m_animation(animation), m_agents(agents)
    {
    }
    ~CLevelCreatures() override;
    CLevelCreatures(const CLevelCreatures&) = delete;
    CLevelCreatures& operator=(const CLevelCreatures&) = delete;

    // The controllers go, then the factory's unused definitions (their
    // skeletons stay): the program's end, before the world's events and
    // the script host.
    void ReleaseBlendTrees();

    void ClearLevelCreatures() override;
    uint32_t MakeLevelCreatures(CWorld& world, const CScriptObject& creatures) override;

    // The skinned mesh of the index-th creature made, and its description
    // (null, or a null object, when there is none or its world is gone).
    CEntity* GetCreatureMesh(uint32_t index) const;
    CScriptObject GetCreatureDescription(uint32_t index) const;

    // Skeletons, procedures, attachment nodes, what hangs on them, the
    // phases run; per creature how far its bone's aim is off its box, how
    // far the carried box is from its attachment, and with IK its agent's
    // offset, its feet's heights and the constraints applied.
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
        bool hasAgent = false;
        bool hasBlocker = false;
        int32_t blocker = 0;
        // The index of its description in the level's array.
        int64_t description = -1;
    };

    CWorld* LiveWorld() const;
    // The creature's agent (when the IK made none) and, with a blend
    // tree, its controller.
    void GiveController(int64_t index, const CScriptObject& blendTree, CEntity& mesh, SCreature& creature);
    // The description's IK for a made creature.
    void SetUpIK(int64_t index, const CScriptObject& ik, CAnimAnimatedSkeleton& skeleton, CEntity& mesh,
                 SCreature& creature);

    CWorldService& m_world;
    CAnimationSystem* m_animation;
    CAnimationAgentsStandIn* m_agents;
    CWorld* m_madeIn = nullptr;
    std::vector<SCreature> m_creatures;
    CScriptObject m_descriptions;
};
