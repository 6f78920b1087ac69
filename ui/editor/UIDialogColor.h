#pragma once

// CUIDialogColor: a window with a colour picker above "Cancel" and "Ok".
// The observer follows the picker live (OnColorChanged); "Ok" accepts the
// picked colour, "Cancel" hands the starting colour back as a last change
// and then accepts it. Either closes the dialog once. Its clear hook closes
// the window and activates the parent window again. Main thread only.

#include "ui/UIItemObserver.h"
#include "ui/UIWindow.h"
#include "ui/controls/UIDialog.h"

class CUIControlButton;
class CUIControlColorPicker;

class CUIDialogColor : public CUIDialog, public CUIWindow, public CUIItemObserver
{
public:
    // showAlpha, showIntensity: the picker's two rows. Shown and active.
    static Ptr<CUIDialogColor> Create(const Ptr<CUIWindow>& parent, const UniString& caption,
                                      const SPackedColor& colour, bool showAlpha, bool showIntensity,
                                      CUIDialogObserver* observer);

    const char* GetClassName() const override { return "CUIDialogColor"; }
    void Detach() override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    using CUIItemObserver::OnKey;

    const Ptr<CUIControlColorPicker>& GetPicker() const { return m_picker; }
    const Ptr<CUIControlButton>& GetOkButton() const { return m_ok; }
    const Ptr<CUIControlButton>& GetCancelButton() const { return m_cancel; }

private:
    CUIDialogColor(const Ptr<CUIWindow>& parent, const UniString& caption, const SPackedColor& colour,
                   bool showAlpha, bool showIntensity, CUIDialogObserver* observer);

    Ptr<CUIWindow> m_parent;
    CUIDialogObserver* m_observer;
    Ptr<CUIControlColorPicker> m_picker;
    Ptr<CUIControlButton> m_ok;
    Ptr<CUIControlButton> m_cancel;
    SPackedColor m_initial;
};
