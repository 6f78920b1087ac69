#pragma once

#include "core/curves/Curve.h"

class CCurvesManager;

// 2D curve with a value range: Evaluate maps the table's y from [0, 1] into
// [value_y_min, value_y_max]; EvaluateSampled returns the stored y. Leaves
// the 2D update queue of the manager it sits in when destroyed.
class CCurve2D : public CCurve<Vec2, CalculateVec<Vec2>>
{
public:
    explicit CCurve2D(int32_t sampleCount = -1) : CCurve(sampleCount) {}
    ~CCurve2D() override;

    Vec2 Evaluate(float t, const Vec2& scale) override;

    float GetValueYMin() const { return m_valueYMin; }
    float GetValueYMax() const { return m_valueYMax; }
    void SetValueRange(float minimum, float maximum)
    {
        m_valueYMin = minimum;
        m_valueYMax = maximum;
    }

private:
    friend class CCurvesManager;
    float m_valueYMin = 0.0f;
    float m_valueYMax = 1.0f;
    CCurvesManager* m_queuedIn = nullptr;
};
