#pragma once
// CEntityCable: samples a 3D curve into points a segment length apart
// (positions, unit directions and smoothed directions) and keeps its world
// box around them, refreshed by its post-tick job every frame while
// attached. Nothing draws cables yet.
//
// Threads: main thread; PostTickJob on a job thread (touches only the cable
// and its node's dirty bit, set atomically).

#include "core/AABB.h"
#include "core/Vec3.h"
#include "core/curves/CurvesManager.h"
#include "world/EntityRenderable.h"

#include <vector>

class CEntityCable : public CEntityRenderable
{
public:
    struct CableSample
    {
        Vec3 position;
        Vec3 direction;
        Vec3 smoothed;
    };
    using Curve = CCurvesManager::Curve3DHandle;

    explicit CEntityCable(CWorld& world) : CEntityRenderable(world, TYPE_CABLE) {}

    // The curve of that id when it is a 3D curve of the manager; -1, an
    // unknown id or another kind clears it.
    void SetCurve(int32_t id, const CCurvesManager& curves);
    void SetCurve(Curve curve) { m_curve = std::move(curve); }
    bool HasCurve() const { return m_curve != nullptr; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    void SetSegmentLength(float length) { m_segmentLength = length; }

    // Samples the curve again; answers the sample count minus one. Without
    // a curve: one sample at the local origin, 0.
    int32_t Create();
    const std::vector<CableSample>& GetSamples() const { return m_samples; }

    uint32_t GetPostTickFlags() override { return IsAttached() ? uint32_t(TICK_JOB) : 0u; }
    // The box of the samples under the world orientation and position (the
    // empty box without samples); the node is marked dirty so the scene
    // object follows.
    void PostTickJob() override;
    AABB GetBoundingBox() override { return m_bounds; }

private:
    float CurveLength();

    AABB m_bounds{Vec3(-0.5f, -0.5f, -0.5f), Vec3(0.5f, 0.5f, 0.5f)};
    Curve m_curve;
    uint8_t m_active = 0;
    std::vector<CableSample> m_samples;
    float m_segmentLength = 0.25f;
};
