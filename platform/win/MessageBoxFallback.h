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
    // True when the environment variable CORV_NO_DIALOGS is set to anything
    // but "" or "0": the real back-end then answers like this too.
    static bool DialogsDisabled();
};

} // namespace win
