#include "script/api/ScriptApiState.h"

#include "world/World.h"
#include "world/WorldAgent.h"

namespace
{
IScriptNavigation g_noNavigation;
IScriptFlyerZones g_noFlyerZones;
CScriptApiState* g_current = nullptr;
}

CScriptApiState::CScriptApiState() : m_navigation(&g_noNavigation), m_flyerZones(&g_noFlyerZones) {}

void CScriptApiState::SetNavigation(IScriptNavigation* navigation)
{
    m_navigation = navigation ? navigation : &g_noNavigation;
}

void CScriptApiState::SetFlyerZones(IScriptFlyerZones* flyerZones)
{
    m_flyerZones = flyerZones ? flyerZones : &g_noFlyerZones;
}

CMapObjectGrid* CScriptApiState::GetGrid() const
{
    CWorld* world = GetWorld();
    IAgentsManager* agents = world ? world->GetServices().agents : nullptr;
    return agents ? agents->GetMapObjectGrid() : nullptr;
}

CCrtRandom& CScriptApiState::GetCrtRandom()
{
    CWorld* world = GetWorld();
    CCrtRandom* shared = world ? world->GetServices().random : nullptr;
    return shared ? *shared : m_ownRandom;
}

CScriptApiState* CScriptApiState::GetCurrent() { return g_current; }
void CScriptApiState::SetCurrent(CScriptApiState* state) { g_current = state; }
