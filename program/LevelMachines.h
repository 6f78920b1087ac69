#pragma once
// The level description's machines ("Machines": [{ Rig, Position = [x, y,
// z], Heading (degrees about z), BlendTree }]) until placed machines and
// their scripts make them: each a skinned mesh of the rig
// (CSkinnedMeshStandIn, its skeleton updated every frame) with the
// definition table of its BlendTree (a script file of the scripts folder
// returning the table, or the table itself), which the level's agent of
// the machine spawns its controller from (SampleAgents.h). The next level,
// or the end, removes them (their agents are gone by then).
//
// Threads: main thread (the map command, the report).

#include "program/LevelLoaderStandIn.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <vector>

class CAnimationSystem;
class CEntity;
class CReportWriter;
class CWorldService;

class CLevelMachines final : public ILevelCreatures
{
public:
    // None is owned; each must outlive this object.
    CLevelMachines(CWorldService& world, CAnimationSystem& animation) : m_world(world), m_animation(animation) {}
    ~CLevelMachines() override;
    CLevelMachines(const CLevelMachines&) = delete;
    CLevelMachines& operator=(const CLevelMachines&) = delete;

    void ClearLevelCreatures() override;
    // The machines of the description's value; answers how many were made
    // (a bad entry is reported and skipped; one whose tree gives no
    // controller stands still).
    uint32_t MakeLevelCreatures(CWorld& world, const CScriptObject& machines) override;

    // Per machine: its controller's "Base" state (the controller of the
    // agent of the mesh's id, as the animation system's agents answer) and
    // how far each bone below the root is turned from its rest.
    void Report(CReportWriter& out) const;

    // The machines made by the last load: the mesh of each (null when it
    // is gone) and its blend tree's table (null when it has none).
    uint32_t GetMachineCount() const { return uint32_t(m_meshes.size()); }
    CEntity* GetMachineMesh(uint32_t index) const;
    const CScriptObject& GetMachineBlendTree(uint32_t index) const { return m_blendTrees[index]; }

private:
    CWorld* LiveWorld() const;

    CWorldService& m_world;
    CAnimationSystem& m_animation;
    CWorld* m_madeIn = nullptr;
    // Entity ids (= their agents' ids) in m_madeIn, with their tables.
    std::vector<uint32_t> m_meshes;
    std::vector<CScriptObject> m_blendTrees;
};
