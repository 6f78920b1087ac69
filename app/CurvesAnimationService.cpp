/*
 * Passes the application's request to clear all curves to the borrowed manager.
 */
#include "app/CurvesAnimationService.h"

#include "core/curves/CurvesManager.h"

void CCurvesAnimationService::ClearCurves()
{
    m_curves.ClearAllCurves();
}
