#pragma once

// CGameMenuOptionsGame: the "options/game" page. Difficulty (in a level of
// a game that is not a survival game and whose difficulty is below 4),
// language (disabled in a level), checkpoints, hints and the weapon
// settings (the katana row only while the user's katana is enabled).
//
// A new difficulty in a level asks question 100 with the difficulty in
// force and the chosen one: Cancel puts g_difficulty and the row back to the
// world's, OK keeps it. The world's difficulty itself changes only when the
// page goes away, and only when g_difficulty differs from its value at
// opening; the option lists are loaded again then (a language change).
// Main thread only.

#include "menus/options/GameMenuOptionsBase.h"

class CGameMenuOptionsGame : public CGameMenuOptionsBase
{
public:
    // The difficulty question.
    static constexpr int32_t kQuestionDifficulty = 100;

    // Builds, shows and activates the page.
    explicit CGameMenuOptionsGame(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuOptionsGame"; }

    void OnVariableChanged(CVar* variable) override;
    // "diff_changed" (its parameter the world's difficulty): the question.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    // Holds the page while the control's change runs (it may close it).
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // The base's work, the options loaded again, the world's difficulty
    // when it changed, every subscription dropped; once.
    void Detach() override;

    int32_t GetDifficultyAtOpening() const { return m_difficultyAtOpening; }

private:
    bool m_inLevel = false;
    int32_t m_difficultyAtOpening = 0;
    bool m_cleared = false;
    // The question while it is open; it closes unanswered with the page.
    Ptr<CUIDialogQuestion> m_question;
};
