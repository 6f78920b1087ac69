#pragma once
// The level description's machines ("Machines": [{ Rig, Position = [x, y,
// z], Heading (degrees about z), BlendTree }]) until placed machines and
// their scripts make them: each a skinned mesh of the rig
// (CSkinnedMeshStandIn, its skeleton updated every frame) with a stand-in
// agent of its own holding the controller the blend-tree factory makes
// from its BlendTree (a script file of the scripts folder returning the
// table, or the table itself) by its "Class", as a machine's behaviour
// will; the agents' schedule plays the machine's "open" by name. A machine
// driven by a move agent (SetDrivenByAgent) gets no stand-in: the move
// agent takes the mesh and spawns its controller from the table
// (SampleAgents.h). The next level, or the end, removes them (the
// controllers first, then the entities and agents; a move agent is gone by
// then).
//
// Threads: main thread (the map command, the report).

#include "program/LevelLoaderStandIn.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <set>
#include <vector>

class CAnimationAgentsStandIn;
class CAnimationSystem;
class CEntity;
class CReportWriter;
class CWorldService;

class CLevelMachines final : public ILevelCreatures
{
public:
    // None is owned; each must outlive this object.
    CLevelMachines(CWorldService& world, CAnimationSystem& animation, CAnimationAgentsStandIn& agents)
        : m_world(world), m_animation(animation), m_agents(agents)
    {
    }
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
    // The machine of that index (in every level from the next load on) is
    // driven by a move agent: it gets no stand-in agent and no controller.
    void SetDrivenByAgent(uint32_t index) { m_drivenByAgents.insert(index); }

private:
    CWorld* LiveWorld() const;
    // The machine's stand-in agent and, when its table gives one, its
    // controller.
    void GiveController(int64_t index, const CScriptObject& table, CEntity& mesh);

    CWorldService& m_world;
    CAnimationSystem& m_animation;
    CAnimationAgentsStandIn& m_agents;
    CWorld* m_madeIn = nullptr;
    // Entity ids (= their agents' ids) in m_madeIn, with their tables.
    std::vector<uint32_t> m_meshes;
    std::vector<CScriptObject> m_blendTrees;
    std::set<uint32_t> m_drivenByAgents;
};
