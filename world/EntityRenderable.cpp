// The renderable base: its scene object, its view distance and the
// distance fade.
#include "world/EntityRenderable.h"

#include "world/EntityCamera.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
// A 16-bit handle with this value means there is no scene object; registration turns it into
// NO_SCENE_HANDLE, and removal and transform updates test for it before calling the scene.
constexpr uint16_t kNoHandle = 0xFFFF;
// Fully visible up to this share of the view distance.
constexpr float kFadeStart = 0.8f;

float LargestExtent(const AABB& box)
{
    const Vec3 size = box.max - box.min;
    return std::max(size.x, std::max(size.y, size.z));
}
} // namespace

float CEntityRenderable::EffectiveViewDistance(float distance, const AABB& box)
{
    // A distance of 0 passes through unchanged here, whereas ComputeDistanceFade replaces it with
    // the box extent.
    if (distance >= 0.0f || distance == NEVER_CULLED)
        return distance;
    return LargestExtent(box);
}

float CEntityRenderable::ComputeDistanceFade(float distance, const AABB& box, uint32_t pass) const
{
    if (GetRenderLayer() != 0 || distance == NEVER_CULLED)
        return 1.0f;
    const CEntityCamera* camera = GetWorld().GetCamera();
    if (camera == nullptr)
        return 1.0f;
    float d = distance > 0.0f ? distance : LargestExtent(box);
    // Pass numbers above 3 share the multiplier of pass 3.
    d *= camera->GetDissolveFactor(int(std::min(pass, 3u)));
    // A degenerate box with no positive distance would divide 0 by 0.
    if (!(d > 0.0f))
        return 1.0f;
    const Vec3 centre = (box.min + box.max) * 0.5f;
    const Vec3 half = (box.max - box.min) * 0.5f;
    const Vec3 eye = camera->GetCameraPosition();
    float squared = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // How far the camera lies outside the box on this axis, 0 when within its span. The root
        // of the summed squares is the distance to the nearest point of the box, so a camera
        // inside it gets distance 0 and full visibility.
        const float excess = std::max(std::fabs(eye[axis] - centre[axis]) - half[axis], 0.0f);
        squared += excess * excess;
    }
    const float dist = std::sqrt(squared);
    // With d = 100 the fade starts at 80: a distance of 90 gives 1 - 10/20 = 0.5, while 70 gives
    // 1.5 and 110 gives -0.5, which the clamp turns into 1 and 0.
    const float fade = 1.0f - (dist - kFadeStart * d) / (d - kFadeStart * d);
    return std::clamp(fade, 0.0f, 1.0f);
}

float CEntityRenderable::GetDistanceFade(const SRenderItemRecord*, const AABB& bounds, uint32_t view)
{
    return ComputeDistanceFade(m_viewDistance, bounds, view);
}

void CEntityRenderable::RegisterSceneObject()
{
    const AABB box = GetBoundingBox();
    const uint16_t handle = GetWorld().GetVisibilityScene().AddObject(
        this, 0, box, EffectiveViewDistance(m_viewDistance, box), int32_t(GetRenderLayer()));
    SetSceneHandle(handle == kNoHandle ? NO_SCENE_HANDLE : handle);
}

void CEntityRenderable::RemoveSceneObject()
{
    const uint16_t handle = uint16_t(GetSceneHandle() & 0xFFFF);
    if (handle != kNoHandle)
        GetWorld().GetVisibilityScene().RemoveObject(handle, int32_t(GetRenderLayer()));
    SetSceneHandle(NO_SCENE_HANDLE);
}

void CEntityRenderable::AttachToWorld(CWorld& world)
{
    CEntity::AttachToWorld(world);
    if (m_shown == 1)
        RegisterSceneObject();
}

void CEntityRenderable::DetachFromWorld(CWorld& world)
{
    // Removal comes before the base detach, mirroring the attach order. The shown value is kept,
    // so a later attach registers the object again.
    if (m_shown == 1)
        RemoveSceneObject();
    CEntity::DetachFromWorld(world);
}

void CEntityRenderable::TransformTick(uint32_t, uint32_t)
{
    const uint16_t handle = uint16_t(GetSceneHandle() & 0xFFFF);
    if (m_shown != 1 || handle == kNoHandle)
        return;
    const AABB box = GetBoundingBox();
    GetWorld().GetVisibilityScene().UpdateObject(handle, box, EffectiveViewDistance(m_viewDistance, box),
                                                 int32_t(GetRenderLayer()));
}

void CEntityRenderable::SetVisible(bool visible)
{
    const uint8_t value = visible ? 1 : 0;
    // While detached, the value is just remembered, and AttachToWorld acts on it. An unchanged
    // value must not register a second scene object.
    if (value == m_shown || !IsAttached())
    {
        m_shown = value;
        return;
    }
    m_shown = value;
    if (value == 1)
        RegisterSceneObject();
    else
        RemoveSceneObject();
}
