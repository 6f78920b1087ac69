// The camera's life, field of view, sky anchor, skeleton list and fade.
#include "world/EntityCamera.h"

#include "app/SystemServices.h"
#include "console/IConsoleMenus.h"
#include "console/definitions/RendererVars.h"
#include "world/AngleUnits.h"
#include "world/AnimatedSkeleton.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
// The variables behind the field of view never clamp (any value is kept),
// so the angles the camera keeps are guarded: the nearest angle in
// (0, 180) degrees, the default 65 for one that is not a number. A zero
// angle would cull the whole scene and make the dissolve distances
// infinite.
float UsableAngle(float radians)
{
    // The limits stay one degree inside the open range, because tan(angle / 2) in the projection
    // is 0 at 0 degrees and unbounded at 180.
    constexpr float kLeast = 1.0f * kDegreesToRadians;
    constexpr float kMost = 179.0f * kDegreesToRadians;
    // Tested before the clamp, since every comparison with a NaN is false and std::clamp would
    // hand it back unchanged.
    if (std::isnan(radians))
        return 65.0f * kDegreesToRadians;
    return std::clamp(radians, kLeast, kMost);
}
} // namespace

CEntityCamera::CEntityCamera(CWorld& world) : CEntity(world, TYPE_CAMERA)
{
    // The order matters: the dissolve factors are computed from m_fov[0], which UpdateFov sets.
    UpdateFov();
    UpdateDissolveFactors();
}

CEntityCamera::~CEntityCamera() = default;

void CEntityCamera::AttachToWorld(CWorld& world)
{
    CEntity::AttachToWorld(world);
    m_skyAnchor = Transforms().CreateNode(nullptr);
}

void CEntityCamera::DetachFromWorld(CWorld& world)
{
    // The anchor goes while the camera is still attached. Resetting it to NO_NODE makes UpdateView
    // and ParentSkyboxToCamera skip it until the next attach.
    Transforms().ReleaseNode(m_skyAnchor);
    m_skyAnchor = NO_NODE;
    CEntity::DetachFromWorld(world);
}

void CEntityCamera::UpdateFov()
{
    // While the animated angle is on, the world view keeps what ApplyCutscene last wrote, and only
    // the weapon view is recomputed from its variable.
    if (!m_animatedFov)
    {
        m_fovUnscaled[0] = float(r_fov.GetInt()) * kDegreesToRadians;
        m_fov[0] = m_fovUnscaled[0] * m_fovMultiplier[0];
    }
    // Unlike the world view, the weapon's multiplier goes into the unscaled angle as well.
    m_fov[1] = m_fovUnscaled[1] = float(r_weapon_fov.GetInt()) * kDegreesToRadians * m_fovMultiplier[1];
    // Moves the weapon angle toward the multiplied world angle: weapon 50, world 70 and blend 0.5
    // give 60.
    if (m_fovBlend != 0.0f)
        m_fov[1] = m_fovUnscaled[1] = m_fov[1] + (m_fov[0] - m_fov[1]) * m_fovBlend;
    // Clamping comes last, so it also covers what the multipliers and the blend produce.
    for (int view = 0; view < VIEW_COUNT; ++view)
    {
        m_fov[view] = UsableAngle(m_fov[view]);
        m_fovUnscaled[view] = UsableAngle(m_fovUnscaled[view]);
    }
}

void CEntityCamera::SetFOVmult(float world, float weapon)
{
    m_fovMultiplier[0] = world;
    m_fovMultiplier[1] = weapon;
    UpdateFov();
}

void CEntityCamera::EnableAnimatedFOV(bool animated)
{
    // Switching off returns the world view to r_fov at once; switching on keeps the current angle
    // until ApplyCutscene supplies one.
    m_animatedFov = animated;
    UpdateFov();
}

void CEntityCamera::SetForceDisableWeaponInFront(bool disable)
{
    // Without this return, repeating the same value would overwrite the m_weaponInFront that
    // BlendWeaponFov chose from its blend.
    if (disable == m_forceDisableWeaponInFront)
        return;
    m_forceDisableWeaponInFront = disable;
    m_weaponInFront = !disable;
}

void CEntityCamera::BlendWeaponFov(float blend)
{
    m_fovBlend = blend >= 0.99f ? 1.0f : blend;
    m_weaponInFront = m_forceDisableWeaponInFront ? false : m_fovBlend < 0.9f;
    UpdateFov();
}

