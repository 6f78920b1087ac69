/*
 * Supplies the queue removal of 2D and 4D curves, the range mapping of 2D values and a colour
 * lookup that joins two curves evaluated at the same t.
 */
#include "core/curves/Curve2D.h"
#include "core/curves/Curve4D.h"
#include "core/curves/CurveColor.h"
#include "core/curves/CurvesManager.h"

CCurve2D::~CCurve2D()
{
    if (m_queuedIn)
        m_queuedIn->UnqueueCurve2D(this);
}

Vec2 CCurve2D::Evaluate(float t, const Vec2& scale)
{
    Vec2 value = CCurve::Evaluate(t, scale);
    // With a range of 2 to 6, a y of 0.25 becomes 3; y is not clamped, and x passes through.
    value.y = m_valueYMin + value.y * (m_valueYMax - m_valueYMin);
    return value;
}

CCurve4D::~CCurve4D()
{
    if (m_queuedIn)
        m_queuedIn->UnqueueCurve4D(this);
}

CCurveColor::CCurveColor(int32_t sampleCount)
{
    m_alpha = AlphaHandle(new CCurve2D(sampleCount));
    m_alpha->SetUseXAsTime(true);
    m_color = ColorHandle(new CCurve4D(sampleCount));
    m_color->SetUseXAsTime(true);
}

CCurveColor::~CCurveColor()
{
    m_alpha = nullptr;
    m_color = nullptr;
}

void CCurveColor::ClearNodes()
{
    m_color->ClearNodes();
    m_alpha->ClearNodes();
}

bool CCurveColor::IsEmpty() const
{
    return m_color->IsEmpty() && m_alpha->IsEmpty();
}

Vec4 CCurveColor::GetColor(float t)
{
    const Vec4 c = m_color->Evaluate(t, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    const Vec2 a = m_alpha->Evaluate(t, Vec2(1.0f, 1.0f));
    // The x of both results is time and is dropped.
    return Vec4(c.y, c.z, c.w, a.y);
}
