/*
 * Turns a curve into roughly evenly spaced samples and keeps a world box around them. SetCurve
 * chooses the curve, Create walks it and fills the sample list in local space, and PostTickJob
 * turns that list into the world box. After a change of curve the old samples stay until Create
 * runs again.
 */
#include "entities/EntityCable.h"

#include "core/curves/Curve3D.h"
#include "world/TransformManager.h"

#include <cmath>

namespace
{
// Points the length is measured over.
constexpr int kLengthSteps = 256;

Vec3 Unit(const Vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v * (1.0f / length) : Vec3(0.0f, 0.0f, 0.0f);
}

float Distance(const Vec3& a, const Vec3& b)
{
    const Vec3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
} // namespace

void CEntityCable::SetCurve(int32_t id, const CCurvesManager& curves)
{
    m_curve = id != -1 ? curves.GetCurve3D(id) : Curve();
}

float CEntityCable::CurveLength()
{
    // Sums 256 straight chords, which cut across bends, so a bent curve measures slightly short. A
    // curve must be set.
    const Vec3 unit(1.0f, 1.0f, 1.0f);
    Vec3 previous = m_curve->Evaluate(0.0f, unit);
    float length = 0.0f;
    for (int i = 1; i <= kLengthSteps; ++i)
    {
        const Vec3 point = m_curve->Evaluate(float(i) / float(kLengthSteps), unit);
        length += Distance(previous, point);
        previous = point;
    }
    return length;
}

int32_t CEntityCable::Create()
{
    m_samples.clear();
    if (m_curve == nullptr)
    {
        // Without a curve there is nothing to sample: the local origin.
        m_samples.push_back({Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0)});
        return 0;
    }
    const Vec3 unit(1.0f, 1.0f, 1.0f);
    const float length = CurveLength();
    const Vec3 first = m_curve->Evaluate(0.0f, unit);
    m_samples.push_back({first, first, Vec3(0, 0, 0)});
    // About ten steps per segment: length 10 and segment 0.25 give 1 / 400 = 0.0025. A zero length
    // or segment gives 2, which skips the walk.
    const float step = length > 0.0f && m_segmentLength > 0.0f ? 1.0f / (length * 10.0f / m_segmentLength) : 2.0f;
    if (step <= 1.0f)
    {
        Vec3 previous = first;
        float accumulated = 0.0f;
        for (float t = step;; t += step)
        {
            const Vec3 point = m_curve->Evaluate(t, unit);
            accumulated += Distance(previous, point);
            // A sample falls on the first step at or past the segment length and the excess is
            // dropped, so gaps can run slightly over. A shorter remainder at the end gets no
            // sample.
            if (accumulated >= m_segmentLength)
            {
                m_samples.push_back({point, Unit(point - previous), Vec3(0, 0, 0)});
                accumulated = 0.0f;
            }
            previous = point;
            if (t + step > 1.0f)
                break;
        }
    }
    // With one sample there is no second direction to copy.
    if (m_samples.size() >= 2)
        m_samples[0].direction = m_samples[1].direction;
    // Needs the first direction copied above. Directions (1, 0, 0), (1, 0, 0), (0, 1, 0) blend to
    // (0.75, 0.25, 0); the two end samples keep zero.
    for (size_t k = 1; k + 1 < m_samples.size(); ++k)
        m_samples[k].smoothed = m_samples[k - 1].direction * 0.25f + m_samples[k].direction * 0.5f +
                                m_samples[k + 1].direction * 0.25f;
    return int32_t(m_samples.size()) - 1;
}

void CEntityCable::PostTickJob()
{
    if (GetTransformNode() == NO_NODE)
        return;
    CTransformManager& transforms = Transforms();
    Vec3 position;
    Quaternion rotation;
    transforms.GetWorldPositionRotation(GetTransformNode(), position, rotation);
    AABB box = AABB::Empty();
    for (const CableSample& sample : m_samples)
        box.AddPoint(rotation.Rotate(sample.position) + position);
    m_bounds = box;
    transforms.MarkDirty(GetTransformNode());
}
