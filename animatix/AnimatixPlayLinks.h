#pragma once
// What the plays reach outside the 2D animation library: the world panel a
// play is shown on, the sound engine, the active camera and the clocks.
// Each is an interface or a plain record so tests hand in fakes and the
// program hands in its entities, its sound engine and its application
// clocks.

#include <cstdint>

#include "core/AABB.h"
#include "core/Matrix44.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

// A world panel showing a play (the program's CEntityAnimatix). The manager
// never owns it; the panel is unregistered (RemoveObject) before it goes.
class IAnimatixPanel
{
public:
    virtual ~IAnimatixPanel() = default;
    // False while nobody can see the panel: its play is not advanced.
    virtual bool NeedsUpdate() = 0;
    // Bounds in the entity's own space and the matrix it is drawn with.
    virtual AABB GetLocalBounds() = 0;
    virtual Matrix44 GetRenderMatrix() = 0;
    // World bounds: its centre is where the play's sounds come from.
    virtual AABB GetWorldBounds() = 0;
    // The cursor on the panel in canvas pixels; false when there is none.
    virtual bool GetCursor(Vec2& cursor) = 0;
};

// The sound engine as the plays use it. Handles are the engine's; 0 is
// none.
class IAnimatixSounds
{
public:
    virtual ~IAnimatixSounds() = default;
    // Starts the event at the position (fire and forget, not paused, no
    // playback-limit check); range above 0 becomes the instance's roll-off
    // range. 0 when it cannot be started.
    virtual uint64_t Play(const String& event, const Vec3& position, float range) = 0;
    virtual bool IsPlaying(uint64_t sound) = 0;
    // Stops with the event's own fade, not cut.
    virtual void Stop(uint64_t sound) = 0;
};

// The active camera of the frame; without one sounds come from the origin
// and no panel is skipped for its size.
struct SAnimatixCamera
{
    bool active = false;
    Vec3 position;
    Matrix44 viewProjection = Matrix44::Identity();
    float nearLimit = 0.0f;
    // Stereo 3D drawing is on for the camera; the view direction (unit, in
    // world space) and the convergence distance place the crosshair's depth.
    bool stereo = false;
    Vec3 direction{0.0f, 0.0f, -1.0f};
    float stereoConvergence = 0.0f;
};

// The application's clocks of the frame (seconds): the game delta is 0
// while paused and follows the time scale, the real one does neither.
struct SAnimatixClocks
{
    float gameDelta = 0.0f;
    float realDelta = 0.0f;
    float gameTime = 0.0f;
};
