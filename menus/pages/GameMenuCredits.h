#pragma once

// CGameMenuCredits, the page "credits": the localised "credits" text as a
// roll of labels in one scrolled list, with its music, in two modes chosen
// by the page argument:
// - 0, menu credits: a framed page with a back row; lines centred, revealed
//   one by one while they fit, then scrolled; Escape leaves.
// - otherwise, end-of-game credits: a tall frameless window at the right of
//   the safe region; lines right-aligned, fading in and out inside a band;
//   10 s after the start a prompt asks for a key, and the key's release (or
//   a character) is reported to the scripts' AgentEvent with the argument
//   as id. Nothing else leaves the page: the scripts close it.
// The roll starts 1 s after opening and runs on real frame time times
// d_credits_speed, so it moves while the game is paused. Main thread only.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "menus/GameMenu.h"
#include "menus/pages/CreditsRoll.h"
#include "menus/pages/CreditsText.h"

#include <cstdint>
#include <memory>

class CUIContainerOrder;
class CUIControlLabel;
class CUIItem;

class CGameMenuCredits : public CGameMenu, public ICreditsLines
{
public:
    // The script event code the prompt's key is reported with.
    static constexpr int32_t kKeyPressedEvent = 19;
    // Delays after opening (the roll) and after the start (the prompt).
    static constexpr float kStartDelay = 1.0f;
    static constexpr float kPromptDelay = 10.0f;

    // One line of the roll (copying takes references).
    struct CCreditsLine
    {
        uint32_t m_colour = 0;
        uint32_t m_secondColour = 0;
        // The line's label (the right column of a two-column line).
        Ptr<CUIControlLabel> m_label;
        // The left column; empty for a one-label line.
        Ptr<CUIControlLabel> m_secondLabel;
        // What sits in the list: the label or the columns' row.
        Ptr<CUIItem> m_item;

        // 0: transparent black; 1 or more: the line's colours; otherwise
        // their alpha bytes scaled (rounded). Text colour and picture tint.
        void SetAlpha(float factor) const;
    };

    // Builds and opens the page; argument 0: menu credits.
    CGameMenuCredits(CGameMenuManager& manager, int32_t argument);
    ~CGameMenuCredits() override;
    const char* GetClassName() const override { return "CGameMenuCredits"; }

    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnChar(int32_t character) override;
    using CUIItemObserver::OnChar;
    bool OnKey(int32_t key, bool down) override;
    using CGameMenu::OnKey;
    bool OnMouseButton(const Vec2& position, bool down) override;
    using CUIItemObserver::OnMouseButton;
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    // The pre-destroy hook: the music stops and the category resumes, the
    // prompt stops.
    void Detach() override;

    bool IsEndOfGame() const { return m_argument != 0; }
    bool IsPromptShown() const { return m_promptShown; }
    const CCreditsRoll& GetRoll() const { return *m_roll; }
    const TDynArray<CCreditsLine>& GetLines() const { return m_lines; }
    const Ptr<CUIContainerOrder>& GetList() const { return m_list; }

private:
    void AddLine(const SCreditsLine& source, uint32_t alignment);
    // A text label as every line has one: invisible until SetAlpha.
    Ptr<CUIControlLabel> MakeLabel(const UniString& text, const String& font) const;
    void StopPrompt();
    bool HandleEndOfGameInput(bool report);

    // ICreditsLines over the list's items.
    int32_t GetLineCount() const override { return int32_t(m_lines.Count()); }
    bool IsLineFullyVisible(int32_t line) const override;
    bool IsLinePartlyVisible(int32_t line) const override;
    bool HasPicture(int32_t line) const override;
    bool IsLineEmpty(int32_t line) const override;
    void GetLineSpan(int32_t line, float& top, float& height) const override;
    void SetLineAlpha(int32_t line, float factor) override { m_lines[uint32_t(line)].SetAlpha(factor); }
    void SetScrollFraction(float fraction) override;
    // The line's item in the list's content: position and size; false when
    // it is not (or no longer) a child.
    bool ItemRect(int32_t line, Vec2& position, Vec2& size) const;

    Ptr<CUIContainerOrder> m_list;
    TDynArray<CCreditsLine> m_lines;
    std::unique_ptr<CCreditsRoll> m_roll;
    int32_t m_argument;
    int32_t m_promptPlayId = -1;
    bool m_promptShown = false;
    bool m_detached = false;
    // Picked while building: the skin's fonts and colours.
    String m_font;
    String m_smallerFont;
    uint32_t m_primary = 0;
    uint32_t m_readOnly = 0;
    float m_pictureSize = 0.0f;
    bool m_outline = false;
};