void CEntityCamera::ApplyCutscene(float fadeValue, float angleDegrees)
{
    const float fade = fadeValue * 0.01f;
    // Stored before the early return, so a cutscene can fade even when it does not drive the
    // angle. A value of 50 gives 0.5 and 99.5 gives 1.
    m_fade[0] = fade > 0.99f ? 1.0f : fade;
    if (!m_animatedFov)
        return;
    m_fovUnscaled[0] = (angleDegrees > 0.0f ? angleDegrees : float(r_fov.GetInt())) * kDegreesToRadians;
    m_fov[0] = m_fovUnscaled[0] * m_fovMultiplier[0];
    // Leaves the world angle just written in place but clamps it, and blends the weapon view
    // toward it again.
    UpdateFov();
}

bool CEntityCamera::IsMenuView() const
{
    IConsoleMenus& menus = *GetWorld().GetServices().menus;
    return menus.GetMenuDrawLevel() != 0 || menus.IsInMainMenu();
}

float CEntityCamera::GetFov(int view, bool unscaled) const
{
    // In a menu both views get the same angle and the unscaled flag has no effect.
    if (IsMenuView())
        return UsableAngle(float(r_menu_fov.GetInt()) * kDegreesToRadians);
    return unscaled ? m_fovUnscaled[view] : m_fov[view];
}

void CEntityCamera::ParentSkyboxToCamera(CEntity& entity, bool flat)
{
    // The flag belongs to the anchor, not the entity: the latest call decides the height for
    // everything parented to it.
    m_skyAnchorFlat = flat;
    if (entity.GetTransformNode() != NO_NODE && m_skyAnchor != NO_NODE)
        Transforms().SetParent(entity.GetTransformNode(), m_skyAnchor);
}

void CEntityCamera::UnparentSkyboxFromCamera(CEntity& entity)
{
    if (entity.GetTransformNode() != NO_NODE)
        Transforms().SetParent(entity.GetTransformNode(), NO_NODE);
}

void CEntityCamera::AddFovCorrectedSkeleton(IAnimatedSkeleton* skeleton)
{
    if (std::find(m_fovSkeletons.begin(), m_fovSkeletons.end(), skeleton) == m_fovSkeletons.end())
        m_fovSkeletons.PushBack(skeleton);
}

void CEntityCamera::RemoveFovCorrectedSkeleton(IAnimatedSkeleton* skeleton)
{
    auto found = std::find(m_fovSkeletons.begin(), m_fovSkeletons.end(), skeleton);
    if (found != m_fovSkeletons.end())
        m_fovSkeletons.RemoveAt(uint32_t(found - m_fovSkeletons.begin()));
}

void CEntityCamera::SetFade(int32_t channel, float amount)
{
    if (channel >= 0 && channel < FADE_CHANNELS)
        m_fade[channel] = amount;
}

float CEntityCamera::GetFade(int32_t channel) const
{
    return channel >= 0 && channel < FADE_CHANNELS ? m_fade[channel] : 0.0f;
}

void CEntityCamera::DrawFade()
{
    const SWorldServices& services = GetWorld().GetServices();
    // The strongest channel wins; the amounts are not added up.
    const float amount = *std::max_element(m_fade, m_fade + FADE_CHANNELS);
    if (amount > 0.0f)
    {
        if (services.menus->GetCutsceneState() == 0)
        {
            const float alpha = std::min(amount, 1.0f) * 256.0f;
            // 0.5 gives 128. A full fade gives 256, which would shift out of the top byte and
            // leave alpha 0, so values from 254.5 up become 255.
            const uint32_t a = alpha >= 254.5f ? 255u : uint32_t(alpha);
            float width, height;
            GetScreenSize(width, height);
            services.drawing->FillRect2D(a << 24, Vec2(0.0f, 0.0f), Vec2(width, height), FADE_RENDER_LIST);
        }
        // Cleared even when a cutscene kept the overlay from being drawn, so a lasting fade has to
        // be set again each frame.
        std::fill(m_fade, m_fade + FADE_CHANNELS, 0.0f);
    }
    if (m_clearSurroundRequest)
    {
        services.frame->SetClearSurroundMonitors();
        m_clearSurroundRequest = false;
    }
}
