/*
 * Makes the front end's skin and keeps it in step with the viewport and the clock. Build fills a
 * new skin from fixed values, console variables and the default colours, and stores it in m_skin
 * only when it is complete, so until then the other calls do nothing or give a neutral answer.
 * OnViewportResized rewrites the font names and metrics in place and then tells the host, so
 * holders of the skin see the new sizes without fetching it again. UpdateEffects rewrites the text
 * offset and two focus colours each frame, with m_metrics from the last resize as the limit of the
 * offset.
 */
#include "menus/MenuSkin.h"

#include "console/CVar.h"
#include "console/definitions/UserInterfaceVars.h"
#include "menus/MenuUtilities.h"
#include "ui/TextWrap.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"

#include <cmath>

namespace
{
// Shared by all skins made without a host, so m_host is never null and needs no check before a
// call.
IMenuSkinHost g_neutralHost;

struct SMetricsRow
{
    float height;
    // Every row's font size is 0: the font search starts from the smallest
    // allowed size, whatever the height.
    float fontSize;
    float textHeight;
    float lineSpacing;
    float metricC;
    float shadowJitter;
};

// Rows must stay in falling order of height: LookUpMetrics takes the first row that is not taller
// than the viewport and treats the one before it as the upper neighbour.
constexpr SMetricsRow kRows[] = {
    {1400, 0, 21.0f, 7.0f, 22, 7},  {1200, 0, 20.25f, 6.5f, 21, 6}, {1080, 0, 19.5f, 6.0f, 20, 5},
    {960, 0, 16.5f, 5.0f, 18, 4},   {768, 0, 13.5f, 4.0f, 16, 3},   {720, 0, 11.25f, 3.5f, 15, 2},
    {600, 0, 10.5f, 3.0f, 14, 2},   {480, 0, 7.5f, 2.0f, 10, 2},
};

float Lerp(float below, float above, float t) { return below + (above - below) * t; }

String FontFamilyPrefix() { return ui_font.GetString() + "_"; }

// Replaces a colour of the same name copied from the defaults, or adds it.
void SetColour(CUIWindowSkin& skin, ESkinColourName name, uint32_t colour)
{
    skin.colours.Insert(SkinColourNames.Of(name))->value = colour;
}
} // namespace

CMenuSkin::CMenuSkin(IMenuSkinHost* host) : m_host(host != nullptr ? host : &g_neutralHost) {}

// Both limits are read on each call, so a changed console variable takes effect at the next resize
// or font request.
int32_t CMenuSkin::ClampFontSize(int32_t size)
{
    const int32_t lowest = ui_font_size_min.GetInt();
    const int32_t highest = ui_font_size_max.GetInt();
    if (size < lowest)
        return lowest;
    if (size >= highest)
        return highest;
    return size;
}

String CMenuSkin::MakeFontName(int32_t size)
{
    return FontFamilyPrefix() + String::Format("%d", ClampFontSize(size));
}

// Only the size is taken from font; the family is whatever ui_font holds now, so the result can
// belong to another family than the name passed in.
String CMenuSkin::ResizeFont(const String& font, int32_t delta)
{
    return MakeFontName(GetFontSizeFromName(font) + delta);
}

