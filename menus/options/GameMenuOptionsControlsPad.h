#pragma once

// CGameMenuOptionsControlsPad: the pad options page ("options/controls/
// pad"): the captioned pad picture (CPadLayout) above the three layout rows
// (s_pad_layout_triggers, _buttons, _sticks), each set at once by its combo
// box. The rows follow the pad from frame to frame: disabled while no pad
// is connected (the manager's pad flag, which the program takes from the
// pad once a frame). Main thread only.

#include "core/Ptr.h"
#include "menus/options/GameMenuOptionsBase.h"

class CPadLayout;

class CGameMenuOptionsControlsPad : public CGameMenuOptionsBase
{
public:
    // Builds, shows and activates the page.
    explicit CGameMenuOptionsControlsPad(CGameMenuManager& manager);
    ~CGameMenuOptionsControlsPad() override;
    const char* GetClassName() const override { return "CGameMenuOptionsControlsPad"; }

    // The base's drawing, then the rows' states.
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;

    const Ptr<CPadLayout>& GetPadLayout() const { return m_padLayout; }

private:
    Ptr<CPadLayout> m_padLayout;
};
