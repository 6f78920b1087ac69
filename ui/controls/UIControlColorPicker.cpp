/*
 * Ties the channel rows, the Html text and the circle to one packed ARGB value. A row writes into
 * m_channels or m_intensity and reports to OnValueChanged, which packs the value again and has
 * UpdateRows adjust other editors. The circle is bound to the value itself, so its picks are
 * already stored when they are reported. Render compares the value with m_lastColour and refreshes
 * rows, text and preview when they differ, which covers changes by the owner and whatever
 * OnValueChanged left for the next draw.
 */
#include "ui/controls/UIControlColorPicker.h"

#include "ui/UIColors.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlColorCircle.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlLineEditWithSlider.h"

#include <cstdio>

namespace
{
// Indexed by ERow, so the order here must follow the enum.
const char* const kCaptions[CUIControlColorPicker::ROW_COUNT] = {"Red", "Green", "Blue", "Hue", "Saturation",
                                                                  "Lightness", "Alpha", "Intensity"};

Ptr<CUIControlLineEditWithSlider> MakeRow(EControlValueType type, float initial, float minimum, float maximum)
{
    Ptr<CUIControlLineEditWithSlider> row(
        new CUIControlLineEditWithSlider(type, initial, minimum, maximum, false, 4, -1, false));
    // A label's focus highlight never counts the row as focusable.
    row->focusabilityOverride = 0;
    return row;
}
} // namespace

CUIControlColorPicker::CUIControlColorPicker(bool showAlpha, bool showIntensity, SPackedColor colour)
    : TUIControlComposite<CUIContainerGrid>(CONTROL_VALUE_UINT, 0.0f, -1)
    , m_showAlpha(showAlpha)
    , m_showIntensity(showIntensity)
{
    SetSpacing(GetLineHeight(Ptr<CUIWindowSkin>()), 0.0f);
    m_circle = new CUIControlColorCircle(colour.argb);
    m_circle->BindUInt(m_uint);

    const auto place = [this](ERow row, int32_t gridRow, int32_t column) {
        AddItemAt(Ptr<CUIItem>(m_rows[row].Get()), gridRow, column, UniString(kCaptions[row]), -1);
    };
    for (int32_t i = ROW_RED; i <= ROW_LIGHTNESS; ++i)
    {
        m_rows[i] = MakeRow(CONTROL_VALUE_UINT, 0.0f, 0.0f, 255.0f);
        m_rows[i]->BindUInt(&m_channels[i]);
        m_rows[i]->AddObserver(this);
    }
    m_html = new CUIControlLineEdit(CONTROL_VALUE_TEXT, 8, -1);
    m_html->AddObserver(this);
    m_circle->AddObserver(this);

    m_preview = new CUIControlLabel(UniString(), 0u, 1u, -1, true);
    m_preview->checkerboard = true;
    m_preview->ownMargin = true;
    m_preview->SetMargin(5.0f);
    AddItem(Ptr<CUIItem>(m_preview.Get()), 0, 1, 1, 2, UniString(), -1);
    SetRowFlag(0, false);
    for (int32_t i = ROW_RED; i <= ROW_BLUE; ++i)
    {
        place(ERow(i), 1 + i, 1);
        // Pairs each channel with hue, saturation or lightness: for i = 1, green goes to row 2,
        // column 1, and 1 + ROW_HUE = 4, saturation, to row 2, column 2.
        place(ERow(i + ROW_HUE), 1 + i, 2);
    }

    if (showIntensity)
    {
        m_rows[ROW_INTENSITY] = MakeRow(CONTROL_VALUE_FLOAT, 1.0f, 1.0f, 10.0f);
        m_rows[ROW_INTENSITY]->BindFloat(&m_intensity);
        m_rows[ROW_INTENSITY]->AddObserver(this);
    }
    // The Html text takes the row after the last channel row: 4 without alpha, otherwise 5.
    int32_t htmlRow = 4;
    if (showAlpha)
    {
        m_rows[ROW_ALPHA] = MakeRow(CONTROL_VALUE_UINT, 0.0f, 0.0f, 255.0f);
        m_rows[ROW_ALPHA]->BindUInt(&m_channels[ROW_ALPHA]);
        m_rows[ROW_ALPHA]->AddObserver(this);
        place(ROW_ALPHA, 4, 1);
        htmlRow = 5;
    }
    AddItemAt(Ptr<CUIItem>(m_html.Get()), htmlRow, 1, UniString("Html"), -1);
    if (showIntensity)
        place(ROW_INTENSITY, htmlRow, 2);
    AddItem(Ptr<CUIItem>(m_circle.Get()), 0, 0, htmlRow, 1, UniString(), -1);

    *m_uint = colour.argb;
    m_intensity = colour.intensity;
    UpdateRows(true, true);
    // With m_lastColour equal to the value, the first Render has nothing to refresh.
    m_lastColour = colour.argb;
}

