#pragma once

#include "console/definitions/UserInterfaceVars.h"

// Whether modal windows hold the input (ui_enable_modal). Read at each use,
// so that the console can switch it while windows are open.
inline bool IsModalEnabled()
{
    return ui_enable_modal.GetInt() != 0;
}
