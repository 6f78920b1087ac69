#pragma once

// The dialogs a page opened that answer the page (questions, messages and
// value dialogs with the page as observer). A page closes them in its
// pre-destroy hook, so no answer ever reaches a page that is gone: each
// still open is forgotten by its observer and closed at once. Main thread
// only.

#include "core/DynArray.h"
#include "core/Ptr.h"

class CUIWindow;

class CPageDialogs
{
public:
    // Remembers the dialog (null does nothing); dialogs already closed are
    // forgotten meanwhile.
    void Track(const Ptr<CUIWindow>& dialog);
    // Every remembered dialog still open: observer cleared, window closed.
    void CloseAll();
    // The remembered dialogs still open.
    uint32_t CountOpen() const;

private:
    TDynArray<Ptr<CUIWindow>> m_dialogs;
};
