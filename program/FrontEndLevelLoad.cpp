/*
 * Pauses the sound and runs the world's map-state hooks on either side of a level load, leaving
 * out a step whose object is absent.
 */
#include "program/FrontEndLevelLoad.h"

#include "app/SystemServices.h"
#include "console/IConsoleMenus.h"
#include "program/WorldService.h"
#include "world/World.h"

void CFrontEndLevelLoad::BeginLevelLoad()
{
    if (m_sound != nullptr)
        m_sound->SetPauseState(1);
    if (CWorld* world = m_world.GetWorld())
        world->OnMapStateUnload(world->GetCurrentMapStateName());
}

void CFrontEndLevelLoad::EndLevelLoad(bool loaded)
{
    CWorld* world = m_world.GetWorld();
    // A failed load skips the hook and the menu clearing, but still reaches the sound's release
    // below.
    if (loaded && world != nullptr)
        world->OnMapStateLoad(world->GetCurrentMapStateName());
    if (loaded && m_menus != nullptr)
        m_menus->ClearMenuStack(true, true);
    if (m_sound != nullptr)
        m_sound->SetPauseState(0);
}
