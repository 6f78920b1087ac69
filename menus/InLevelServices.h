#pragma once

// What the pages shown inside a level (statistics, death, PDA) reach of
// their neighbours beside the menu manager's own services: the HUD message
// area, the delayed initial save the scripts asked for, the count of normal
// saves, sounds, and the 2D animations the PDA plays for its entries. Each
// member has a neutral default (no message, nothing pending, no save,
// silence, no animation player), filled by the program and faked by the
// tests. Main thread only.

#include "core/String.h"

#include <cstdint>

class IGameMenuInLevel
{
public:
    virtual ~IGameMenuInLevel() = default;

    // ---- HUD messages
    // A HUD message window is open, more than maxSlots message slots hold
    // text, or a slot that holds text has a timer value below minTime.
    virtual bool IsMessageAreaBusy(float minTime, int32_t maxSlots) { return false; }

    // ---- Saves
    // The scripts' delayed initial save waits to be requested.
    virtual bool HasPendingInitialSave() { return false; }
    // Requests the delayed initial save from its stored values (kind 2,
    // threaded, area-initial, level, final flag, checkpoint). True when the
    // save system accepted it; the pending flag is then cleared, and kept
    // when it refused (a load or another save in progress).
    virtual bool RequestPendingInitialSave() { return false; }
    // The count of normal saves.
    virtual int32_t GetSaveCount() { return 0; }

    // ---- Sound
    // Plays the event once, without a position or at the world camera's
    // position; a handle for StopSound, 0 when nothing plays.
    virtual uint32_t PlaySound(const String& name, bool atCamera) { return 0; }
    // Stops a playing sound (its fade-out allowed); nothing for 0.
    virtual void StopSound(uint32_t handle) {}

    // ---- 2D animations (play ids; -1 is none, and every call on it does
    // nothing)
    virtual int32_t StartAnimation(const String& name, float blendIn, float order) { return -1; }
    virtual void StopAnimation(int32_t playId, float blendOut) {}
    // The text attached to the playing object's names.
    virtual void SetObjectSuffix(int32_t playId, const String& suffix) {}
    virtual void SetUseEngineTime(int32_t playId, bool on) {}
    virtual void SetSize(int32_t playId, float width, float height) {}
    // The height of the canvas videos and full-screen animations use.
    virtual float GetVideoCanvasHeight() { return 0.0f; }
    // The play's root object gets the start colour and the colour-from-
    // parent flag; false when there is no such object.
    virtual bool SetObjectColours(int32_t playId, uint32_t startColour, bool colourFromParent) { return false; }
};
