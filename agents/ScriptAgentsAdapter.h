#pragma once
// The script API's agents interface answered by an agents manager: the
// zone registry of "CTriggerZone". manager must outlive the adapter.
// Threads: the thread running scripts.

#include "agents/AgentsManager.h"
#include "script/api/ScriptAgents.h"

class CScriptAgentsAdapter final : public IScriptAgents
{
public:
    explicit CScriptAgentsAdapter(CAgentsManager& manager) : m_manager(manager) {}

    CAreaTrigger* CreateZone(int32_t type, int32_t scriptId) override { return m_manager.CreateZone(type, scriptId); }
    void DestroyZone(uint32_t id) override { m_manager.DestroyZone(id); }
    CAreaTrigger* GetZoneById(uint32_t id) override { return m_manager.GetZoneById(id); }
    uint32_t GetZoneIdByScriptId(int32_t scriptId) override { return m_manager.GetZoneIdByScriptId(scriptId); }

private:
    CAgentsManager& m_manager;
};
