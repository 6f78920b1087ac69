#pragma once

// CGameMenuOptionsControls: the "options/controls" page. Attack-to-use, the
// mouse settings, the pad settings with the button to the pad layout page,
// and the key-binding button first in the button row.
//
// Either page button closes this page keeping its changes (applied and the
// configuration written) before the sub-page opens; both are filed under
// their page names, so coming back focuses the button that led away. The
// five pad rows and the pad layout button follow the pad's connection every
// drawn frame. Main thread only.

#include "menus/options/GameMenuOptionsBase.h"

class CGameMenuOptionsControls : public CGameMenuOptionsBase
{
public:
    // Builds, shows and activates the page.
    explicit CGameMenuOptionsControls(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuOptionsControls"; }

    // The two page buttons; every other control is the base's.
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // The base's drawing and countdown, then the pad rows' state.
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;

    const Ptr<CUIControlButton>& GetKeysButton() const { return m_keysButton; }
    const Ptr<CUIControlButton>& GetPadLayoutButton() const { return m_padButton; }

private:
    // Closes the page keeping its changes, then opens the page.
    void LeaveFor(const String& page);
    void UpdatePadRows();

    Ptr<CUIControlButton> m_keysButton;
    Ptr<CUIControlButton> m_padButton;
};
