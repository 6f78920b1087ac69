#pragma once

// CUIFormsInput: the input subsystem's view of a forms manager: keys,
// characters and pointer moves routed to the UI's windows. Main thread only.

#include "input/InputServices.h"
#include "ui/UIFormsManager.h"

class CUIFormsInput : public IUIForms
{
public:
    // Not owned; outlives this view.
    explicit CUIFormsInput(CUIFormsManager& forms) : m_forms(forms) {}
    bool WantsKey(int32_t code) override { return m_forms.WantsKey(code); }
    bool OnKey(int32_t code, bool down) override { return m_forms.OnKey(code, down); }
    bool OnChar(int32_t ch) override { return m_forms.OnChar(ch); }
    bool OnMouseMove(float x, float y) override { return m_forms.OnMouseMove(Vec2(x, y)); }

private:
    CUIFormsManager& m_forms;
};
