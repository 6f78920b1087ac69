#pragma once
// The camera kind: animates the camera rig. An idle pose; a roll layer on
// "RollBone" (the "Roll" machine's animations faded in by master weight
// 1); a movement layer on "MovementBone" (the "Movement" machine, played
// by name); on top a shake layer on "ShakeBone" (the shake animation
// picked by index, weighed against the still idle pose by master weight
// 0). Shakes and rolls last only while they are asked for every frame:
// Update writes what was asked since the last one, and drops the layer
// when nothing was (the shake fading out over 0.2 s, the roll at once).
// A shake also drives the pad's vibration and, for shake index 0, the
// renderer's explosion glow, through the animation system's camera
// effects.
//
// The animation system keeps the current camera controller: the last one
// built; destroying it (and only it) clears the pointer, so a new camera
// built before the old one goes stays current.
//
// Threads: the game thread.

#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeControllerDefinition.h"
#include "core/Vec3.h"

#include <cstdint>

class CAnimNodeOverride;
class CAnimNodeOverrideDefinition;
class CAnimNodeSelect;
class CAnimNodeSelectDefinition;

// What a camera shake reaches outside animation (the program gives it).
class ICameraShakeEffects
{
public:
    virtual ~ICameraShakeEffects() = default;
    // Both motors of pad slot 0 at strength, no duration.
    virtual void SetVibration(float strength) {}
    // The explosion glow before the scene's multipliers: its threshold
    // and the value each of its four strengths is made from.
    virtual void SetExplosionGlow(float threshold, float strength) {}
};

class CCameraBlendTreeControllerDefinition final : public CBlendTreeControllerDefinition
{
public:
    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;

    // False (nothing built) when one of "IdleAnimation", "ShakeBone",
    // "RollBone", "MovementBone", "ShakeAnimations", "RollAnimations" and
    // "MovementAnimations" is missing, or without a prototype skeleton.
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext& context) override;
    // Finds "Movement".
    bool PostLoad(const CScriptObject& table) override;

    int32_t GetMovementFsmIndex() const { return m_movementFsm; }
    uint32_t GetShakeCount() const { return m_shakeCount; }
    // The named indices of the shake select, the shake override and the
    // roll override (-1 before reading).
    int32_t GetShakeSelectIndex() const { return m_shakeSelect; }
    int32_t GetShakeOverrideIndex() const { return m_shakeOverride; }
    int32_t GetRollOverrideIndex() const { return m_rollOverride; }

private:
    int32_t m_movementFsm = -1;
    int32_t m_shakeSelect = -1;
    int32_t m_shakeOverride = -1;
    int32_t m_rollOverride = -1;
    uint32_t m_shakeCount = 0;
};

class CCameraBlendTreeController final : public CBlendTreeController
{
public:
    static constexpr int32_t kShakeWeight = 0;
    static constexpr int32_t kRollWeight = 1;

    // Becomes the system's current camera controller.
    CCameraBlendTreeController(int32_t owner, CBlendTreeControllerDefinition& definition, CAnimationSystem& system);
    // No longer current (when it was); the pad stops and the glow goes out.
    ~CCameraBlendTreeController() override;

    // The base Update, then the shake and the roll asked for since the
    // last one (or their layers dropped).
    void Update() override;
    bool NeedsUpdate() const override { return true; }
    uint32_t GetMasterWeightCount() const override { return 2; }
    void OnNodesCreated(SNodeTable& table) override;

    // A shake from an event at position (world): strength falling to 0 at
    // radius from the owner's entity. Nothing without an owner entity,
    // outside the radius, or for the playing index at no more strength.
    void Shake(float strength, float radius, const Vec3& position, uint32_t index);
    // Switches to shake animation index (an index past the shake count
    // keeps the playing one) and raises the strength; nothing for the
    // playing index at no more strength.
    void StartShake(float strength, uint32_t index);
    // |value| limited to [0, 1] (NaN: 0) as this frame's roll.
    void Roll(float value);
    // Master weight 0, the pad and the glow from the shake strength.
    void ApplyShake();

    bool IsShakeActive() const { return m_shakeActive; }
    float GetShakeStrength() const { return m_shakeStrength; }
    uint32_t GetShakeIndex() const { return m_shakeIndex; }
    bool IsRollActive() const { return m_rollActive; }
    float GetRollValue() const { return m_rollValue; }
    CAnimNodeSelect* GetShakeSelect() const { return m_shakeSelect; }
    CAnimNodeOverride* GetShakeOverride() const { return m_shakeOverride; }
    CAnimNodeOverride* GetRollOverride() const { return m_rollOverride; }

private:
    const CCameraBlendTreeControllerDefinition& CameraDefinition() const;

    bool m_shakeActive = false;
    float m_shakeStrength = 0.0f;
    uint32_t m_shakeIndex = 0;
    CAnimNodeSelect* m_shakeSelect = nullptr;
    CAnimNodeOverride* m_shakeOverride = nullptr;
    bool m_rollActive = false;
    float m_rollValue = 0.0f;
    CAnimNodeOverride* m_rollOverride = nullptr;
};
