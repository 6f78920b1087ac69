#pragma once
// The steering tests' world: the walled level of the navigation tests (a
// 24 x 12 grid with a wall at x 10..11 below y 8 and a cut at x 16..17)
// loaded in a path manager, the real agents manager over it, a world, a
// recorder script for "AgentEvent", and NPCs whose behaviour holds nothing
// but a steering agent (their blend-tree controller is a test's choice).

#include "AgentsFakes.h"
#include "agents/SteeringAgent.h"
#include "navigation/PathfindFixtures.h"
#include "support/ScriptRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CTestNpcBehavior final : public CMovementBehavior
{
public:
    CTestNpcBehavior(CMoveAgent& agent, int32_t type) : CMovementBehavior(&agent, type), steering(agent)
    {
        steering.radius = agent.GetRadius();
        steering.ownerId = agent.GetId();
    }
    static std::unique_ptr<CMovementBehavior> Make(CMoveAgent& agent, int32_t type)
    {
        return std::make_unique<CTestNpcBehavior>(agent, type);
    }

    uint32_t GetCollisionFlags() override { return uint32_t(COLLISION_IS_CREATURE) | uint32_t(COLLISION_IS_NPC); }
    PathLib::CPathfindData* GetPathfindData() override { return &steering; }
    CBlendTreeController* GetBlendTreeController() override { return controller; }
    Vec3 GetVelocity() override { return velocity; }
    void SetRadius(float r) override { steering.radius = r; }

    CSteeringAgent steering;
    CBlendTreeController* controller = nullptr;
    Vec3 velocity;
};

struct CSteeringFixture : ::testing::Test
{
    CSteeringFixture()
    {
        scripts.Record("AgentEvent");
        SWorldServices services = worlds.Services();
        services.agents = &manager;
        world = std::make_unique<CWorld>(worlds.jobs, worlds.system, services);
        environment.world = world.get();
        environment.frameTime = 0.1f;
        manager.GetFactory().SetMaker(CREATURE, &CTestNpcBehavior::Make);
        manager.GetFactory().SetMaker(CUSTOM, &CFakeBehavior::Make);
        CFakeBehavior::setup = SFakeBehaviorSetup();
        navtest::SMeshData level = navtest::WalledLevel();
        PathLib::CNavmesh mesh(&fileSystem, &warnings);
        level.Fill(mesh);
        EXPECT_TRUE(mesh.Write("level.navmesh"));
        EXPECT_TRUE(pathfinder.LoadNavigation("level"));
        pathfinder.FinalizeMapLoad();
    }
    ~CSteeringFixture() override
    {
        for (auto& agent : agents)
            if (agent->IsInWorld())
                agent->RemoveFromWorld(*world);
        agents.clear();
        world.reset();
        environment.world = nullptr;
    }

    // An NPC of radius 0.3 (the level's graphs fit 0.75, planning uses the
    // request's own radius) at the position facing +y, in the world.
    CSteeringAgent& Npc(uint32_t id, const Vec3& position, float radius = 0.3f)
    {
        agents.push_back(CMoveAgent::Create(manager, id, CREATURE));
        CMoveAgent& agent = *agents.back();
        agent.SetRadius(radius);
        agent.AddToWorld(*world);
        agent.SetPosition(position);
        return Behavior(agent).steering;
    }
    static CTestNpcBehavior& Behavior(CMoveAgent& agent) { return static_cast<CTestNpcBehavior&>(*agent.GetBehavior()); }
    static CTestNpcBehavior& Behavior(CSteeringAgent& steering) { return Behavior(*steering.GetAgent()); }

    // Advances both clocks by the frame step.
    void Tick()
    {
        environment.gameTime += environment.frameTime;
        pathfinder.SetGameTime(environment.gameTime);
    }
    // One frame of the NPC walking: steer, turn the agent, move it by its
    // world velocity at speed metres per second of full speed.
    void Walk(CSteeringAgent& steering, float speed = 2.0f)
    {
        Tick();
        float heading = 0.0f;
        Vec3 local;
        steering.Steer(heading, local);
        CMoveAgent& agent = *steering.GetAgent();
        const Quaternion turn = Quaternion::FromAxisAngle(Vec3(0, 0, 1), heading);
        agent.SetOrientation(turn);
        const Vec3 world = turn.Rotate(local);
        agent.SetPosition(agent.GetPosition() + world * (speed * environment.frameTime));
    }
    // The recorded agent events as "id code [args]" (other recorded calls
    // are counted in otherCalls); clears the record.
    std::vector<std::string> Events()
    {
        std::vector<std::string> lines;
        for (const SRecordedCall& call : scripts.Calls())
        {
            if (call.function != "AgentEvent")
            {
                ++otherCalls;
                continue;
            }
            std::string line;
            for (const std::string& argument : call.arguments)
                line += (line.empty() ? "" : " ") + argument;
            lines.push_back(line);
        }
        scripts.ClearCalls();
        return lines;
    }
    // A recorded root function answering the Squirrel expression, as a
    // steering closure.
    CScriptObject SteeringScript(const char* answer)
    {
        scripts.Record("steer");
        scripts.Answer("steer", answer);
        return CScriptObject::GetRootTable().GetValue("steer");
    }
    // One steering update after a tick; the outputs.
    Vec3 SteerOnce(CSteeringAgent& steering)
    {
        Tick();
        float heading = 0.0f;
        Vec3 local;
        steering.Steer(heading, local);
        return local;
    }

    CScriptRecorder scripts;
    CWorldFixture worlds;
    CTestEnvironment environment;
    CTempFolder folder;
    CFileSystem fileSystem{folder.Path().string().c_str()};
    navtest::CRecordingWarnings warnings;
    PathLib::CPathfindManager pathfinder{&fileSystem, &warnings};
    CAgentsManager manager{environment, pathfinder};
    std::unique_ptr<CWorld> world;
    std::vector<std::unique_ptr<CMoveAgent>> agents;
    int otherCalls = 0;
};
