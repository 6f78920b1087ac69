#pragma once

// What the choosers reach outside the UI: the checkout question the front
// end asks before a file is opened, and the atlas image names offered for
// an atlas-bound file chooser. Main thread.

#include <functional>

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"

class CUIDialogObserver;
class CUIItem;
class IUIAtlas;

// The question dialog with two buttons and an extra item placed in it; the
// observer hears OnDialogAnswer. Null: no question can be asked (nothing
// opens and no answer comes).
using FShowQuestion = std::function<void(const Ptr<CUIItem>& owner, const UniString& caption, const UniString& text,
                                         const UniString& firstButton, const UniString& secondButton,
                                         CUIDialogObserver* observer, const Ptr<CUIItem>& extraItem)>;
void SetQuestionDialog(FShowQuestion show);
const FShowQuestion& GetQuestionDialog();

// One (name, name) pair per image of the atlas, in the atlas's order; the
// chooser sorts it with TPair::LessNoCase.
void CollectAtlasImageNames(const IUIAtlas& atlas, TDynArray<TPair<String, String>>& list);
