#pragma once

#include "core/curves/Curve.h"

class CCurvesManager;

// 4D curve (colours: {time, red, green, blue} with use_x_as_time). Leaves the
// 4D update queue of the manager it sits in when destroyed.
class CCurve4D : public CCurve<Vec4, CalculateVec<Vec4>>
{
public:
    explicit CCurve4D(int32_t sampleCount = -1) : CCurve(sampleCount) {}
    ~CCurve4D() override;

private:
    friend class CCurvesManager;
    CCurvesManager* m_queuedIn = nullptr;
};
