#pragma once
// COrientationLock: what an NPC or a flyer keeps facing while it moves.
// Either a fixed point or another agent (by id) plus a shift, optionally
// led ahead of a moving target; the looked-at point follows the target
// smoothly (targetingRate per second). The behaviour that embeds it calls
// Update once a frame while locked, before it turns, and reads
// targetPoint; the steering reads the unsmoothed GetTargetPoint.
//
// A followed agent is looked up by id at every use: a deleted one turns
// the lock into a fixed-point lock at the last smoothed point.
//
// Threads: as the behaviours (main thread or the loading thread).

#include "core/Vec3.h"

#include <cstdint>

class CAgentsManager;
class CMoveAgent;

class COrientationLock
{
public:
    // Locks onto the point; a followed agent stays followed (its next
    // Update moves the point back toward it).
    void LockOrientationToPosition(float x, float y, float z);
    // Follows the agent of that id from its centre of mass with the
    // default shift; an id the world does not know changes nothing.
    // agents: where the id is looked up.
    void LockToAgent(CAgentsManager& agents, int32_t agentId);
    void SetLockOrientationShift(float x, float y, float z) { shift = Vec3(x, y, z); }
    void SetDefaultLockOrientationShift(float x, float y, float z) { defaultShift = Vec3(x, y, z); }
    void UnlockOrientation()
    {
        locked = 0;
        targetAgent = -1;
    }
    Vec3 GetLockedTarget() const { return targetPoint; }
    bool IsOrientationLocked() const { return locked != 0; }
    void SetTargetingRate(float rate) { targetingRate = rate; }
    void SetMoveApproximationStaticConst(float seconds) { approxStatic = seconds; }
    void SetMoveApproximationDistanceConst(float secondsPerUnit) { approxDistance = secondsPerUnit; }

    // One frame of following for owner's behaviour: the point moves toward
    // the followed agent's centre of mass plus shift (led by its velocity
    // when approximate), by min(step x targetingRate, 1) of the way.
    // step: the frame's game time step.
    void Update(CMoveAgent& owner, float step);
    // The followed agent's centre of mass plus shift (no lead, no
    // smoothing) while it exists; otherwise targetPoint.
    Vec3 GetTargetPoint(CAgentsManager& agents) const;

    uint8_t locked = 0;
    Vec3 targetPoint{0.0f, 0.0f, 0.0f};
    int32_t targetAgent = -1;
    uint8_t approximate = 0;
    Vec3 shift{0.0f, 0.0f, 0.0f};
    Vec3 defaultShift{0.0f, 0.0f, 0.0f};
    float approxStatic = 0.0f;
    float approxDistance = 0.0f;
    float targetingRate = 5.0f;
};
