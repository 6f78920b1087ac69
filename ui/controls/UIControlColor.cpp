/*
 * Shows a colour as a swatch and edits it through a modal window that it builds, observes and lets
 * go of itself. The value is a packed ARGB colour plus a separate intensity, and a bound float
 * vector is read at each draw and written at each pick. OpenPickWindow saves the value; the
 * picker, Cancel and Ok then report to OnValueChanged, and hiding the window leads to
 * OnWindowShown, which gives up the window and takes the focus back. While m_window is null, both
 * of these handlers ignore what they are told.
 */
#include "ui/controls/UIControlColor.h"

#include "ui/UIColors.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UIKeys.h"
#include "ui/UINames.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlColorPicker.h"

#include <algorithm>

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Bottom-aligned, stretched across (the button row under the picker).
constexpr int32_t kButtonRowAlignment = 4100;

uint32_t Channel(uint32_t colour, int shift)
{
    return (colour >> shift) & 0xFF;
}
} // namespace

CUIControlColor::CUIControlColor(bool showAlpha, bool showIntensity, SPackedColor colour, int32_t widthChars)
    : CUIControl(CONTROL_VALUE_UINT), m_showAlpha(showAlpha), m_showIntensity(showIntensity), m_widthChars(widthChars)
{
    *m_uint = colour.argb;
    m_intensity = showIntensity ? colour.intensity : 1.0f;
}

CUIControlColor::~CUIControlColor()
{
    DropPickWindow();
}

void CUIControlColor::DropPickWindow()
{
    if (!m_window)
        return;
    // Clearing m_window and the observer before hiding keeps Show from leading back into
    // OnWindowShown, which would take the focus and could report a change during teardown. The
    // local pointer holds the window until its destruction is queued.
    const Ptr<CUIWindow> window = m_window;
    m_window = nullptr;
    window->SetObserver(nullptr);
    if (m_picker)
        m_picker->RemoveObserver(this);
    if (m_cancel)
        m_cancel->RemoveObserver(this);
    if (m_ok)
        m_ok->RemoveObserver(this);
    window->Show(false, true);
    CUIItem::DestroyDeferred(Ptr<CUIItem>(window.Get()));
}

void CUIControlColor::Detach()
{
    // This must come first: it needs the picker and button pointers to take the swatch off their
    // observers.
    DropPickWindow();
    m_picker = nullptr;
    m_cancel = nullptr;
    m_ok = nullptr;
    CUIItem::Detach();
}

void CUIControlColor::GetColorVector(float& r, float& g, float& b) const
{
    const float scale = (m_showIntensity ? m_intensity : 1.0f) / 255.0f;
    const uint32_t colour = GetColour();
    r = float(Channel(colour, 16)) * scale;
    g = float(Channel(colour, 8)) * scale;
    b = float(Channel(colour, 0)) * scale;
}

void CUIControlColor::SetColorFromVector(float r, float g, float b)
{
    const SPackedColor packed = PackColorWithIntensity(r, g, b, 1.0f);
    *m_uint = packed.argb | 0xFF000000u;
    m_intensity = packed.intensity;
}

bool CUIControlColor::IsHdr() const
{
    // One channel above 1 is enough: red 128 at intensity 2 gives 1.004 and counts, while at
    // intensity 1.9 it gives 0.95 and does not.
    const uint32_t colour = GetColour();
    const float scale = m_intensity / 255.0f;
    return float(Channel(colour, 16)) * scale > 1.0f || float(Channel(colour, 8)) * scale > 1.0f ||
           float(Channel(colour, 0)) * scale > 1.0f;
}

void CUIControlColor::WriteVector()
{
    const uint32_t colour = GetColour();
    const float scale = m_intensity / 255.0f;
    float* out = colourVector != nullptr ? colourVector : colourAlphaVector;
    if (out == nullptr)
        return;
    out[0] = float(Channel(colour, 16)) * scale;
    out[1] = float(Channel(colour, 8)) * scale;
    out[2] = float(Channel(colour, 0)) * scale;
    // colourVector has room for three floats, so the fourth is written for colourAlphaVector
    // alone, as opaque when alpha is not shown.
    if (colourVector == nullptr)
        out[3] = m_showAlpha ? float(Channel(colour, 24)) / 255.0f : 1.0f;
}

