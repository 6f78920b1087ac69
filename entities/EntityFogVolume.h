#pragma once
// CEntityFogVolume: an oriented box of coloured fog that scripts place.
// The world lists attached fog volumes (type flags exactly
// TYPE_FOG_VOLUME) and keeps those seen each frame for the renderer; the
// particle renderer fogs what lies behind one (GetFogTowardPoint).
//
// Threads: main thread; GetFogTowardPoint from drawing jobs (reads only).

#include "core/Vec3.h"
#include "core/Vec4.h"
#include "world/EntityRenderable.h"

class CEntityFogVolume : public CEntityRenderable
{
public:
    explicit CEntityFogVolume(CWorld& world) : CEntityRenderable(world, TYPE_FOG_VOLUME) {}

    void SetScale(const Vec3& halfExtents) { m_halfExtents = halfExtents; }
    void SetColor(const Vec3& colour) { m_colour = colour; }
    void SetDensity(float density) { m_density = density; }
    void SetMaxVal(float value) { m_maxValue = value; }
    void SetHeightFogStart(float start) { m_heightFogStart = start; }
    void SetHeightFogEnable(bool enable) { m_heightFogEnable = enable ? 1 : 0; }

    const Vec3& GetHalfExtents() const { return m_halfExtents; }
    const Vec3& GetColor() const { return m_colour; }
    float GetDensity() const { return m_density; }
    float GetMaxVal() const { return m_maxValue; }
    float GetHeightFogStart() const { return m_heightFogStart; }
    bool IsHeightFogEnabled() const { return m_heightFogEnable != 0; }

    // The fog between the active camera and point: (r, g, b, a) with a =
    // 2^-(density x thickness), the thickness measured through the whole
    // box along the ray (not cut at the point). False when the segment
    // misses the box or there is no active camera.
    bool GetFogTowardPoint(Vec4& out, const Vec3& point);

    // The box (-half extents, +half extents) under the node's world matrix.
    AABB GetBoundingBox() override;

private:
    Vec3 m_halfExtents{1.0f, 1.0f, 1.0f};
    Vec3 m_colour{1.0f, 1.0f, 1.0f};
    float m_density = 0.2f;
    float m_maxValue = 0.8f;
    float m_heightFogStart = 2.0f;
    uint8_t m_heightFogEnable = 0;
};
