#pragma once

#include "core/Vec4.h"
#include "core/curves/Curve2D.h"
#include "core/curves/Curve4D.h"
#include "core/curves/ICurve.h"

// A colour curve {time, red, green, blue} paired with an alpha curve
// {time, alpha}; both run with use_x_as_time on. It has no version or table
// of its own: its inner curves do.
class CCurveColor : public ICurve
{
public:
    using ColorHandle = Ptr<CCurve4D, PtrGuardianMultiThreadsUnsafe>;
    using AlphaHandle = Ptr<CCurve2D, PtrGuardianMultiThreadsUnsafe>;

    // Creates the alpha curve and then the colour curve, each with
    // sampleCount samples (-1: the default size).
    explicit CCurveColor(int32_t sampleCount = -1);
    ~CCurveColor() override;

    const char* GetClassName() const override { return "CCurveColor"; }
    // Clears the colour curve, then the alpha curve.
    void ClearNodes() override;
    // True when both inner curves are empty.
    bool IsEmpty() const override;

    // {red, green, blue, alpha} at t, rebuilding the inner tables when due.
    Vec4 GetColor(float t);

    const ColorHandle& GetColorCurve() const { return m_color; }
    const AlphaHandle& GetAlphaCurve() const { return m_alpha; }
    // Hold the given curve in place of the current one (the same curve is
    // kept) and turn its use_x_as_time on: one version step when it was off.
    void SetIntensityCurve(AlphaHandle curve)
    {
        if (curve.Get() != m_alpha.Get())
            m_alpha = curve;
        if (m_alpha)
            m_alpha->SetUseXAsTime(true);
    }
    void SetColorCurve(ColorHandle curve)
    {
        if (curve.Get() != m_color.Get())
            m_color = curve;
        if (m_color)
            m_color->SetUseXAsTime(true);
    }

private:
    ColorHandle m_color;
    AlphaHandle m_alpha;
};