bool CUIControlColor::ReadVector()
{
    if (colourVector != nullptr)
    {
        *m_uint = PackColorWithIntensity(colourVector[0], colourVector[1], colourVector[2], 1.0f).argb | 0xFF000000u;
        return true;
    }
    if (colourAlphaVector != nullptr)
    {
        const float* v = colourAlphaVector;
        uint32_t argb = PackColorWithIntensity(v[0], v[1], v[2], v[3]).argb;
        if (!m_showAlpha)
            argb |= 0xFF000000u;
        *m_uint = argb;
        return true;
    }
    return false;
}

bool CUIControlColor::Measure()
{
    if (!CUIItem::Measure())
        return false;
    const String font = GetSkinFontName();
    const float lh = CUIFormsManager::GetUILineHeight(font);
    const float ch = CUIFormsManager::GetUICharWidth(font);
    const float height = 2.0f * lh + 6.0f;
    if (m_widthChars == -1)
    {
        m_preferredSize = Vec2(8.0f * ch + 6.0f, height);
        m_minimumSize = Vec2(4.0f * ch + 6.0f, height);
    }
    else
    {
        // The 6 added pixels are the border of 3 on each side. For 20 characters the preferred,
        // minimum and maximum widths are 8, 4 and 20 characters; for 3 characters all of them are
        // 3.
        m_preferredSize = Vec2(ch * float(std::min(m_widthChars, 8)) + 6.0f, height);
        m_minimumSize = Vec2(ch * float(std::min(m_widthChars, 4)) + 6.0f, height);
        m_maximumSize = Vec2(ch * float(m_widthChars) + 6.0f, -1.0f);
    }
    return true;
}

void CUIControlColor::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::Render(position, size, clip);
    // A bound vector takes the place of the ordinary binding, which is refreshed only when both
    // vector pointers are null.
    if (!ReadVector())
        RefreshFromBinding();

    const float lh = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    // The box with its border is centred vertically: a height of 50 and a line height of 16 give
    // 9, so the box spans 9 to 41. This value is relative to the element, for the hit test, while
    // m_boxPosition is absolute and also places the pick window.
    m_boxTop = (size.y - 2.0f * lh - 6.0f) * 0.5f + 3.0f;
    m_boxPosition = Vec2(position.x + 3.0f, position.y + m_boxTop);
    const Vec2 box(size.x - 6.0f, 2.0f * lh);
    if (IsFocused())
        FillUIRect(GetSkinColor(SkinColourNames.Of(ESkinColourName::Focus)), m_boxPosition - Vec2(3.0f, 3.0f),
                   m_boxPosition + box + Vec2(3.0f, 3.0f));

    const float side = 0.56f * lh;
    // With a side of zero the loops below would not advance and so would not end.
    if (side > 0.0f)
    {
        const uint32_t light = ApplyTransparency(kCheckerLight), dark = ApplyTransparency(kCheckerDark);
        const Vec2 end = m_boxPosition + box;
        int32_t column = 0;
        for (float x = m_boxPosition.x; x < end.x; x += side, ++column)
        {
            int32_t row = 0;
            for (float y = m_boxPosition.y; y < end.y; y += side, ++row)
                FillUIRect((column + row) % 2 == 0 ? light : dark, Vec2(x, y),
                           Vec2(std::min(x + side, end.x), std::min(y + side, end.y)));
        }
    }

    const uint32_t colour = GetColour();
    const float scale = m_intensity / 255.0f;
    const uint32_t fill = ChannelToByte(float(Channel(colour, 24)) / 255.0f) << 24 |
                          ChannelToByte(float(Channel(colour, 16)) * scale) << 16 |
                          ChannelToByte(float(Channel(colour, 8)) * scale) << 8 |
                          ChannelToByte(float(Channel(colour, 0)) * scale);
    const Vec2 a = m_boxPosition + Vec2(4.0f, 4.0f), b = m_boxPosition + box - Vec2(5.0f, 5.0f);
    FillUIRect(fill, a, b);
    OutlineUIRect(kWhite, a, b);
    if (IsHdr())
        DrawTextLine(m_boxPosition + Vec2(5.0f, 5.0f), kWhite, UniString("HDR"), String("generic"), 1.0f, 0.0f, false);
    // The draw lifts the block on reopening that OnWindowShown set.
    m_justClosed = false;
}

bool CUIControlColor::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    if (IsDisabled())
        return false;
    const float lh = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    // Only the height is tested, so a press on the side borders opens the window too.
    if (down && position.y >= m_boxTop && position.y <= m_boxTop + 2.0f * lh)
        OpenPickWindow();
    return true;
}

