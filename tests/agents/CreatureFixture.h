#pragma once
// Creature behaviours with real physics characters: a small physics world
// (the physics tests' character fixture: a scripted frame host, a floor on
// demand), an agents manager over an environment that hands out that
// physics world and host, a started script host recording "AgentEvent",
// "GetById" and the creature notices, and a test creature kind that makes
// a walking NPC character. Agents are removed from the world and destroyed
// before the worlds go.

#include "AgentsFakes.h"
#include "agents/CreatureMoveBehavior.h"
#include "physics/CharacterFixture.h"
#include "support/ScriptRecorder.h"

#include <memory>
#include <string>
#include <vector>

class CCreatureTestEnvironment : public CTestEnvironment
{
public:
    CPhysicsWorld* GetCharacterPhysics() override { return physics; }
    IPhysicsCharacterHost* GetCharacterHost() override { return host; }

    CPhysicsWorld* physics = nullptr;
    IPhysicsCharacterHost* host = nullptr;
};

// A creature kind for the tests: an NPC's character; the character moves
// with the velocity set on it (desired).
class CTestCreature : public CCreatureMoveBehavior
{
public:
    using CCreatureMoveBehavior::CCreatureMoveBehavior;

    static std::unique_ptr<CMovementBehavior> Make(CMoveAgent& agent, int32_t type)
    {
        return std::make_unique<CTestCreature>(agent, type);
    }
    std::unique_ptr<CPhysicsCharacter> CreatePhysicsCharacter(CWorld*) override
    {
        ++charactersMade;
        if (CharacterPhysics() == nullptr || CharacterHost() == nullptr)
            return nullptr;
        return std::make_unique<CNPCPhysicsCharacter>(this, m_mass, *CharacterPhysics(), *CharacterHost());
    }
    uint32_t GetCollisionFlags() override { return COLLISION_IS_CREATURE | COLLISION_IS_VISIBLE | COLLISION_IS_NPC; }
    void Update() override
    {
        CCreatureMoveBehavior::Update();
        if (auto* npc = dynamic_cast<CNPCPhysicsCharacter*>(m_character.get()))
            npc->Update(desired);
    }
    // The control state and interpolation as a kind would set them.
    void SetControl(int32_t state) { m_controlState = state; }
    void SetInterpolation(const Vec3& target, float yaw, float time) { m_interpolation = {target, yaw, time}; }
    void SetAnimationFlags(uint32_t flags) { m_animationControlFlags = flags; }
    void SetYawForTest(float yaw) { m_yaw = yaw; }
    void SetLocalVelocity(const Vec3& v) { m_localVelocity = v; }

    Vec3 desired{0.0f, 0.0f, 0.0f};
    int charactersMade = 0;
};

struct SCreatureFixture : SCharacterFixture
{
    SCreatureFixture()
    {
        environment.world = world.get();
        environment.physics = &Physics();
        environment.host = &host;
        manager.GetFactory().SetMaker(CREATURE, &CTestCreature::Make);
        scripts.Record("AgentEvent");
        scripts.Record("GetById");
        scripts.RecordObject("qm_User", {"NoticeNewCreature", "NoticeCreatureDeleted"});
        scripts.Run("::world <- { qm_User = ::qm_User };");
        scripts.GetScripts().RegisterWorld(CScriptObject::GetRootTable().GetValue("world"));
        Script(1.0f / 60.0f, 0.0f);
    }
    ~SCreatureFixture()
    {
        for (auto& agent : agents)
            if (agent != nullptr && agent->IsInWorld())
                agent->RemoveFromWorld(*world);
        agents.clear();
        environment.world = nullptr;
    }

    // A test creature (type CREATURE) at position, in the world and
    // spawned unless told otherwise.
    CMoveAgent& Creature(uint32_t id, const Vec3& position, bool spawn = true)
    {
        agents.push_back(CMoveAgent::Create(manager, id, CREATURE));
        CMoveAgent& agent = *agents.back();
        agent.AddToWorld(*world);
        agent.SetPosition(position);
        if (spawn)
            agent.OnSpawn();
        Physics().FlushDeferred();
        return agent;
    }
    static CTestCreature& Behavior(CMoveAgent& agent) { return static_cast<CTestCreature&>(*agent.GetBehavior()); }

    // One frame: the behaviours' updates, the physics step, their
    // post-physics updates (scripted or real times as the character
    // fixture's Step).
    void Frame(float delta = 1.0f / 60.0f)
    {
        environment.gameTime += delta;
        environment.frameTime = delta;
        AdvanceClock(delta, false);
        Physics().AccumulateTime(delta);
        host.frame.simulatedTime = Physics().GetSimulatedTime();
        host.frame.inverseSimulatedTime = Physics().GetInverseSimulatedTime();
        host.frame.stepLength = Physics().GetStepLength();
        host.frame.slowdownFactor = 1.0f;
        host.frame.gameTime = environment.gameTime;
        host.frame.gameFrameTime = delta;
        ++host.frame.frameCounter;
        for (auto& agent : agents)
            if (agent != nullptr && agent->IsInWorld())
                agent->PrePhysicsUpdate();
        Physics().Step();
        Physics().SyncEntities();
        Physics().FlushDeferred();
        for (auto& agent : agents)
            if (agent != nullptr && agent->IsInWorld())
                agent->PostPhysicsUpdate();
    }

    // The recorded calls of one function as argument lines ("7 6 3").
    std::vector<std::string> CallsOf(const std::string& function)
    {
        std::vector<std::string> lines;
        for (const SRecordedCall& call : scripts.Calls())
        {
            if (call.function != function)
                continue;
            std::string line;
            for (const std::string& argument : call.arguments)
                line += (line.empty() ? "" : " ") + argument;
            lines.push_back(line);
        }
        return lines;
    }

    CScriptRecorder scripts;
    CCreatureTestEnvironment environment;
    PathLib::CPathfindManager pathfinder;
    CAgentsManager manager{environment, pathfinder};
    std::vector<std::unique_ptr<CMoveAgent>> agents;
};