void CUIControlColorPicker::UpdateRows(bool rgb, bool hsl)
{
    const uint32_t colour = GetColour();
    if (rgb)
    {
        // Alpha is filled in even when it has no row, because an edit of red, green or blue packs
        // all four channels again and would otherwise lose it.
        m_channels[ROW_ALPHA] = colour >> 24;
        m_channels[ROW_RED] = (colour >> 16) & 0xFF;
        m_channels[ROW_GREEN] = (colour >> 8) & 0xFF;
        m_channels[ROW_BLUE] = colour & 0xFF;
        char text[16];
        std::snprintf(text, sizeof text, "#%06X", colour & 0x00FFFFFFu);
        // A changed text reports itself and comes back here as an Html edit.
        m_html->SetValueFromText(UniString(text));
    }
    if (hsl)
    {
        float h = 0.0f, s = 0.0f, l = 0.0f;
        ArgbToHsl(colour, h, s, l);
        // Scales 0..1 to 0..255 and rounds by adding one half: 0.25 gives 63.75 + 0.5 = 64.25,
        // stored as 64.
        m_channels[ROW_HUE] = uint32_t(h * 255.0f + 0.5f);
        m_channels[ROW_SATURATION] = uint32_t(s * 255.0f + 0.5f);
        m_channels[ROW_LIGHTNESS] = uint32_t(l * 255.0f + 0.5f);
    }
    uint32_t shown = colour;
    if (m_showIntensity)
    {
        // One factor both turns a byte into a fraction and applies the intensity: red 100 at
        // intensity 2 gives 200 / 255, about 0.784. Alpha is not multiplied.
        const float i = m_intensity / 255.0f;
        shown = ChannelToByte(float(colour >> 24) / 255.0f) << 24 | ChannelToByte(float((colour >> 16) & 0xFF) * i) << 16 |
                ChannelToByte(float((colour >> 8) & 0xFF) * i) << 8 | ChannelToByte(float(colour & 0xFF) * i);
    }
    m_preview->backgroundColour = shown;
    m_preview->drawBackground = true;
}

void CUIControlColorPicker::OnValueChanged(const Ptr<CUIControl>& control)
{
    const uint32_t colour = GetColour();
    // Remembers the value as it was before the edit below is stored. After an edit of red or of
    // the Html text the next Render therefore sees a difference and refreshes the parts skipped
    // here. After a circle pick the value is already the new one, so that branch refreshes
    // everything at once.
    m_lastColour = colour;
    const uint32_t alpha = colour & 0xFF000000u;
    const CUIControl* item = control.Get();
    const auto is = [item](const auto& handle) {
        return handle && static_cast<const CUIControl*>(handle.Get()) == item;
    };

    // The masks keep each channel inside its byte: a green of 256 would otherwise set the lowest
    // bit of red.
    if (is(m_rows[ROW_RED]) || is(m_rows[ROW_GREEN]) || is(m_rows[ROW_BLUE]) || is(m_rows[ROW_ALPHA]))
    {
        *m_uint = (m_channels[ROW_ALPHA] & 0xFF) << 24 | (m_channels[ROW_RED] & 0xFF) << 16 |
                  (m_channels[ROW_GREEN] & 0xFF) << 8 | (m_channels[ROW_BLUE] & 0xFF);
        UpdateRows(false, true);
    }
    else if (is(m_rows[ROW_HUE]) || is(m_rows[ROW_SATURATION]) || is(m_rows[ROW_LIGHTNESS]))
    {
        const float h = float(m_channels[ROW_HUE]) / 255.0f;
        const float s = float(m_channels[ROW_SATURATION]) / 255.0f;
        const float l = float(m_channels[ROW_LIGHTNESS]) / 255.0f;
        const uint32_t picked = (HslToArgb(h, s, l) & 0x00FFFFFFu) | alpha;
        // The circle shares the value: storing it first keeps the circle
        // from reporting it again.
        *m_uint = picked;
        m_circle->SetColorHsl(picked, h, s, l);
        UpdateRows(true, false);
    }
    else if (is(m_rows[ROW_INTENSITY]))
    {
        UpdateRows(false, false);
    }
    else if (is(m_circle))
    {
        UpdateRows(true, true);
    }
    else if (is(m_html))
    {
        *m_uint = (m_html->GetValueText().ToHex() & 0x00FFFFFFu) | alpha;
        // The channel rows still hold the old red, green and blue here and follow at the next
        // Render.
        UpdateRows(false, true);
    }
    // Reached from every branch, intensity included, so the owner also hears of a change that
    // leaves the packed value as it was.
    CUIControl::OnValueChanged();
}

