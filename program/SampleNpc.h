#pragma once
// The sample level's NPC, until the level's scripts make agents: the sample
// creature (the level's first creature) becomes a CREATURE agent (the NPC
// movement behaviour) controlling the creature's skinned mesh, its
// blend-tree controller spawned from the creature's "BlendTree" table
// through the world's animation service, its physics character a capsule
// of 0.4 x 1.8 m. It is sent (TaskMove) to the goal of the level's
// navigation probe, beyond the landing's wall.
//
// The creature first plays its reviewed stand-in schedule (idle, walk, aim;
// the start camera's picture is taken meanwhile): the agent takes the
// creature over kTakeOverSeconds of game time after the load, its stand-in
// agent and controller going first.
//
// The NPC's agent events reach the scripts' "AgentEvent"; the level's agent
// script (gameplay/levels/LevelAgents.nut, run at the take-over) prints
// them. The agent lets go of the mesh before it is destroyed: the mesh
// stays the creatures' (CLevelCreatures).
//
// Report line (CORV_REPORT): "npc: agent ID, task T, path STATE, distance
// to goal D, blocked B, control state C, at (x, y, z)" once made, or "npc:
// waiting S s".
//
// Threads: main thread (the map command, the frame, the report).

#include "core/Vec3.h"
#include "program/LevelLoaderStandIn.h"

#include <cstdint>
#include <memory>

class CAgentsManager;
class CAnimationAgentsStandIn;
class CLevelCreatures;
class CMoveAgent;
class CNPCMoveBehavior;
class CReportWriter;
class CScriptObject;
class CWorld;
class CWorldService;

class CSampleNpc final : public ILevelAgents
{
public:
    // Game seconds after the load before the agent takes the creature over
    // (the stand-in schedule and the run tests reviewing it end within 4 s
    // at 50 frames a second).
    static constexpr float kTakeOverSeconds = 4.2f;

    // None is owned; each must outlive this object.
    CSampleNpc(CAgentsManager& manager, CWorldService& world, CLevelCreatures& creatures,
               CAnimationAgentsStandIn& standIn)
        : m_manager(manager), m_world(world), m_creatures(creatures), m_standIn(standIn)
    {
    }
    ~CSampleNpc();
    CSampleNpc(const CSampleNpc&) = delete;
    CSampleNpc& operator=(const CSampleNpc&) = delete;

    // After the level's creatures exist: the goal and the creature's blend
    // tree are read from the description; the take-over waits.
    void MakeLevelNpc(CWorld& world, const CScriptObject& level);
    // The agent goes (the mesh stays); also at the end.
    void ClearLevelNpc();
    // The loader's level agents: the NPC.
    void ClearLevelAgents() override { ClearLevelNpc(); }
    uint32_t MakeLevelAgents(CWorld& world, const CScriptObject& level) override
    {
        MakeLevelNpc(world, level);
        return m_agent != nullptr ? 1u : 0u;
    }
    // The wait for the take-over (once a frame, by the game step).
    void OnFrame();
    void Report(CReportWriter& out) const;

    CMoveAgent* GetAgent() const { return m_agent.get(); }

private:
    CWorld* LiveWorld() const;
    void TakeOver(CWorld& world);

    CAgentsManager& m_manager;
    CWorldService& m_world;
    CLevelCreatures& m_creatures;
    CAnimationAgentsStandIn& m_standIn;
    CWorld* m_madeIn = nullptr;
    std::unique_ptr<CMoveAgent> m_agent;
    CNPCMoveBehavior* m_npc = nullptr;
    bool m_waiting = false;
    float m_waited = 0.0f;
    bool m_hasGoal = false;
    Vec3 m_goal{0.0f, 0.0f, 0.0f};
    int32_t m_task = -1;
};
