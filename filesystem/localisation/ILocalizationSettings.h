#pragma once

// The settings the translation table reads, provided by the console (the
// variables "ui_font_always_upper" and "d_loc_force_condition") and the
// application shell (the "demo" and "pad" conditions). Without a provider the
// table behaves as with the variables' defaults: no capitals, no forced
// condition, neither condition true.

#include "core/String.h"

class ILocalizationSettings
{
public:
    virtual ~ILocalizationSettings() = default;
    // "ui_font_always_upper" is not 0: translated texts are shown in capitals.
    virtual bool IsFontAlwaysUpper() const = 0;
    // The text of "d_loc_force_condition" (empty: none forced).
    virtual String GetLocForceCondition() const = 0;
    virtual bool IsLocConditionDemo() const = 0;
    virtual bool IsLocConditionPad() const = 0;
};
