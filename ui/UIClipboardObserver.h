#pragma once

// The UI's clipboard slot's two sides (the slot itself is the forms
// manager's, UIFormsManager_clipboard.cpp): the data editing controls copy
// and paste, and the observers told whenever it changes. Main thread.

#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/String.h"

class CUIFormsManager;

// What the slot holds. Editing controls derive their payloads from it; the
// forms manager only holds it, runs its clear hook when it is replaced or
// the UI is cleared, and hands it to the observers.
class CUIClipboardData : public CRefCountedObject
{
public:
    const char* GetClassName() const override { return "CUIClipboardData"; }
    // The payload's kind, which a paste compares before it reads the data.
    virtual String GetTypeName() const = 0;
};

// An observer of the slot. Constructing one posts "eventAddClipboardObserver"
// with the observer on the current forms manager's bus; at that event's
// dispatch it joins the observers (once) and is told the data at once.
// Destroying it takes it out and drops a registration still queued, so an
// observer gone before the dispatch is never added. Without a current
// manager or bus nothing is registered.
class CUIClipboardObserver
{
public:
    CUIClipboardObserver();
    virtual ~CUIClipboardObserver();
    CUIClipboardObserver(const CUIClipboardObserver&) = delete;
    CUIClipboardObserver& operator=(const CUIClipboardObserver&) = delete;

    // The slot's new data (may be empty). Ignored here.
    virtual void OnClipboardChanged(const Ptr<CUIClipboardData>& data) {}

protected:
    // Leaves the observers now (a registration still queued is dropped);
    // later calls and the destructor do nothing more. Composites call it
    // from their clear hook.
    void UnregisterClipboardObserver();

private:
    // The manager the registration went to; the destructor leaves that one.
    CUIFormsManager* m_forms;
};
