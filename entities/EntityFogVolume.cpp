/*
 * Computes a fog box's world bounds and how much of the view from the active camera to a point
 * gets through it.
 */
#include "entities/EntityFogVolume.h"

#include "core/AABBTransform.h"
#include "world/EntityCamera.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kLn2 = 0.69315f;
} // namespace

AABB CEntityFogVolume::GetBoundingBox()
{
    const AABB local(-m_halfExtents, m_halfExtents);
    if (GetTransformNode() == NO_NODE)
        return local;
    return TransformAABB(local, Transforms().GetWorldMatrix(GetTransformNode()));
}

bool CEntityFogVolume::GetFogTowardPoint(Vec4& out, const Vec3& point)
{
    const CEntityCamera* camera = GetWorld().GetCamera();
    if (camera == nullptr)
        return false;
    float entry = 0.0f;
    float exit = 0.0f;
    if (!GetBoundingBox().IntersectSegmentDistances(camera->GetCameraPosition(), point, entry, exit))
        return false;
    // Density 0.2 over a thickness of 5 gives exp(-0.69315), about 0.5; alpha is therefore what
    // the fog lets through, and 1 means no fog.
    const float a = std::exp(-kLn2 * m_density * (exit - entry));
    out = Vec4(m_colour.x, m_colour.y, m_colour.z, std::clamp(a, 0.0f, 1.0f));
    return true;
}