// Works on a local row and writes out at the end, so a failed lookup cannot leave it half filled.
// The two derived metrics are not set here; OnViewportResized computes them.
bool CMenuSkin::LookUpMetrics(float height, SMenuSkinMetrics& out)
{
    const SMetricsRow* row = nullptr;
    SMetricsRow mixed{};
    if (height >= kRows[0].height)
    {
        row = &kRows[0];
    }
    else
    {
        for (size_t i = 1; i < sizeof(kRows) / sizeof(kRows[0]); ++i)
        {
            if (height < kRows[i].height)
                continue;
            const SMetricsRow& below = kRows[i];
            const SMetricsRow& above = kRows[i - 1];
            // The row above is taller than height, or an earlier pass would have stopped there, so
            // t lies from 0 up to but not including 1. A height of 1000 falls between 960 and
            // 1080: t is 40 / 120, and the text height becomes 16.5 + 3 / 3 = 17.5.
            const float t = (height - below.height) / (above.height - below.height);
            mixed.textHeight = Lerp(below.textHeight, above.textHeight, t);
            mixed.lineSpacing = Lerp(below.lineSpacing, above.lineSpacing, t);
            mixed.metricC = Lerp(below.metricC, above.metricC, t);
            mixed.shadowJitter = Lerp(below.shadowJitter, above.shadowJitter, t);
            row = &mixed;
            break;
        }
    }
    if (row == nullptr)
        return false;
    out.textHeight = row->textHeight;
    out.lineSpacing = row->lineSpacing;
    out.metricC = row->metricC;
    out.shadowJitter = row->shadowJitter;
    return true;
}

// The order matters: the default colours go in first so that the skin's own colours override them,
// and m_skin is assigned last because IsBuilt tests it.
void CMenuSkin::Build(const Ptr<CUIWindowSkin>& defaults)
{
    if (IsBuilt())
        return;
    Ptr<CUIWindowSkin> skin(new CUIWindowSkin());
    skin->flag = false;

    const String select("gui/gui/sfx/select");
    skin->sounds.Insert(SkinSoundNames.Of(ESkinSoundName::ButtonClicked))->value = String("gui/gui/sfx/selected-load");
    for (const ESkinSoundName key :
         {ESkinSoundName::ButtonHover, ESkinSoundName::ComboBoxClicked, ESkinSoundName::FocusNext,
          ESkinSoundName::CheckBoxClicked, ESkinSoundName::ListBoxClicked, ESkinSoundName::SliderClicked,
          ESkinSoundName::LineEditKeys})
        skin->sounds.Insert(SkinSoundNames.Of(key))->value = select;
    skin->sounds.Insert(SkinSoundNames.Of(ESkinSoundName::WindowCreated))->value = String();
    skin->sounds.Insert(SkinSoundNames.Of(ESkinSoundName::WindowDestroyed))->value = String();

    skin->transparency = 1.0f;
    skin->borderFactor = 0.0f;
    skin->drawBorder = true;
    skin->captionAlignment = 2;

    if (defaults.Get() != nullptr)
    {
        for (const auto& entry : defaults->colours)
            skin->colours.Insert(entry.key)->value = entry.value;
    }

    // Starting sizes, not clamped, which the first OnViewportResized replaces. Entry 1 still
    // counts there: the first size change is measured from 36.
    const String f = FontFamilyPrefix();
    const char* const sizes[6] = {"32", "36", "34", "34", "30", "28"};
    for (int32_t i = 0; i < 6; ++i)
        skin->fonts[i] = f + sizes[i];

    skin->dialogFrameName = String("hud\\menu_window_3x1_medium");
    skin->buttonMetric = 1.15f;
    skin->captionTextShift = ui_font_vertical_shift.GetFloat();
    skin->questionTextAlignment = 2;
    skin->focusPulseSpeed = 8.0f;

    m_primaryColour = kPrimaryColour;
    SetColour(*skin, ESkinColourName::Primary, kPrimaryColour);
    SetColour(*skin, ESkinColourName::PrimaryFocus, kPrimaryColour);
    SetColour(*skin, ESkinColourName::PrimaryRO, 0xFF2E7268u);
    SetColour(*skin, ESkinColourName::PrimaryROComboBox, 0xFF2E7268u);
    SetColour(*skin, ESkinColourName::PrimaryROListBox, 0xFF2E7268u);
    SetColour(*skin, ESkinColourName::WindowBorder, kPrimaryColour);
    SetColour(*skin, ESkinColourName::WindowTop, 0);
    SetColour(*skin, ESkinColourName::WindowInside, 0);
    SetColour(*skin, ESkinColourName::WindowHint, 0xFF204141u);
    SetColour(*skin, ESkinColourName::Focus, 0x007ECCC1u);
    SetColour(*skin, ESkinColourName::ComboBackground, 0xFF204141u);
    SetColour(*skin, ESkinColourName::Cursor, 0xFF508181u);
    SetColour(*skin, ESkinColourName::Selection, 0x44FFFFFFu);
    SetColour(*skin, ESkinColourName::ButtonBorder, kPrimaryColour);
    SetColour(*skin, ESkinColourName::ButtonBorderRO, 0xFF2E7268u);
    SetColour(*skin, ESkinColourName::ButtonBackground, 0);

    if (!ui_textures_atlas.GetString().IsEmpty())
        skin->SetAtlas(ui_textures_atlas.GetString());

    // A style already present gets the picture added; only a missing one is created first.
    const String separator(SkinStyleNames.Of(ESkinStyleName::DialogSeparator));
    if (auto* found = skin->styles.Find(separator))
        found->value.AddParts(String("ui_slider_bg"));
    else
        skin->AddStyle(separator, CUIWindowSkin::STYLE_STRETCH).AddParts(String("ui_slider_bg"));

    skin->echo = true;
    skin->echoOffset = Vec2();
    skin->echoAlphaFactor = 0.18f;
    m_skin = skin;
}

