// The button's press: mouse and keys mark it, the release check posts the
// click to the bus, its delivery completes it; icons and measuring.
#include "ui/controls/UIControlButton.h"
#include "ui/UINames.h"

#include "app/EventManager.h"
#include "resources/TextureRes.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIItemObserver.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UITextureLoad.h"
#include "ui/UIKeys.h"

#include <algorithm>

namespace
{
using namespace ui_keys;

// Both the post in ReleaseCheck and the test in OnEvent take the name from here, so they cannot
// drift apart. The string is built on the first call and its reference stays valid afterwards.
const String& ClickedEvent()
{
    static const String name(UIEventNames.Of(EUIEventName::ButtonClicked));
    return name;
}
} // namespace

CUIControlButton::CUIControlButton(const UniString& caption, bool isToggle) : CUIControl(CONTROL_VALUE_TEXT)
{
    toggle = isToggle;
    // The base constructor has already pointed m_text at the own storage, so the caption can be
    // stored here, and no observer is told.
    SetBoundText(caption);
}

CUIControlButton::~CUIControlButton()
{
    for (CTextureRes*& icon : m_icons)
        ReleaseUITexture(icon);
}

void CUIControlButton::Detach()
{
    // The base detach runs first, so EnableWindow works from the stored m_disabledWindow instead
    // of asking GetWindow.
    CUIControl::Detach();
    // A press under way dies with the button: its window must not stay
    // disabled for good.
    EnableWindow();
    // With the mark cleared, a later ReleaseCheck posts no click.
    pressed = false;
    for (CTextureRes*& icon : m_icons)
        ReleaseUITexture(icon);
}

void CUIControlButton::EnableWindow()
{
    // The member is cleared before the window is called, so a nested call finds nothing left to
    // enable; the local pointer keeps the window referenced meanwhile.
    const Ptr<CUIWindow> window = m_disabledWindow;
    m_disabledWindow = nullptr;
    if (window && window->IsDisabled())
        window->SetDisabled(false);
}

void CUIControlButton::SetIconNames(const String& icon, const String& disabledIcon, const String& downIcon)
{
    const String names[3] = {icon, disabledIcon, downIcon};
    SetIcons(names, 3);
}

void CUIControlButton::SetIcons(const String* names, int32_t count)
{
    // Slots at or past count keep their icons, and entries beyond the third are ignored. An
    // unchanged name skips the reload, but the layout is invalidated in every case.
    for (int32_t i = 0; i < count && i < 3; ++i)
    {
        if (names[i] == m_iconNames[i])
            continue;
        ReleaseUITexture(m_icons[i]);
        m_iconNames[i] = names[i];
        m_icons[i] = LoadUITexture(names[i]);
    }
    InvalidateLayout();
}

void CUIControlButton::SetColorOverride(uint32_t colour)
{
    textColour = colour;
    ownTextColour = true;
}

void CUIControlButton::Press()
{
    MarkDrawChanged();
    // Holds a reference across the callbacks, so an observer that drops the button does not
    // destroy it before OnValueChanged runs.
    const Ptr<CUIControl> self(this);
    NotifyObservers([&self](CUIItemObserver* observer) { observer->OnClicked(self); });
    CUIControl::OnValueChanged();
}

bool CUIControlButton::OnEvent(const String& name, void*, uint32_t, float)
{
    if (name != ClickedEvent())
        return false;
    MarkDrawChanged();
    const Ptr<CUIControl> self(this);
    if (const Ptr<CUIWindow> window = GetWindow())
        if (window->IsDisabled())
            window->SetDisabled(false);
    m_disabledWindow = nullptr;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    const Vec2 mouse = forms != nullptr ? forms->GetInput().GetMousePosition() : Vec2();
    // A key press completes wherever the pointer is. A mouse press released outside the button
    // ends here without a click, though its window has been enabled again.
    if (!mousePress || IsPointInRect(mouse, m_screenPosition, m_screenSize))
        Press();
    return true;
}

void CUIControlButton::ReleaseCheck()
{
    // A toggle keeps its state in pressed, so it must never be treated as a pending release. After
    // a key press the left button is normally up, so the next check releases at once.
    if (toggle || !pressed || IsKeyHeld(kKeyMouseLeft))
        return;
    // Cleared before posting, so the following frames do not post the same click again.
    pressed = false;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (CEventManager* events = forms != nullptr ? forms->GetEvents() : nullptr)
        events->Post(ClickedEvent(), nullptr, this);
    else
        OnEvent(ClickedEvent(), nullptr, 0, 0.0f);
}

void CUIControlButton::Update()
{
    // Asked before the window's kept drawing is given again: a pending
    // release must still be checked every frame.
    NoteDrawn();
    ReleaseCheck();
}

