#pragma once
// The level description's machines ("Machines": [{ Rig, Position = [x, y,
// z], Heading (degrees about z), BlendTree }]) until placed machines and
// their scripts make them: each a skinned mesh of the rig
// (CSkinnedMeshStandIn, its skeleton updated every frame) with a stand-in
// agent of its own holding the controller the blend-tree factory makes
// from its BlendTree (a script file of the scripts folder returning the
// table, or the table itself) by its "Class", as a machine's behaviour
// will. The agents' schedule plays the machine's "open" by name. The next
// level, or the end, removes them (the controllers first, then the
// entities and agents).
//
// Threads: main thread (the map command, the report).

#include "program/LevelLoaderStandIn.h"

#include <cstdint>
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

    // Per machine: its controller's "Base" state and how far each bone
    // below the root is turned from its rest.
    void Report(CReportWriter& out) const;

private:
    CWorld* LiveWorld() const;
    // The machine's agent and, when its tree gives one, its controller.
    void GiveController(int64_t index, const CScriptObject& blendTree, CEntity& mesh);

    CWorldService& m_world;
    CAnimationSystem& m_animation;
    CAnimationAgentsStandIn& m_agents;
    CWorld* m_madeIn = nullptr;
    // Entity ids (= agent ids) in m_madeIn.
    std::vector<uint32_t> m_meshes;
};
