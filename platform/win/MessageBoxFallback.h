#pragma once

// The answer of a message box that nobody sees: the text goes to standard
// error and the box answers at once with the choice that changes nothing,
// so a headless run or a test never blocks on a dialog.

#include "platform/win/WinTypes.h"

namespace win
{

class MessageBoxFallback
{
public:
    // IDOK for boxes that have an OK button, IDNO for yes/no questions,
    // IDCANCEL for retry/cancel, IDIGNORE for abort/retry/ignore and
    // IDCONTINUE for cancel/try again/continue.
    static int Answer(UINT type);
    // Writes "caption: text" (null texts as empty) and the answer to standard
    // error; returns Answer(type). Any thread.
    static int Report(const char* text, const char* caption, UINT type);
    // While disabled (the program's CORV_NO_DIALOGS switch), the real
    // back-end answers like this too. Off until the program sets it; any
    // thread.
    static void SetDialogsDisabled(bool disabled);
    static bool DialogsDisabled();
};

} // namespace win
