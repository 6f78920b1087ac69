#pragma once
// The settings that subsystems below the console read through providers of
// their own, answered from the console variables: the localisation table's
// (ui_font_always_upper, d_loc_force_condition) and the curves' default size
// (a_curve_default_size). Each read takes the variable's current value, so a
// change applies from the next use. The "demo" and "pad" localisation
// conditions are never set in this program: their files are read only when
// d_loc_force_condition names them. Any thread that may read the variables.

#include "core/curves/CurveDefaults.h"
#include "filesystem/localisation/ILocalizationSettings.h"

class CConsoleLocalizationSettings : public ILocalizationSettings
{
public:
    bool IsFontAlwaysUpper() const override;
    String GetLocForceCondition() const override;
    bool IsLocConditionDemo() const override { return false; }
    bool IsLocConditionPad() const override { return false; }
};

class CConsoleCurveDefaults : public ICurveDefaults
{
public:
    int32_t GetDefaultCurveSize() const override;
};
