#pragma once
// The front end's frame around a level load, standing in for the game menu
// manager's load until the menus exist (listed among the program's
// stand-ins). The menus set the sound engine's pause state 1 when a level
// load starts and 0 when it ends, and run the world's map-state hooks
// around the scripts' steps: OnMapStateUnload with the current map state
// before the first step, OnMapStateLoad with the current one (the state the
// steps loaded) after the last. The load itself is the scripts' LoadMap
// (data/scripts/gameplay/level/LevelLoad.nut), which the script service
// runs inside this frame; a load that fails enters no map state, and the
// pause state still goes back to 0. A level that stands takes the menus
// away at once (their page stack cleared, the open page closed), as the
// menus' own load does when it finishes.
//
// Main thread (the "map" command).

#include "program/ScriptService.h"

class CWorldService;
class IConsoleMenus;
class ISoundService;

class CFrontEndLevelLoad final : public ILevelLoadFrame
{
public:
    // world: not owned, must outlive this object.
    explicit CFrontEndLevelLoad(CWorldService& world) : m_world(world) {}
    CFrontEndLevelLoad(const CFrontEndLevelLoad&) = delete;
    CFrontEndLevelLoad& operator=(const CFrontEndLevelLoad&) = delete;

    // Not owned; null: no sound states. Must outlive the loads.
    void SetSound(ISoundService* sound) { m_sound = sound; }
    // Not owned; null: no menus to clear. Must outlive the loads.
    void SetMenus(IConsoleMenus* menus) { m_menus = menus; }

    void BeginLevelLoad() override;
    void EndLevelLoad(bool loaded) override;

private:
    CWorldService& m_world;
    ISoundService* m_sound = nullptr;
    IConsoleMenus* m_menus = nullptr;
};
