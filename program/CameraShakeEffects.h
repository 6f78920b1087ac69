#pragma once
// What the camera controller's shakes drive in the program: pad slot 0's
// motors and the renderer's explosion glow, scaled by the scene's glow
// multipliers (QAreaLoader.SetGlowModMultipliers: strength, threshold).
// Threads: main thread.

#include "animation/controllers/CameraBlendTreeController.h"
#include "input/GamepadInput.h"
#include "render/Renderer.h"
#include "render/SceneRenderParams.h"

#include <cstdint>

class CCameraShakeEffects final : public ICameraShakeEffects
{
public:
    // None is owned; each must outlive the camera controllers.
    CCameraShakeEffects(CGamepadInput& pad, CRenderer& renderer, const CSceneRenderParams& scene)
        : m_pad(pad), m_renderer(renderer), m_scene(scene)
    {
    }
    void SetVibration(float strength) override
    {
        m_pad.SetVibration(0, strength, strength, 0.0f);
        if (strength > 0.0f)
        {
            ++m_shakenFrames;
            m_strongest = strength > m_strongest ? strength : m_strongest;
        }
    }
    void SetExplosionGlow(float threshold, float strength) override
    {
        const float* multipliers = m_scene.GetGlowMultipliers();
        m_renderer.SetExplosionGlowThreshold(multipliers[0] * threshold);
        const float each = multipliers[1] * 4.0f * strength;
        m_renderer.SetExplosionGlowStrengths(each, each, each, each);
    }

    // The shaken frames so far (the pad asked to vibrate) and the strongest
    // shake among them.
    uint32_t GetShakenFrames() const { return m_shakenFrames; }
    float GetStrongestShake() const { return m_strongest; }

private:
    CGamepadInput& m_pad;
    CRenderer& m_renderer;
    const CSceneRenderParams& m_scene;
    uint32_t m_shakenFrames = 0;
    float m_strongest = 0.0f;
};
