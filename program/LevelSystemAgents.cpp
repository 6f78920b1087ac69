#include "program/LevelSystemAgents.h"

#include "core/MessageSink.h"
#include "program/WorldService.h"
#include "script/ScriptObject.h"
#include "world/World.h"

CLevelSystemAgents::~CLevelSystemAgents() { ClearLevelCreatures(); }

void CLevelSystemAgents::ClearLevelCreatures()
{
    // A world that went (or was replaced) took its agent list with it.
    CWorld* world = m_world.GetWorld();
    if (world != nullptr && world == m_madeIn)
        for (const std::unique_ptr<CSystemAgentStandIn>& agent : m_agents)
            world->RemoveAgent(agent.get());
    // Destroyed only after the removal above, which still needs their addresses.
    m_agents.clear();
    m_madeIn = nullptr;
}

uint32_t CLevelSystemAgents::MakeLevelCreatures(CWorld& world, const CScriptObject& agents)
{
    // Clearing first also frees the old ids, so the same description can be made twice in one
    // world.
    ClearLevelCreatures();
    if (!agents.IsArray())
        return 0;
    m_madeIn = &world;
    for (int64_t i = 0; i < agents.GetSize(); ++i)
    {
        const CScriptObject entry = agents.GetValue(CScriptKey(i));
        const CScriptObject position = entry.IsTable() ? entry.GetValue("Position") : CScriptObject();
        if (!entry.IsTable() || !entry.Exists("Id") || !position.IsArray() || position.GetSize() != 3)
        {
            ReportMessage("Level system agent %lld: it needs an Id and a Position of three numbers",
                          static_cast<long long>(i));
            continue;
        }
        const int32_t id = int32_t(entry.GetInt("Id"));
        // This also catches an id repeated within the array, as earlier entries are already in the
        // world.
        if (world.GetAgent(id) != nullptr)
        {
            ReportMessage("Level system agent %lld: the world has an agent of id %d already",
                          static_cast<long long>(i), id);
            continue;
        }
        const Vec3 place(position.GetFloat(CScriptKey(int64_t(0))), position.GetFloat(CScriptKey(int64_t(1))),
                         position.GetFloat(CScriptKey(int64_t(2))));
        m_agents.push_back(std::make_unique<CSystemAgentStandIn>(id, place));
        world.AddAgent(m_agents.back().get());
    }
    return uint32_t(m_agents.size());
}