void CUIControlColorPicker::RefreshFromBinding()
{
    if (m_valueType != CONTROL_VALUE_UINT)
        return;
    CUIControl::RefreshFromBinding();
    if (m_circle)
        m_circle->BindUInt(m_uint);
}

void CUIControlColorPicker::OnHintChanged()
{
    if (!m_circle)
        return;
    // Each row's hint says which part of the colour it edits.
    const auto pass = [this](CUIControl* child, const char* suffix) {
        if (child != nullptr)
            child->SetHint(m_hint + UniString(suffix));
    };
    pass(m_rows[ROW_RED].Get(), " (red channel)");
    pass(m_rows[ROW_GREEN].Get(), " (green channel)");
    pass(m_rows[ROW_BLUE].Get(), " (blue channel)");
    pass(m_rows[ROW_HUE].Get(), " (hue)");
    pass(m_rows[ROW_SATURATION].Get(), " (saturation)");
    pass(m_rows[ROW_LIGHTNESS].Get(), " (lightness)");
    pass(m_html.Get(), " (html)");
    pass(m_rows[ROW_ALPHA].Get(), " (alpha)");
    pass(m_rows[ROW_INTENSITY].Get(), " (intensity)");
}

void CUIControlColorPicker::OnStateChanged()
{
    // Stands for the other editors as well: Detach empties the circle together with the six rows
    // and the Html text, which are used below without a check.
    if (!m_circle)
        return;
    for (int32_t i = ROW_RED; i <= ROW_LIGHTNESS; ++i)
        PassDisabled(*m_rows[i]);
    PassDisabled(*m_html);
    if (m_rows[ROW_ALPHA])
        PassDisabled(*m_rows[ROW_ALPHA]);
    if (m_rows[ROW_INTENSITY])
        PassDisabled(*m_rows[ROW_INTENSITY]);
    PassDisabled(*m_circle);
}

void CUIControlColorPicker::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    // Runs before the comparison, so a change the owner made to the bound variable shows in this
    // same draw and not one later.
    CUIControl::RefreshFromBinding();
    if (GetColour() != m_lastColour)
    {
        m_lastColour = GetColour();
        UpdateRows(true, true);
    }
    CUIContainerGrid::Render(position, size, clip);
}

void CUIControlColorPicker::Detach()
{
    TUIControlComposite<CUIContainerGrid>::Detach();
    for (int32_t i = ROW_RED; i <= ROW_ALPHA; ++i)
    {
        if (m_rows[i])
            m_rows[i]->Detach();
        m_rows[i] = nullptr;
    }
    for (CUIControl* child : {static_cast<CUIControl*>(m_preview.Get()), static_cast<CUIControl*>(m_html.Get()),
                              static_cast<CUIControl*>(m_circle.Get())})
        if (child != nullptr)
            child->Detach();
    m_preview = nullptr;
    m_html = nullptr;
    m_circle = nullptr;
}
