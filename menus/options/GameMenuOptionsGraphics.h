#pragma once

// CGameMenuOptionsGraphics: the "options/video" page. Field of view, gamma
// with a test picture and an explanation text, the full-screen mode with
// the monitor, aspect, resolution and refresh-rate rows, triple buffering,
// vertical sync, anti-aliasing and a quality preset over eight detail rows.
//
// The full-screen lists form a chain: a monitor rebuilds the aspect,
// resolution and refresh-rate lists (through the renderer's list builders)
// and sets r_fullscreen_aspect and r_fullscreen_modes at once, an aspect
// rebuilds the resolutions and rates, a resolution the rates. The selected
// monitor, aspect and resolution are page state only: r_fullscreen_monitor
// itself changes on Apply. The full-screen mode (its lowest byte) enables
// and disables the monitor and the three dependent rows.
//
// Apply runs "vid_restart", or "vid_restart_full" when a full-restart row
// changed, and releases the mouse capture; a failed command line is
// reported as a failed restart. The gamma text is wrapped again only when
// the gamma row's width, the viewport height or the skin font changed.
// Main thread only.

#include "menus/options/GameMenuOptionsBase.h"
#include "ui/controls/UIControlLabel.h"

class CGameMenuOptionsGraphics : public CGameMenuOptionsBase
{
public:
    // Builds, shows and activates the page.
    explicit CGameMenuOptionsGraphics(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuOptionsGraphics"; }

    bool ApplyDeviceChanges(bool fullRestart) override;
    void OnDeferredValueChanged(CVar* variable, const String& value) override;
    // The five full-screen variables stay out of Default.
    bool IsExcludedFromDefaults(CVar* variable) override;
    // "r_stereo_enable": the preset shown is matched again.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    // The base's drawing and countdown, then the gamma text layout.
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    // The gamma text laid out for the gamma row's width, the viewport
    // height and the skin font when one of them changed (a height change
    // the row has not followed blanks the text until it does), and the test
    // picture's render list (under an open dialog or above the page).
    void LayOutGammaText();

    // ---- Read-outs
    int32_t GetSelectedMonitor() const { return m_selectedMonitor; }
    int32_t GetSelectedAspect() const { return m_selectedAspect; }
    const String& GetSelectedResolution() const { return m_selectedResolution; }
    const Ptr<CUIControlLabel>& GetGammaPicture() const { return m_gammaPicture; }
    const Ptr<CUIControlLabel>& GetGammaText() const { return m_gammaText; }

private:
    // Enables and disables the full-screen rows for a mode; changed: the
    // player picked it (stereo off, mode 0 reloads the list variables).
    void ApplyFullScreenMode(int32_t mode, bool changed);

    int32_t m_selectedMonitor = -1;
    String m_selectedResolution;
    int32_t m_selectedAspect = 0;
    Ptr<CUIControlLabel> m_gammaPicture;
    Ptr<CUIControlLabel> m_gammaText;
    String m_lastFont;
    // The font the gamma text was given last (its own font name).
    String m_gammaTextFont;
    float m_lastViewportHeight = 0.0f;
    float m_lastGammaWidth = 0.0f;
};

// The text broken into lines no wider than width in the font and joined by
// line feeds; the empty text for a width below 1e-7 or a text with no line.
UniString WrapText(const UniString& text, float width, const String& font);
