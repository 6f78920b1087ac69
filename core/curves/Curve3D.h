#pragma once

#include "core/AABB.h"
#include "core/Quaternion.h"
#include "core/curves/Curve.h"
#include "core/curves/ICurveLineDrawer.h"

class CCurvesManager;

// 3D path curve with orientation and nearest-point queries. The queries build
// the table with unit weights when the nodes changed. Leaves the 3D update
// queue of the manager it sits in when destroyed.
class CCurve3D : public CCurve<Vec3, CalculateVec<Vec3>>
{
public:
    explicit CCurve3D(int32_t sampleCount = -1) : CCurve(sampleCount) {}
    ~CCurve3D() override;

    // The orientation whose rows are (side, forward, third), forward being
    // the direction of the curve around t and side = forward x up.
    Quaternion GetTangentOrientation(float t, const Vec3& up);

    // The parameter in [0, 1] of p's projection onto the sample polyline: the
    // first segment onto which p projects at its start or inside decides, not
    // the nearest. A table of fewer than 2 samples (never built) gives 0.
    float ProjectPoint(const Vec3& p);

    // The parameter of the point at straight-line distance from the point at
    // t, further along the curve, written to point. -1 (point untouched) for
    // an empty curve; 1 with the position of a one-node curve.
    float FindPointAtDistance(float t, float distance, Vec3& point);

    // Bounds of the node positions; the inverted empty box without nodes.
    AABB GetNodeBounds() const;

    // Draws the sample polyline shifted by offset through drawer, in colour
    // (ARGB). Does not build: a curve never built draws nothing.
    void Draw(ICurveLineDrawer& drawer, const Vec3& offset, uint32_t colour) const;

private:
    void BuildIfChanged();

    friend class CCurvesManager;
    CCurvesManager* m_queuedIn = nullptr;
};
