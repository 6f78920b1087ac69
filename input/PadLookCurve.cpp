/*
 * Leaves parsing to CCurveXML and evaluation to the curve, keeping only y.
 */
#include "input/PadLookCurve.h"

#include "filesystem/CurveXML.h"

bool CPadLookCurve::LoadFromText(const String& text)
{
    return CCurveXML().LoadFromXMLText(m_curve, text);
}

float CPadLookCurve::Evaluate(float x)
{
    return m_curve.Evaluate(x, Vec2(1.0f, 1.0f)).y;
}