bool CUIControlButton::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    if (IsDisabled())
        return true;
    const float iconHeight = m_icons[0] != nullptr ? float(m_icons[0]->GetHeight()) : 0.0f;
    const float lineHeight = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    // The same box height as in Measure. With margin 4, no icon and a line height of 16 it is 24;
    // in an element 36 high boxOffset is 6, so y from 6 to 30 hits.
    const float boxHeight = 2.0f * margin + std::max(iconHeight, lineHeight);
    if (!down || position.y < boxOffset || position.y > boxOffset + boxHeight)
        return true;
    if (toggle)
    {
        pressed = !pressed;
        Press();
    }
    else
    {
        // Nothing else in the window reacts while the button is held.
        const Ptr<CUIWindow> window = GetWindow();
        // A window that was already disabled is not recorded, so EnableWindow will not undo a
        // state this button did not set.
        if (window && !window->IsDisabled())
        {
            window->SetDisabled(true);
            m_disabledWindow = window;
        }
        pressed = true;
        mousePress = true;
    }
    PlaySkinSound(ESkinSoundName::ButtonClicked);
    return true;
}

bool CUIControlButton::OnKey(int32_t key, bool down)
{
    CUIControl::OnKey(key, down);
    if (IsDisabled() || !down)
        return true;
    if (key == kKeyEnter || key == kKeySpace || key == kKeyPadAccept)
    {
        if (toggle)
        {
            pressed = !pressed;
            Press();
        }
        else
        {
            pressed = true;
            // Makes OnEvent skip its pointer test; a value left from an earlier mouse press would
            // otherwise cancel the key's click.
            mousePress = false;
        }
        PlaySkinSound(ESkinSoundName::ButtonClicked);
    }
    return true;
}

bool CUIControlButton::OnMouseEnter(const Vec2& position)
{
    CUIControl::OnMouseEnter(position);
    PlaySkinSound(ESkinSoundName::ButtonHover);
    return false;
}

bool CUIControlButton::Measure()
{
    if (!CUIItem::Measure())
        return false;
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const float z = std::clamp(skin ? skin->buttonMetric : 1.0f, 1.0f, 10.0f);
    const String font = GetSkinFontName();
    const float d = CUIFormsManager::GetUILineHeight(font) * z;
    if (!ownMargin)
        margin = GetSkinMargin();
    const UniString caption = m_text != nullptr ? *m_text : UniString();
    const int32_t n = caption.Length();
    const float captionWidth = CUIFormsManager::MeasureUIText(caption.GetText(), font);
    // A long caption counts only its first ten characters.
    float f = 0.0f;
    if (n > 10)
        f = CUIFormsManager::MeasureUIText(UniString(caption.GetText(), 10).GetText(), font);
    else if (n > 0)
        f = captionWidth + 2.0f * d;
    // With scale 1, line height 16 and fitText on, a 4-character caption 40 wide gives f = 72 and
    // fitted = 54, used for both widths. A 20-character caption 200 wide whose first ten take 100
    // gives fitted = 75: preferred 200, minimum 75.
    const float fitted = fitText ? 0.75f * f : f;
    const float g = std::max(captionWidth * z, fitted * z);
    const float least = fitted * z;
    float iconHeight = 0.0f, iconSpace = 0.0f;
    if (m_icons[0] != nullptr)
    {
        iconHeight = float(m_icons[0]->GetHeight());
        // The gap of one line height separates icon and caption, so an icon alone gets none.
        iconSpace = float(m_icons[0]->GetWidth()) + (n > 0 ? d : 0.0f);
    }
    const float height = std::max(d, iconHeight) + 2.0f * margin;
    const float limit = float(maxWidth) * d, floor = float(minWidth) * d;
    // The floor is applied last and wins over the limit. With d = 16, minWidth 5 and maxWidth 10,
    // a text width of 200 becomes 160 and one of 50 becomes 80.
    m_preferredSize = Vec2(2.0f * margin + iconSpace + std::max(std::min(limit, g), floor), height);
    m_minimumSize = Vec2(2.0f * margin + iconSpace + std::max(std::min(limit, least), floor), height);
    if (minimumIsPreferred)
        m_minimumSize = m_preferredSize;
    m_maximumSize = Vec2(-1.0f, -1.0f);
    // Taking the larger of the two settings keeps the maximum from falling below the floor used
    // above.
    if (maxWidth != 9999)
        m_maximumSize = Vec2(float(std::max(maxWidth, minWidth)) * d + 2.0f * margin + iconSpace, height);
    if (keepMeasuredSize)
        m_maximumSize = m_preferredSize;
    return true;
}
