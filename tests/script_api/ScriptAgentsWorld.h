#pragma once
// A world over the world fakes whose agents service is a real agents
// manager, for script tests of the agent classes. A fixture derives from it
// before ScriptApiTest, so the script API, and the agents its scripts own,
// go before the manager and the world.

#include <memory>
#include <vector>

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "navigation/PathfindManager.h"
#include "support/WorldFakes.h"
#include "world/World.h"

class CScriptAgentsWorld
{
public:
    CScriptAgentsWorld()
    {
        SWorldServices services = worlds.Services();
        services.agents = &manager;
        world = std::make_unique<CWorld>(worlds.jobs, worlds.system, services);
        environment.world = world.get();
    }
    ~CScriptAgentsWorld()
    {
        for (auto& agent : agents)
            if (agent != nullptr && agent->IsInWorld())
                agent->RemoveFromWorld(*world);
        agents.clear();
        world.reset();
        environment.world = nullptr;
    }

    // A new agent of the id and code, made by the test rather than a script,
    // added to the world.
    CMoveAgent& AddAgent(uint32_t id, int32_t type)
    {
        agents.push_back(CMoveAgent::Create(manager, id, type));
        agents.back()->AddToWorld(*world);
        return *agents.back();
    }

    // The environment gives the agents the world and nothing else.
    class CEnvironment : public IAgentsEnvironment
    {
    public:
        CWorld* GetWorld() override { return world; }
        CWorld* world = nullptr;
    };

    CWorldFixture worlds;
    CEnvironment environment;
    PathLib::CPathfindManager pathfinder;
    CAgentsManager manager{environment, pathfinder};
    std::unique_ptr<CWorld> world;
    std::vector<std::unique_ptr<CMoveAgent>> agents;
};
