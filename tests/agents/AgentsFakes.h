#pragma once
// Doubles for the agents' tests: an environment with a settable world,
// frame step, scripted sight ray and a sound engine whose ids the test marks
// playing or finished; a fake behaviour whose collision bits, updateable
// flag and zone list the test sets, noting every hook it gets; and a
// fixture with a world over the world fakes and a manager over both.

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "agents/MovementBehavior.h"
#include "physics/PhysicsContactInfo.h"
#include "support/WorldFakes.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class CTestEnvironment : public IAgentsEnvironment
{
public:
    CWorld* GetWorld() override { return world; }
    float GetFrameTime() override { return frameTime; }
    float GetGameTime() override { return gameTime; }
    bool IsLevelStaticRayClear(const Vec3& a, const Vec3& b) override
    {
        rays.push_back({a, b});
        return rayClear;
    }
    void Warning(const char* text) override { warnings.push_back(text); }
    uint64_t PlaySound(const SAgentSoundRequest& request) override
    {
        requests.push_back(request);
        if (unknownEvents.count(request.eventName.c_str()) != 0)
            return 0;
        const uint64_t id = ++lastId;
        playing.insert(id);
        return id;
    }
    bool IsPlayingById(uint64_t id) override { return playing.count(id) != 0; }
    void StopSoundById(uint64_t id) override
    {
        stopped.push_back(id);
        playing.erase(id);
    }
    // The rays note their ends and answer the scripted hits.
    void Trace(const Vec3& a, const Vec3& b, uint32_t layerMask, CPhysicsContactInfo& out) override
    {
        traces.push_back({a, b});
        traceMasks.push_back(layerMask);
        if (traceHit.hit)
            out = traceHit;
    }
    bool TraceWater(const Vec3& a, const Vec3& b, CPhysicsContactInfo& out) override
    {
        waterTraces.push_back({a, b});
        if (!waterHit.hit)
            return false;
        out = waterHit;
        return true;
    }

    CWorld* world = nullptr;
    float frameTime = 0.0f;
    float gameTime = 0.0f;
    bool rayClear = true;
    std::vector<std::pair<Vec3, Vec3>> rays;
    std::vector<std::string> warnings;
    std::vector<SAgentSoundRequest> requests;
    std::set<std::string> unknownEvents;
    std::set<uint64_t> playing;
    std::vector<uint64_t> stopped;
    uint64_t lastId = 0;
    CPhysicsContactInfo traceHit;
    CPhysicsContactInfo waterHit;
    std::vector<std::pair<Vec3, Vec3>> traces;
    std::vector<uint32_t> traceMasks;
    std::vector<std::pair<Vec3, Vec3>> waterTraces;
};

// What the next fake behaviours are made with and where they note calls.
struct SFakeBehaviorSetup
{
    uint32_t collisionFlags = 0;
    bool updateable = true;
    bool triggerable = false;
    std::vector<std::string>* calls = nullptr;
};

class CFakeBehavior : public CMovementBehavior
{
public:
    static inline SFakeBehaviorSetup setup;

    CFakeBehavior(CMoveAgent& agent, int32_t type)
        : CMovementBehavior(&agent, type), m_setup(setup)
    {
        Note("made " + std::to_string(type));
    }
    ~CFakeBehavior() override { Note("destroyed " + std::to_string(GetType())); }
    static std::unique_ptr<CMovementBehavior> Make(CMoveAgent& agent, int32_t type)
    {
        return std::make_unique<CFakeBehavior>(agent, type);
    }

