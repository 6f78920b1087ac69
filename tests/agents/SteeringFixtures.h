#pragma once
// The steering tests' world: the walled level of the navigation tests (a
// 24 x 12 grid with a wall at x 10..11 below y 8 and a cut at x 16..17)
// loaded in a path manager, the real agents manager over it, a world, a
// recorder script for "AgentEvent", and NPC behaviours without physics (no
// character; a fake blend tree when a test gives one).

#include "AgentsFakes.h"
#include "agents/NPCMoveBehavior.h"
#include "agents/SteeringAgent.h"
#include "navigation/PathfindFixtures.h"
#include "support/ScriptRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
        return Behavior(agent).GetSteering();
    }
    static CNPCMoveBehavior& Behavior(CMoveAgent& agent) { return static_cast<CNPCMoveBehavior&>(*agent.GetBehavior()); }
    static CNPCMoveBehavior& Behavior(CSteeringAgent& steering) { return Behavior(*steering.GetAgent()); }
    // The NPC controls a skinned mesh and gets a fake blend tree.
    CFakeAgentBlendTree& GiveBlendTree(CSteeringAgent& steering)
    {
        auto* mesh = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
        mesh->AttachToWorld(*world);
        steering.GetAgent()->ControlEntity(mesh);
        EXPECT_TRUE(Behavior(steering).SpawnBlendTreeController(CScriptObject::GetRootTable()));
        return *worlds.animation.lastAgentTree;
    }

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
