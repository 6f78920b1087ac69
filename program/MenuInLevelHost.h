#pragma once

// What the menu pages shown inside a level reach of the running program:
// the scripts' delayed initial save (the script API's pending record and
// the save system), the normal save count, the sound engine's events and
// the 2D animation player (for the PDA's entries). The HUD message area is
// not built yet: it is never busy. Main thread.

#include "menus/InLevelServices.h"

class CAnimatixService;
class CSaveService;
class CSystem;

class CMenuInLevelHost final : public IGameMenuInLevel
{
public:
    CMenuInLevelHost(CSystem& system, CSaveService* saves) : m_system(system), m_saves(saves) {}
    // The 2D animation player (null: none); not owned.
    void SetAnimatix(CAnimatixService* animatix) { m_animatix = animatix; }

    bool HasPendingInitialSave() override;
    bool RequestPendingInitialSave() override;
    int32_t GetSaveCount() override;
    // The camera is the listener, so an event played without a position is
    // heard where the camera stands.
    uint32_t PlaySound(const String& name, bool atCamera) override;
    void StopSound(uint32_t handle) override;
    int32_t StartAnimation(const String& name, float blendIn, float order) override;
    void StopAnimation(int32_t playId, float blendOut) override;
    void SetUseEngineTime(int32_t playId, bool on) override;
    void SetSize(int32_t playId, float width, float height) override;
    float GetVideoCanvasHeight() override;
    bool SetObjectColours(int32_t playId, uint32_t startColour, bool colourFromParent) override;

private:
    CSystem& m_system;
    CSaveService* m_saves;
    CAnimatixService* m_animatix = nullptr;
};
