#pragma once

// What the cutscenes and the HUD messages reach beside the game menu
// manager: the menu video's play requests, the sound engine, the input's
// event queue, the game clock, the 2D animation's plays and the objects of
// their trees, and the text drawer. Each member has a neutral answer (no
// video, no sound, no play, text 0 wide, no game time), filled by the
// program and faked by the tests. Main thread only.

#include "core/DynArray.h"
#include "core/String.h"
#include "core/UniString.h"
#include "media/VideoMovieParameters.h"

#include <cstdint>

class IGameMenuHudHost
{
public:
    virtual ~IGameMenuHudHost() = default;

    // ---- The video player (instance: the menu video's)
    // Resolves the name and starts it; false when no such movie exists.
    virtual bool PlayMovie(int32_t instance, const SMovieParameters& request) { return false; }
    virtual void StopMovie(int32_t instance, float fadeSeconds) {}
    virtual bool IsMoviePlaying(int32_t instance) { return false; }
    virtual bool IsHoldingLastFrame(int32_t instance) { return false; }
    // Completed loops while the last segment plays, -1 before it.
    virtual int32_t GetLoopCount(int32_t instance) { return 0; }
    // The segment files of a resolved movie name (its list's entries, or
    // the file itself when it is no list), appended in order.
    virtual void GetMovieSegments(const String& resolvedName, TDynArray<String>& out) {}

    // ---- The sound engine
    // 0 running, 3 the movie state.
    virtual void SetSoundPauseState(int32_t state) {}
    // A 2D sound played and forgotten; whether an instance was made.
    virtual bool PlaySound(const String& name) { return false; }
    // An instance of the named sound still plays.
    virtual bool IsSoundPlaying(const String& name) { return false; }

    // ---- The input's events
    virtual void SetBlockEvents(bool block) {}
    // Discards the queued events.
    virtual void ClearEvents() {}

    // ---- Clocks and the frame
    // Seconds of game time (stands still while paused) and its last step.
    virtual float GetGameTime() { return 0.0f; }
    virtual float GetGameDelta() { return 0.0f; }
    // Raises this frame's clear-surround-monitors flag.
    virtual void ClearSurroundMonitors() {}

    // ---- 2D animation plays (ids of the animation manager; -1 none)
    // The play id, -1 when the file is missing or damaged.
    virtual int32_t StartAnimation(const String& file, float blendIn, int32_t order, bool sounds, bool safeRegion)
    {
        return -1;
    }
    virtual void StopAnimation(int32_t play, float blendOut) {}
    // The manager still has a tree under the id.
    virtual bool HasAnimation(int32_t play) { return false; }
    virtual void SetUseEngineTime(int32_t play, bool on) {}
    virtual void SetDrawInPause(int32_t play, bool on) {}
    virtual void SetDrawInVideo(int32_t play, bool on) {}
    virtual void SetPlayVisible(int32_t play, bool visible) {}
    virtual void SetPlayPaused(int32_t play, bool paused) {}
    virtual float GetDrawAlpha(int32_t play) { return 1.0f; }
    virtual float GetStereoDist(int32_t play) { return 0.0f; }

    // ---- Objects of a play's tree, found by id at any depth (a missing
    // object is skipped and reads as absent, hidden and not reversed)
    virtual bool HasObject(int32_t play, const char* id) { return false; }
    virtual bool IsObjectVisible(int32_t play, const char* id) { return false; }
    virtual void SetObjectVisible(int32_t play, const char* id, bool visible) {}
    // The object plays backwards.
    virtual bool IsObjectReversed(int32_t play, const char* id) { return false; }
    // Restarts the object's animation at from (negative: that fraction of
    // its parent's length) at speed, forwards or backwards.
    virtual void StartObject(int32_t play, const char* id, float from, float speed, bool reversed) {}
    // A text ("LOC:" + key shows the key's translation).
    virtual void SetObjectText(int32_t play, const char* id, const UniString& text) {}
    virtual void SetObjectSprite(int32_t play, const char* id, const String& sprite) {}
    // Centre and size in 2D-animation coordinates (y up); false when absent.
    virtual bool GetObjectBox(int32_t play, const char* id, float& cx, float& cy, float& w, float& h) { return false; }
    // The object's current alpha, 0 to 1.
    virtual float GetObjectAlpha(int32_t play, const char* id) { return 1.0f; }

    // ---- Text
    virtual float GetLineHeight(const String& font) { return 0.0f; }
    virtual float MeasureText(const String& font, const UniString& text) { return 0.0f; }
    // Appends the lines of text, none wider than width in font.
    virtual void WrapText(const UniString& text, float width, const String& font, TDynArray<UniString>& lines)
    {
        if (!text.IsEmpty())
            lines.PushBack(text);
    }
    // Draws at a screen point (y up), flags 3, render state 41, scale 1.
    // attributes: one font character attribute per unit of text (key caps),
    // or null.
    virtual void DrawText(const String& font, const UniString& text, float x, float y, uint32_t colour,
                          float stereo, const uint32_t* attributes = nullptr)
    {
    }
    // Screen rows (y down); ClearClipRect lifts it.
    virtual void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {}
    virtual void ClearClipRect() {}
};
