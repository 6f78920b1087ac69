#pragma once

// The caption row of the options and key-binding pages: the caption between
// the two end pictures of the menu frame ("ui_caption_left",
// "ui_caption_right"), drawn from the UI atlas in the menu skin's primary
// colour. Main thread only.

#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"

class CGameMenuManager;
class CUIContainerOrder;

// A horizontal row without spacing: left picture, caption label, right
// picture. fontName only sizes the pictures (one line of that font high),
// so an empty caption still gets full-height ends.
Ptr<CUIContainerOrder> CreateCaptionRow(CGameMenuManager& manager, const UniString& caption, const String& fontName);
