// The input every control shares: observers told of characters, keys and
// mouse buttons; focus moved by Tab and, while a game menu page is open, by
// the arrow keys; the hint shown and hidden; the focus handed on when the
// control becomes disabled.
#include "ui/controls/UIControl.h"

#include "ui/UIFormsManager.h"
#include "ui/UIItemObserver.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/UIKeys.h"

namespace
{
using namespace ui_keys;
const Vec2 kAtCursor(-9999.0f, -9999.0f);

void ShowHint(const UniString& text, float delay, const Vec2& position)
{
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        forms->ShowHint(text, delay, position);
}

int32_t MenuPages()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? forms->GetMenuStackSize() : 0;
}
} // namespace

bool CUIControl::IsKeyHeld(int32_t key)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr && forms->GetInput().IsKeyDown(key);
}

bool CUIControl::IsHighlightMode()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr && forms->IsHighlightMode();
}

void CUIControl::PlaySkinSound(ESkinSoundName key)
{
    if (const Ptr<CUIWindowSkin> skin = GetSkin())
        skin->PlaySound(SkinSoundNames.Of(key));
}

float CUIControl::GetSkinMargin()
{
    const Ptr<CUIWindowSkin> skin = GetSkin();
    return skin ? skin->gap : 0.0f;
}

uint32_t CUIControl::GetStateColor()
{
    static const String primary(SkinColourNames.Of(ESkinColourName::Primary)),
        focus(SkinColourNames.Of(ESkinColourName::PrimaryFocus)),
        readOnly(SkinColourNames.Of(ESkinColourName::PrimaryRO));
    return ApplyTransparency(GetSkinColor(IsDisabled() ? readOnly : IsFocused() ? focus : primary));
}

bool CUIControl::MoveFocusFromHere(bool forward, int32_t mode)
{
    // A control outside any container has nowhere to move the focus to:
    // the key is not consumed and travels on.
    if (!m_parent)
        return false;
    PlaySkinSound(ESkinSoundName::FocusNext);
    const Ptr<CUIItem> parent = m_parent;
    parent->MoveFocus(Ptr<CUIItem>(this), forward, mode);
    return true;
}

bool CUIControl::OnChar(int32_t character)
{
    // Input may change whatever the control shows.
    MarkDrawChanged();
    if (IsDisabled())
        return false;
    const Ptr<CUIControl> self(this);
    NotifyObservers([&](CUIItemObserver* observer) { observer->OnChar(self, character); });
    if (MenuPages() == 0 && character == kKeyTab)
        return MoveFocusFromHere(!IsShiftHeld(), UI_FOCUS_TAB);
    return false;
}

bool CUIControl::OnKey(int32_t key, bool down)
{
    // Input may change whatever the control shows.
    MarkDrawChanged();
    if (OnChildEvent(key, down))
        return true;
    if (IsDisabled())
        return false;
    if (down && MenuPages() > 0)
    {
        const bool vertical = verticalPadNavigation, horizontal = horizontalPadNavigation;
        if ((key == kKeyDown && vertical) || (key == kKeyRight && horizontal))
            if (MoveFocusFromHere(true, key == kKeyDown ? UI_FOCUS_VERTICAL : UI_FOCUS_HORIZONTAL))
                return true;
        if ((key == kKeyUp && vertical) || (key == kKeyLeft && horizontal))
            if (MoveFocusFromHere(false, key == kKeyUp ? UI_FOCUS_VERTICAL : UI_FOCUS_HORIZONTAL))
                return true;
    }
    const Ptr<CUIControl> self(this);
    NotifyObservers([&](CUIItemObserver* observer) { observer->OnKey(self, key, down); });
    return false;
}

bool CUIControl::OnMouseButton(const Vec2& position, bool down)
{
    // Input may change whatever the control shows.
    MarkDrawChanged();
    if (IsDisabled() || m_observers.Count() == 0)
        return false;
    const Ptr<CUIControl> self(this);
    NotifyObservers([&](CUIItemObserver* observer) { observer->OnMouseButton(self, position, down); });
    return true;
}

bool CUIControl::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    // Input may change whatever the control shows.
    MarkDrawChanged();
    if (!m_hint.IsEmpty())
        ShowHint(m_hint, 1.0f, kAtCursor);
    return false;
}

bool CUIControl::OnMouseEnter(const Vec2& position)
{
    // Input may change whatever the control shows.
    MarkDrawChanged();
    ShowHint(m_hint, 1.0f, kAtCursor);
    return false;
}

void CUIControl::OnMouseLeave()
{
    // Input may change whatever the control shows.
    MarkDrawChanged();
    ShowHint(UniString(), -1.0f, kAtCursor);
}

void CUIControl::OnFocusGained(bool scroll)
{
    CUIItem::OnFocusGained(scroll);
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (forms == nullptr || !forms->IsHighlightMode() || forms->IsLeftButtonDown())
        return;
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const float spacing = skin ? skin->secondLineMetric : 0.0f;
    forms->ShowHint(m_hint, 0.0f, Vec2(m_screenPosition.x + m_screenSize.x + spacing, m_screenPosition.y));
}

void CUIControl::OnFocusLost()
{
    CUIItem::OnFocusLost();
    if (IsHighlightMode())
        ShowHint(UniString(), -1.0f, kAtCursor);
}

void CUIControl::OnStateChanged()
{
    if (!IsDisabled() || !IsFocused())
        return;
    SetFocus(false, true);
    if (m_parent)
    {
        const Ptr<CUIItem> parent = m_parent;
        parent->MoveFocus(Ptr<CUIItem>(this), true, UI_FOCUS_TAB);
    }
}

void CUIControl::DrawDebugBounds(const Vec2& position, const Vec2& size)
{
    CUIItem::DrawDebugBounds(position, size);
}
