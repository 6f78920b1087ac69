#pragma once
// The cutscene kind: the simplified kind whose animations also drive the
// world's camera through two float tracks of the skeleton: "Fade" (0 ..
// 100, the screen fade; above 99 a full fade) and "FOV" (degrees; while
// the camera's animated field of view is on, the world view's angle, the
// r_fov setting when the track is not positive). A missing track reads
// as 0. "Focus_Distance" and "Focus_Angle" are looked up for the depth
// of field, which nothing reads yet.
//
// Update replaces the base one (no parameter ramps or timed events). A
// custom animation starts at once whatever blend time is asked, and the
// pose is brought up to date in the same call, so a cut shows no frame of
// the old pose.
//
// Threads: the game thread.

#include "animation/controllers/SimplifiedBlendTreeController.h"

#include <cstdint>

class CCutsceneBlendTreeControllerDefinition final : public CSimplifiedBlendTreeControllerDefinition
{
public:
    using CSimplifiedBlendTreeControllerDefinition::CSimplifiedBlendTreeControllerDefinition;

    // The simplified reading, then the four float tracks' indices (-1 for
    // a track the rig lacks).
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;

    int32_t GetFadeTrack() const { return m_fadeTrack; }
    int32_t GetFovTrack() const { return m_fovTrack; }
    int32_t GetFocusDistanceTrack() const { return m_focusDistanceTrack; }
    int32_t GetFocusAngleTrack() const { return m_focusAngleTrack; }

private:
    int32_t m_fadeTrack = -1;
    int32_t m_fovTrack = -1;
    int32_t m_focusDistanceTrack = -1;
    int32_t m_focusAngleTrack = -1;
};

class CCutsceneBlendTreeController final : public CSimplifiedBlendTreeController
{
public:
    using CSimplifiedBlendTreeController::CSimplifiedBlendTreeController;

    // The camera of the controller's world (GetWorld) takes the fade and,
    // while its animated field of view is on, the angle; nothing without
    // a world camera.
    void Update() override;
    bool NeedsUpdate() const override { return true; }
    // The base operation at blend time 0; on success the skeleton steps by
    // 1e-05 s and its procedures (no IK), constraints and attachments run.
    bool PlayCustomAnimationFile(const String& name, float blendTime, bool loop, bool findOnly) override;

private:
    const CCutsceneBlendTreeControllerDefinition& CutsceneDefinition() const;
};
