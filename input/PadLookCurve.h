#pragma once
// The pad's look curve: a keyed 2D curve read from its XML text, evaluated
// for y at x (the stick deflection). An empty curve answers 0. Main thread.

#include "core/curves/Curve2D.h"
#include "input/InputServices.h"

class CPadLookCurve : public ILookCurve
{
public:
    bool LoadFromText(const String& text) override;
    float Evaluate(float x) override;

private:
    CCurve2D m_curve;
};