bool CUIControlColor::OnChar(int32_t character)
{
    if (CUIControl::OnChar(character))
        return true;
    if (IsDisabled())
        return false;
    if (character == ui_keys::kCharEnter || character == ui_keys::kCharSpace || character == ui_keys::kKeyPadAccept)
    {
        OpenPickWindow();
        return true;
    }
    return false;
}

void CUIControlColor::OpenPickWindow()
{
    if (m_window || m_justClosed)
        return;
    Ptr<CUIContainerOrder> content(new CUIContainerOrder(true, -1.0f, -1));
    m_picker = new CUIControlColorPicker(m_showAlpha, m_showIntensity, SPackedColor{GetColour(), m_intensity});
    m_picker->AddObserver(this);
    content->Append(Ptr<CUIItem>(m_picker.Get()), UniString(), -1, true);
    m_picker->focusabilityOverride = 0;

    const Ptr<CUIWindowSkin> skin = GetSkin();
    m_window = new CUIWindow(Ptr<CUIContainer>(content.Get()), UniString("Pick color"));
    m_window->SetSkin(skin);
    m_window->SetObserver(this);
    const float lh = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    // With a line height of 16 the window is placed 20 below the top of the box, over the lower
    // part of its 32 pixels.
    m_window->SetPosition(Vec2(m_boxPosition.x, m_boxPosition.y + lh + 4.0f));
    m_window->Show(true, true);
    m_window->SetStyleFlags((m_window->GetStyleFlags() &
                             ~(UI_WINDOW_MINIMIZE_BUTTON | UI_WINDOW_CLOSE_BUTTON | UI_WINDOW_RESIZABLE |
                               UI_WINDOW_NO_CLAMP)) |
                            UI_WINDOW_FOCUS_WRAPS);
    m_window->SetModal(true);

    m_cancel = new CUIControlButton(UniString("Cancel"));
    m_ok = new CUIControlButton(UniString("Ok"));
    Ptr<CUIContainerOrder> row(new CUIContainerOrder(false, 0.0f, -1));
    row->SetSpacing(GetLineHeight(skin));
    row->Append(Ptr<CUIItem>(m_cancel.Get()), UniString(), -1, true);
    row->Append(Ptr<CUIItem>(m_ok.Get()), UniString(), -1, true);
    m_cancel->AddObserver(this);
    m_ok->AddObserver(this);
    content->Append(Ptr<CUIItem>(row.Get()), UniString(), kButtonRowAlignment, true);
    content->SetRowFlag(1, false);

    // Cancel restores this pair and OnWindowShown compares against it at closing, so it must be
    // taken before the first pick.
    m_savedColour = GetColour();
    m_savedIntensity = m_intensity;
}

void CUIControlColor::OnValueChanged(const Ptr<CUIControl>& control)
{
    // m_cancel and m_ok keep their buttons after a normal close, so this test, not those pointers,
    // tells whether a window is open.
    if (!m_window)
        return;
    const CUIControl* item = control.Get();
    if (m_picker && item == static_cast<const CUIControl*>(m_picker.Get()))
    {
        *m_uint = m_picker->GetColour();
        m_intensity = m_picker->GetIntensity();
        // Without this write the next Render would read the old vector back and undo the pick.
        WriteVector();
        CUIControl::OnValueChanged();
    }
    else if (m_cancel && item == static_cast<const CUIControl*>(m_cancel.Get()))
    {
        *m_uint = m_savedColour;
        m_intensity = m_savedIntensity;
        WriteVector();
        CUIControl::OnValueChanged();
        // The notification above runs observers, and one that detaches the swatch clears m_window.
        if (m_window)
            m_window->Show(false, true);
    }
    else if (m_ok && item == static_cast<const CUIControl*>(m_ok.Get()))
    {
        // The picks are already in the value, so accepting just hides the window and OnWindowShown
        // does the rest.
        m_window->Show(false, true);
    }
}

void CUIControlColor::OnWindowShown(const Ptr<CUIWindow>& window)
{
    if (!m_window || window.Get() != m_window.Get() || window->IsShown())
        return;
    // The key or click that closed the window must not reopen it before the
    // next draw.
    m_justClosed = true;
    const Ptr<CUIWindow> closing = m_window;
    m_window = nullptr;
    m_picker = nullptr;
    // Destruction is deferred because the window may still be inside the call that led here.
    CUIItem::DestroyDeferred(Ptr<CUIItem>(closing.Get()));
    GrabFocus();
    // After Cancel both pairs are equal, so its own report is not doubled; after Ok with a changed
    // colour the observers hear once more.
    if (GetColour() != m_savedColour || m_intensity != m_savedIntensity)
        CUIControl::OnValueChanged();
}