    void AttachToWorld(CWorld* world) override { Note(std::string("attach ") + (world ? "world" : "none")); }
    void DetachFromWorld(CWorld* world) override { Note(std::string("detach ") + (world ? "world" : "none")); }
    void SetPosition(const Vec3&) override { Note("position"); }
    void SetRadius(float r) override { Note("radius " + std::to_string(int(r * 10))); }
    void SetHeight(float h) override { Note("height " + std::to_string(int(h * 10))); }
    void OnEntityControlled(CEntity* entity) override { Note(entity ? "controlled entity" : "controlled null"); }
    uint32_t GetCollisionFlags() override { return m_setup.collisionFlags; }
    bool IsUpdateable() override { return m_setup.updateable; }
    CTriggerable* GetTriggerable() override { return m_setup.triggerable ? &m_triggerable : nullptr; }
    PathLib::CPathfindData* GetPathfindData() override
    {
        Note("path data");
        return nullptr;
    }
    void SetUpdateable(bool updateable) { m_setup.updateable = updateable; }

private:
    void Note(const std::string& text)
    {
        if (m_setup.calls != nullptr)
            m_setup.calls->push_back(text);
    }
    SFakeBehaviorSetup m_setup;
    CTriggerable m_triggerable;
};

// A world over the world fakes whose agents service is the real manager
// (over the test environment). The agents the test makes here go before
// the world; a fixture deriving from it before ScriptApiTest lets the script
// API, and the agents its scripts own, go first.
struct CAgentsWorld
{
    CAgentsWorld()
    {
        SWorldServices services = worlds.Services();
        services.agents = &manager;
        world = std::make_unique<CWorld>(worlds.jobs, worlds.system, services);
        environment.world = world.get();
    }
    ~CAgentsWorld()
    {
        ReleaseAgents();
        world.reset();
        environment.world = nullptr;
    }
    CAgentsWorld(const CAgentsWorld&) = delete;
    CAgentsWorld& operator=(const CAgentsWorld&) = delete;

    // A new agent of the id and code, made by the test, added to the world.
    CMoveAgent& AddAgent(uint32_t id, int32_t type)
    {
        agents.push_back(CMoveAgent::Create(manager, id, type));
        agents.back()->AddToWorld(*world);
        return *agents.back();
    }
    // The agents the test made, taken out of the world and destroyed.
    void ReleaseAgents()
    {
        for (auto& agent : agents)
            if (agent != nullptr && agent->IsInWorld())
                agent->RemoveFromWorld(*world);
        agents.clear();
    }

    CWorldFixture worlds;
    CTestEnvironment environment;
    PathLib::CPathfindManager pathfinder;
    CAgentsManager manager{environment, pathfinder};
    std::unique_ptr<CWorld> world;
    std::vector<std::unique_ptr<CMoveAgent>> agents;
};

// The agents world with every factory row making fake behaviours.
struct CAgentsFixture : CAgentsWorld
{
    CAgentsFixture()
    {
        for (const SBehaviorKindRow& row : kBehaviorKinds)
            manager.GetFactory().SetMaker(row.code, &CFakeBehavior::Make);
        CFakeBehavior::setup = SFakeBehaviorSetup();
    }
    ~CAgentsFixture()
    {
        // The fake behaviours note into calls while they go.
        ReleaseAgents();
        CFakeBehavior::setup = SFakeBehaviorSetup();
    }
    // A new agent with a fake behaviour made with setup.
    CMoveAgent& Make(uint32_t id, int32_t type, const SFakeBehaviorSetup& setup)
    {
        CFakeBehavior::setup = setup;
        agents.push_back(CMoveAgent::Create(manager, id, type));
        return *agents.back();
    }
    // A creature (bits 1 and 16, a zone list) at the position, in the world.
    CMoveAgent& Creature(uint32_t id, const Vec3& position)
    {
        SFakeBehaviorSetup setup;
        setup.collisionFlags = COLLISION_IS_CREATURE | COLLISION_IS_VISIBLE;
        setup.triggerable = true;
        CMoveAgent& agent = Make(id, CREATURE, setup);
        agent.AddToWorld(*world);
        agent.SetPosition(position);
        return agent;
    }

    // Where fake behaviours note calls (the destructor releases the agents
    // before it goes).
    std::vector<std::string> calls;
};
