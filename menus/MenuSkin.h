#pragma once

// The front end's one skin: every menu page, question and message box of the
// front end draws with it. Built once (colours, sounds, fonts, the window
// frame, the atlas, the text shadow), then its fonts and text metrics follow
// the viewport height: a table of metrics by height (interpolated between
// rows) and a search for the largest font whose line height fits a share of
// the height. Two per-frame effects live here too: the text shadow wanders
// towards a new random offset every 0.2 to 0.5 seconds, and the focus colour
// pulses while the pad highlight is on.
//
// The game menu manager holds one CMenuSkin and forwards to it. Fonts, the
// cursor and the skin-changed event are reached through IMenuSkinHost so that
// tests can measure fonts of their own. Main thread only.

#include "core/CrtRandom.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/Vec2.h"

#include <cstdint>

class CUIWindowSkin;

// What the skin needs of the fonts and the UI; the neutral answers measure
// every font as 0 high and have every glyph.
class IMenuSkinHost
{
public:
    virtual ~IMenuSkinHost() = default;
    // Line height in pixels of a sized font ("tobrin_32"); loads the font.
    virtual float GetLineHeight(const String& font) { return 0.0f; }
    virtual bool HasCharacter(const String& font, uint32_t code) { return true; }
    // The forms manager's default arrow follows the new sizes.
    virtual void UpdateDefaultCursor() {}
    // Posts "GEventSkinChanged" with the skin as parameter and no sender.
    virtual void PostSkinChanged(const Ptr<CUIWindowSkin>& skin) {}
};

// The text metrics by viewport height. The first four go into the skin's
// metric fields (lineHeight, secondLineMetric, listMetric, gap); the two
// derived ones are read by the pages from here.
struct SMenuSkinMetrics
{
    float textHeight = 0.0f;
    float lineSpacing = 0.0f;
    float metricC = 0.0f;
    float shadowJitter = 0.0f;
    float smallTextHeight = 0.0f;
    float doubleLineSpacing = 0.0f;
};

class CMenuSkin
{
public:
    static constexpr uint32_t kPrimaryColour = 0xFF7ECCC1u;

    // host must outlive the skin; null uses the neutral answers.
    explicit CMenuSkin(IMenuSkinHost* host = nullptr);

    // Builds the skin once; later calls keep it. defaults: the forms
    // manager's default skin, whose colours are copied first (may be empty).
    void Build(const Ptr<CUIWindowSkin>& defaults);
    bool IsBuilt() const { return m_skin.Get() != nullptr; }

    // "eventViewportResized": metrics by height, font search between
    // ui_font_size_min and ui_font_size_max, cursor, "GEventSkinChanged".
    // Returns how many sizes font name 2 grew (negative: shrank), which the
    // floating HUD messages add to their own font sizes (ResizeFont). Nothing
    // happens, and 0 comes back, before Build. A height below the table's
    // last row keeps the metrics and the font, searching from the old size.
    int32_t OnViewportResized(float height);

    // Once a frame while no load runs: the shadow jitter (realDelta, the real
    // frame time) then the focus pulse (engineTime, the engine time now;
    // highlight, the pad highlight or a connected pad). Nothing before Build.
    void UpdateEffects(float realDelta, float engineTime, bool highlight);

    // ui_font_vertical_shift changed: its value becomes the skin's vertical
    // text shift (nothing before Build).
    void OnVerticalShiftChanged();

    // Whether font name 1 draws that character (profile names shown).
    bool HasGlyph(char16_t c) const;

    const Ptr<CUIWindowSkin>& GetSkin() const { return m_skin; }
    const SMenuSkinMetrics& GetMetrics() const { return m_metrics; }
    uint32_t GetPrimaryColour() const { return m_primaryColour; }
    // The jitter's random sequence (tests fix it).
    void SeedJitter(uint32_t seed) { m_random.Seed(seed); }

    // ui_font + "_" + clamp(size) with clamp to [ui_font_size_min,
    // ui_font_size_max] (a size at or over the maximum gives the maximum).
    static String MakeFontName(int32_t size);
    static int32_t ClampFontSize(int32_t size);
    // The UI font of the size of font + delta, clamped.
    static String ResizeFont(const String& font, int32_t delta);
    // The metrics row for a height: the first row at 1400 and over,
    // interpolated between rows below, false under 480 (out untouched).
    static bool LookUpMetrics(float height, SMenuSkinMetrics& out);

private:
    void UpdateShadow(float realDelta);
    void UpdateFocusPulse(float engineTime, bool highlight);
    float DrawJitter(float limit);

    IMenuSkinHost* m_host;
    CCrtRandom m_random;
    SMenuSkinMetrics m_metrics;

    float m_shadowTime = 0.0f;
    float m_shadowPeriod = 0.0f;
    Vec2 m_shadowFrom;
    Vec2 m_shadowTo;
    Ptr<CUIWindowSkin> m_skin;
    uint32_t m_primaryColour = 0;
};
