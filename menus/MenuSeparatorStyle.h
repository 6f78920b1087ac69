#pragma once

// The skin style of the separator pictures the menu pages put between
// rows; a page puts them in only when its skin has the style.

#include "core/String.h"
#include "ui/UINames.h"

inline const String& MenuSeparatorStyle()
{
    static const String name(SkinStyleNames.Of(ESkinStyleName::WindowSeparator));
    return name;
}
