/*
 * Answers each settings query from its console variable at the time of the call; for the
 * upper-case switch, any non-zero value counts as on.
 */
#include "program/ConsoleSettings.h"

#include "console/definitions/AnimationVars.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/UserInterfaceVars.h"

bool CConsoleLocalizationSettings::IsFontAlwaysUpper() const
{
    return ui_font_always_upper.GetInt() != 0;
}

String CConsoleLocalizationSettings::GetLocForceCondition() const
{
    return d_loc_force_condition.GetString();
}

int32_t CConsoleCurveDefaults::GetDefaultCurveSize() const
{
    return a_curve_default_size.GetInt();
}
