#pragma once
// The agents in the running program: the one agents manager, installed as
// the world's agents manager, the path finder's creature collisions and
// (through the adapter) the animation system's agents, over the program's
// agents environment (the world service's world, the application's clocks,
// the physics world's level-static rays and trigger world, the sound
// engine).
//
// Until the level's scripts do that work, the level's post-physics work
// (its ragdolls' cuts) runs after the manager's after-physics tick
// (SetLevelScriptWork).
//
// Report line (CORV_REPORT): "agents N (creatures C, props P), moving M,
// registered creatures R, zones default D moveable V passive P flyer F,
// zone events E, physics triggers T, controllers K, grid objects G".
//
// Threads: main thread (and the loading thread during a load).

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/AnimationAgentsAdapter.h"
#include "physics/PhysicsCharacterHost.h"

#include <functional>
#include <memory>

class CPhysicsWorld;
class CReportWriter;
class CSoundEngine;
class CSystem;
class CWorld;
class ISoundService;

class CProgramAgentsEnvironment final : public IAgentsEnvironment
{
public:
    // Each source may answer null; they are asked at every use.
    std::function<CWorld*()> world;
    std::function<float()> gameTime;
    std::function<float()> frameTime;
    std::function<CPhysicsWorld*()> physics;
    std::function<CSoundEngine*()> sound;
    // The clock and the sound listener the creatures' characters read and
    // set (through one host made for the physics world on first use; the
    // system must outlive this environment).
    const CSystem* system = nullptr;
    std::function<ISoundService*()> listener;

    CWorld* GetWorld() override { return world ? world() : nullptr; }
    float GetGameTime() override { return gameTime ? gameTime() : 0.0f; }
    float GetFrameTime() override { return frameTime ? frameTime() : 0.0f; }
    bool IsLevelStaticRayClear(const Vec3& a, const Vec3& b) override;
    kit::World* GetPhysicsWorld() override;
    // The physics world while it is up; null otherwise.
    CPhysicsWorld* GetCharacterPhysics() override;
    // Null without a system or a physics world; one host for the run (the
    // characters hold it), over the first physics world asked for.
    IPhysicsCharacterHost* GetCharacterHost() override;
    void Warning(const char* text) override;
    uint64_t PlaySound(const SAgentSoundRequest& request) override;
    bool IsPlayingById(uint64_t id) override;
    void StopSoundById(uint64_t id) override;
    float GetOcclusionToListener(const Vec3& point) override;
    void Trace(const Vec3& a, const Vec3& b, uint32_t layerMask, CPhysicsContactInfo& out) override;
    bool TraceWater(const Vec3& a, const Vec3& b, CPhysicsContactInfo& out) override;

private:
    std::unique_ptr<CPhysicsCharacterHost> m_characterHost;
    const CPhysicsWorld* m_characterHostWorld = nullptr;
};

class CAgentsService
{
public:
    // pathfinder: the program's path-finding manager (must outlive this).
    explicit CAgentsService(PathLib::CPathfindManager& pathfinder);
    // Forgets the sources first: the services behind them may end before
    // the manager's zones do.
    ~CAgentsService();
    CAgentsService(const CAgentsService&) = delete;
    CAgentsService& operator=(const CAgentsService&) = delete;

    CProgramAgentsEnvironment& GetEnvironment() { return m_environment; }
    CAgentsManager& GetManager() { return m_manager; }
    IAgentsManager& GetWorldAgents() { return m_manager; }
    // The animation system's agents: move agents first, then fallback (the
    // program's stand-in agents; may be null; must outlive this).
    IAnimationAgents& GetAnimationAgents(IAnimationAgents* fallback);
    // A voice player over the program's agents environment and the
    // manager's random numbers, for an entity that voices lines of its own
    // (a proxy's animation events). It must end before this service.
    std::unique_ptr<IAgentVoicePlayer> NewVoicePlayer();

    void SetLevelScriptWork(std::function<void()> work) { m_manager.levelScriptWork = std::move(work); }

    void Report(CReportWriter& out) const;

private:
    // The manager with the level's stand-in work around its ticks.
    class CProgramManager final : public CAgentsManager
    {
    public:
        using CAgentsManager::CAgentsManager;
        void PostPhysicsStep() override;
        std::function<void()> levelScriptWork;
    };

    CProgramAgentsEnvironment m_environment;
    CProgramManager m_manager;
    std::unique_ptr<CAnimationAgentsAdapter> m_animationAgents;
};
