#pragma once
// The script API's flyer-zone interface answered by an agents manager:
// QAreaLoader.FinalizeMapLoad builds the manager's flyer-zone graph from
// the level's registered flyer zones, QAreaLoader.BeginShutdown clears it.
// manager must outlive the adapter. Threads: the thread running scripts.

#include "agents/AgentsManager.h"
#include "script/api/ScriptApiState.h"

class CScriptFlyerZonesAdapter final : public IScriptFlyerZones
{
public:
    explicit CScriptFlyerZonesAdapter(CAgentsManager& manager) : m_manager(manager) {}

    void FinalizeMapLoad() override { m_manager.BuildFlyerGraph(); }
    void BeginShutdown() override { m_manager.ClearFlyerGraph(); }

private:
    CAgentsManager& m_manager;
};
