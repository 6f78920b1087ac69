#pragma once
// The animation service of the application object over the curves manager:
// shutdown clears every curve. Blend trees do not exist here.

#include "app/SystemServices.h"

class CCurvesManager;

class CCurvesAnimationService : public IAnimationService
{
public:
    // curves: not owned, must outlive the service.
    explicit CCurvesAnimationService(CCurvesManager& curves) : m_curves(curves) {}

    void ClearCurves() override;

private:
    CCurvesManager& m_curves;
};
