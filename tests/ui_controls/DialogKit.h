#pragma once

// Dialogs on the headless UI kit: an observer that logs what a dialog
// reports, and an owner window with a focused button that opens them.

#include "ControlKit.h"

#include "ui/UIFormsManager.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIDialog.h"

// Logs "answer I", "cancelled", "accepted TEXT" and "changed TEXT" (the
// control's value text), each prefixed by the dialog id when it is not -1.
class CDialogLog : public CUIDialogObserver
{
public:
    void OnDialogCancelled(int32_t id) override { Add(id, "cancelled"); }
    void OnDialogAnswer(int32_t id, int32_t button) override { Add(id, "answer " + std::to_string(button)); }
    void OnDialogValueAccepted(int32_t id, const Ptr<CUIControl>& control) override
    {
        Add(id, "accepted " + Narrow(control->GetValueText()));
        if (keepOpenOnce != nullptr)
        {
            *keepOpenOnce = true;
            keepOpenOnce = nullptr;
        }
    }
    void OnDialogValueChanged(int32_t id, const Ptr<CUIControl>& control) override
    {
        Add(id, "changed " + Narrow(control->GetValueText()));
    }
    std::vector<std::string> log;
    // Set at the next OK report, then forgotten (the profile page's keep-open).
    bool* keepOpenOnce = nullptr;

private:
    void Add(int32_t id, const std::string& entry)
    {
        log.push_back(id == -1 ? entry : std::to_string(id) + " " + entry);
    }
};

class DialogTest : public ControlTest
{
protected:
    DialogTest()
    {
        opener = Add(Ptr<CUIControlButton>(new CUIControlButton(UniString("Open"))));
        Settle();
        opener->GrabFocus();
    }
    int32_t OpenDialogs() const { return forms->GetOpenDialogCount(); }
    void Key(int32_t key)
    {
        QueueKey(key, true);
        QueueKey(key, false);
        UIFrame();
    }

    Ptr<CUIControlButton> opener;
    CDialogLog log;
};