// Sets the metrics, searches for the base size, derives the other font names from it and only then
// notifies the host, so listeners find a skin that is already consistent.
int32_t CMenuSkin::OnViewportResized(float height)
{
    if (!IsBuilt())
        return 0;
    CUIWindowSkin& skin = *m_skin;
    const String f = FontFamilyPrefix();

    if (LookUpMetrics(height, m_metrics))
    {
        // Size 0 is clamped up to the smallest allowed size, so after a successful lookup the
        // search climbs from the bottom and the result does not depend on the previous resolution.
        skin.fonts[0] = MakeFontName(0);
        skin.lineHeight = m_metrics.textHeight;
        skin.secondLineMetric = m_metrics.lineSpacing;
        skin.listMetric = m_metrics.metricC;
        skin.gap = m_metrics.shadowJitter;
    }
    // Computed even when the lookup fails, from the metrics kept. At height 1080 they are 19.5 *
    // 0.8 = 15.6 and 6 * 2 = 12.
    m_metrics.smallTextHeight = m_metrics.textHeight * 0.8f;
    m_metrics.doubleLineSpacing = m_metrics.lineSpacing * 2.0f;

    // Must be read before the names are rewritten below, since the return value is the difference
    // from it.
    const int32_t old = GetFontSizeFromName(skin.fonts[1]);

    // Going up keeps the largest size whose line still fits the share of
    // the height; going down stops at the last size that is still too tall.
    int32_t d = GetFontSizeFromName(skin.fonts[0]);
    const float target = ui_font_scale.GetFloat() * height;
    const int32_t dir = m_host->GetLineHeight(skin.fonts[0]) <= target ? 1 : -1;
    for (;;)
    {
        // At either limit the clamp gives back the same size, which ends the search. With the
        // neutral host, where every line is 0 high, that is what stops the climb at the maximum.
        const int32_t c = ClampFontSize(d + dir);
        if (c == d)
            break;
        const float h = m_host->GetLineHeight(f + String::Format("%d", c));
        if (dir > 0 && h > target)
            break;
        if (dir < 0 && h <= target)
            break;
        skin.fonts[0] = f + String::Format("%d", c);
        d = c;
    }

    // The other fonts keep fixed distances from the base size: 20 gives 24, 22, 18 and 16. Each is
    // clamped, so near a limit several names can be equal.
    skin.fonts[1] = MakeFontName(d + 4);
    skin.fonts[3] = MakeFontName(d + 2);
    skin.fonts[4] = MakeFontName(d - 2);
    skin.fonts[5] = MakeFontName(d - 4);
    skin.fonts[2] = skin.fonts[1];
    // The heights are not used; asking for them makes the host load every font before the skin is
    // announced.
    for (int32_t i : {0, 1, 3, 4, 5, 2})
        m_host->GetLineHeight(skin.fonts[i]);

    m_host->UpdateDefaultCursor();
    m_host->PostSkinChanged(m_skin);
    return GetFontSizeFromName(skin.fonts[1]) - old;
}

