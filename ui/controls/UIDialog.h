#pragma once

// The dialogs' common parts: the observer every dialog reports its result
// to, and the mix-in that gives a dialog its id and counts it among the open
// dialogs of the current forms manager (the menu manager does not switch
// pages while any is open).
//
// A dialog counts itself in when it is built and out exactly once: at the
// first of its answer, its cancellation, its clear hook or its destructor
// (SetClosed guards the single decrement). Main thread only.

#include "core/Ptr.h"
#include "core/String.h"
#include "ui/UIHelpers.h"

#include <cstdint>

class CUIControl;

// Every operation does nothing by default; each gets the dialog's id (-1
// unless the opener set one) first. The slot order is fixed: the file
// dialog, the question and value dialogs, the choose-sound dialog and the
// colour dialog all report through this one interface.
class CUIDialogObserver
{
public:
    virtual ~CUIDialogObserver() = default;
    virtual void OnFileChosen(int32_t dialogId, const String& path) {}
    virtual void OnDirectoryChosen(int32_t dialogId, const String& path) {}
    // Cancelled, after the value dialog restored its starting value.
    virtual void OnDialogCancelled(int32_t dialogId) {}
    // button: the index 0 to 2 of the question or container dialog's
    // button that answered.
    virtual void OnDialogAnswer(int32_t dialogId, int32_t button) {}
    // A dialog that answers with a name (the choose-sound dialog).
    virtual void OnDialogText(int32_t dialogId, const String& text) {}
    // The colour dialog: a packed colour and the intensity it stands for.
    virtual void OnColorAccepted(int32_t dialogId, const SPackedColor& colour) {}
    virtual void OnColorChanged(int32_t dialogId, const SPackedColor& colour) {}
    // The value dialog's OK; the observer may set the dialog's keep-open
    // flag here.
    virtual void OnDialogValueAccepted(int32_t dialogId, const Ptr<CUIControl>& control) {}
    // Every edit of the value dialog's control, and the restore of a Cancel.
    virtual void OnDialogValueChanged(int32_t dialogId, const Ptr<CUIControl>& control) {}
};

class CUIDialog
{
public:
    // Counts the dialog in.
    CUIDialog();
    // Counts it out unless it was closed.
    virtual ~CUIDialog();
    CUIDialog(const CUIDialog&) = delete;
    CUIDialog& operator=(const CUIDialog&) = delete;

    // The opener's number for the dialog (the menu manager stores its
    // question number here); -1 until set.
    int32_t dialogId = -1;
    bool IsDialogClosed() const { return m_closed; }
    // Sets the closed flag and counts the dialog out; nothing the second
    // time.
    void SetClosed();

private:
    bool m_closed = false;
};
