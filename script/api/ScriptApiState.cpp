/*
 * Decides which object answers when a script native asks the shared state for a subsystem.
 * Installed interfaces are kept as pointers that the setters swap for a do-nothing default when
 * given null, while the file system, curves and counter are chosen at each read. The grid and the
 * random sequence are reached through the current world each time, so they follow a change of
 * world. The state also owns the scripts' collision phantoms, listed under serial keys.
 */
#include "script/api/ScriptApiState.h"

#include "app/IPerformanceCounter.h"
#include "core/curves/CurvesManager.h"
#include "filesystem/FileSystem.h"
#include "script/api/ScriptAnimatix.h"
#include "script/api/ScriptAnimNodes.h"

#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsWorld.h"
#include "world/World.h"
#include "world/WorldAgent.h"
#include "script/api/ScriptMenus.h"
#include "script/api/ScriptSaveSystem.h"

namespace
{
// Shared by all state objects. They have static storage, so a pointer to one stays valid when an
// installed adapter is taken out again.
IScriptNavigation g_noNavigation;
IScriptFlyerZones g_noFlyerZones;
IScriptRays g_noRays;
IScriptAnimation g_noAnimation;
IScriptPlayerInput g_noPlayerInput;
IScriptMenus g_noMenus;
IScriptSaveSystem g_noSaves;
const IPerformanceCounter g_systemCounter{};
}

CScriptApiState::CScriptApiState()
    : m_navigation(&g_noNavigation), m_flyerZones(&g_noFlyerZones), m_rays(&g_noRays), m_animation(&g_noAnimation),
      m_playerInput(&g_noPlayerInput), m_menus(&g_noMenus), m_saves(&g_noSaves)
{
}

CFileSystem* CScriptApiState::GetFiles() const { return m_files ? m_files : GetFileSystem(); }
CCurvesManager* CScriptApiState::GetCurves() const { return m_curves ? m_curves : GetCurvesManager(); }
const IPerformanceCounter& CScriptApiState::GetCounter() const { return m_counter ? *m_counter : g_systemCounter; }
void CScriptApiState::SetMenus(IScriptMenus* menus) { m_menus = menus ? menus : &g_noMenus; }
void CScriptApiState::SetSaves(IScriptSaveSystem* saves) { m_saves = saves ? saves : &g_noSaves; }

void CScriptApiState::SetRays(IScriptRays* rays) { m_rays = rays ? rays : &g_noRays; }
void CScriptApiState::SetPlayerInput(IScriptPlayerInput* input)
{
    m_playerInput = input ? input : &g_noPlayerInput;
}
void CScriptApiState::SetAnimation(IScriptAnimation* animation)
{
    m_animation = animation ? animation : &g_noAnimation;
}

bool CPhysicsWorldRays::Trace(const Vec3& from, const Vec3& to, uint32_t filter, CEntity*& hitEntity)
{
    CPhysicsWorld* physics = m_physics ? m_physics() : nullptr;
    CPhysicsContactInfo hit;
    // A hit needs both a successful call and a set hit flag. Otherwise hitEntity keeps the
    // caller's value.
    if (!physics || !physics->Trace(Vec3ToHk(from), Vec3ToHk(to), filter, hit, false) || !hit.hit)
        return false;
    hitEntity = hit.info.owner;
    return true;
}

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

CCollisionPhantom* CScriptApiState::AddPhantom(std::unique_ptr<CCollisionPhantom> phantom)
{
    // The list owns the phantom through a unique_ptr, so the returned pointer survives growth of
    // the vector and ends with RemovePhantom or ClearPhantoms.
    m_phantoms.push_back({m_nextPhantomKey++, std::move(phantom)});
    ++physicsCounts.phantoms;
    return m_phantoms.back().phantom.get();
}

CCollisionPhantom* CScriptApiState::FindPhantom(uint64_t key) const
{
    for (const SPhantom& entry : m_phantoms)
        if (entry.key == key)
            return entry.phantom.get();
    return nullptr;
}

uint64_t CScriptApiState::KeyOfPhantom(const CCollisionPhantom* phantom) const
{
    for (const SPhantom& entry : m_phantoms)
        if (entry.phantom.get() == phantom)
            return entry.key;
    // Keys start at 1, so 0 can't be mistaken for a listed phantom.
    return 0;
}

void CScriptApiState::RemovePhantom(CCollisionPhantom* phantom)
{
    // Erasing the entry destroys the phantom, so the caller's pointer is dead afterwards. An
    // unlisted pointer changes nothing.
    std::erase_if(m_phantoms, [phantom](const SPhantom& entry) { return entry.phantom.get() == phantom; });
}

CCrtRandom& CScriptApiState::GetCrtRandom()
{
    CWorld* world = GetWorld();
    CCrtRandom* shared = world ? world->GetServices().random : nullptr;
    return shared ? *shared : m_ownRandom;
}

IScriptAnimatix& CScriptApiState::GetAnimatix()
{
    // Built on the first call and shared by all states, it answers while no player is installed.
    static IScriptAnimatix none;
    return m_animatix ? *m_animatix : none;
}

IScriptAnimNodes& CScriptApiState::GetAnimNodes()
{
    static IScriptAnimNodes none;
    return m_animNodes ? *m_animNodes : none;
}