// Spreads the random number evenly over -limit to +limit: with a limit of 5, a draw of 0 gives -5
// and kMax gives 5. A limit of 0, as before the first successful metrics lookup, gives no
// movement.
float CMenuSkin::DrawJitter(float limit)
{
    return -limit + (limit - -limit) * float(m_random.Next()) / float(CCrtRandom::kMax);
}

void CMenuSkin::UpdateShadow(float realDelta)
{
    m_shadowTime += realDelta;
    if (m_shadowTime > m_shadowPeriod)
    {
        m_shadowTime = 0.0f;
        // Between 0.5 and 0.2 seconds. The old target becomes the new start, so the text shadow
        // does not jump when a movement ends.
        m_shadowPeriod = 0.5f - float(m_random.Next()) / float(CCrtRandom::kMax) * 0.3f;
        m_shadowFrom = m_shadowTo;
        const float limit = m_metrics.shadowJitter;
        // y is drawn before x; swapping them would change the path that a given seed produces.
        m_shadowTo.y = DrawJitter(limit);
        m_shadowTo.x = DrawJitter(limit);
        m_skin->echoOffset = m_shadowFrom;
        return;
    }
    // Before the first movement (a frame of no time at the start) there is
    // no period to divide by: the offset stays where it starts.
    if (m_shadowPeriod <= 0.0f)
    {
        m_skin->echoOffset = m_shadowFrom;
        return;
    }
    // Linear in time: 0.1 s into a period of 0.4 s the offset is a quarter of the way.
    m_skin->echoOffset = m_shadowFrom + (m_shadowTo - m_shadowFrom) * (m_shadowTime / m_shadowPeriod);
}

void CMenuSkin::UpdateFocusPulse(float engineTime, bool highlight)
{
    const String focus(SkinColourNames.Of(ESkinColourName::Focus));
    // Last frame's alpha is masked off, otherwise the new alpha would be merged with the old one
    // by the OR below.
    const uint32_t rgb = m_skin->GetColor(focus) & 0x00FFFFFFu;
    // Build has put both names in the table, so these calls find existing entries and the two
    // references can be held together.
    uint32_t& primaryFocus = m_skin->colours.Insert(SkinColourNames.Of(ESkinColourName::PrimaryFocus))->value;
    uint32_t& focusColour = m_skin->colours.Insert(focus)->value;
    if (!highlight)
    {
        focusColour = rgb;
        primaryFocus = m_primaryColour;
        return;
    }
    // The sine is moved to 0..1. Alpha then runs from 15 to 75, with 45 at the middle, while the
    // primary focus colour goes from the primary colour to white.
    const float p = (std::sin(10.0f * engineTime) + 1.0f) * 0.5f;
    focusColour = rgb | (uint32_t(int32_t(p * 60.0f + 15.0f)) << 24);
    primaryFocus = BlendColorHSL(m_primaryColour, 0xFFFFFFFFu, p);
}

// The one check for a built skin on behalf of both helpers, which use m_skin without testing it.
void CMenuSkin::UpdateEffects(float realDelta, float engineTime, bool highlight)
{
    if (!IsBuilt())
        return;
    UpdateShadow(realDelta);
    UpdateFocusPulse(engineTime, highlight);
}

void CMenuSkin::OnVerticalShiftChanged()
{
    if (IsBuilt())
        m_skin->captionTextShift = ui_font_vertical_shift.GetFloat();
}

// Answers true before Build, so names are not filled with question marks while there is no font to
// ask.
bool CMenuSkin::HasGlyph(char16_t c) const
{
    return !IsBuilt() || m_host->HasCharacter(m_skin->fonts[0], c);
}
