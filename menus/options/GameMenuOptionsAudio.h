#pragma once

// CGameMenuOptionsAudio: the "options/audio" page. The speaker mode (read
// only), the global, music and voice volumes, and force stereo.
//
// In the front end a force-stereo change disables the page, shows
// "UI_info_changing" and restarts the sound engine 0.2 s of real time later
// (the event arrives while the game is paused too), then enables the page.
// In a level the row is disabled; a change that still arrives (Default)
// only tells the player a restart is needed, except while the base reverts.
// A speaker mode the engine cannot name makes the front-end page restart
// the engine once before it shows the label. Main thread only.

#include "menus/options/GameMenuOptionsBase.h"
#include "ui/controls/UIControlLabel.h"

class CGameMenuOptionsAudio : public CGameMenuOptionsBase
{
public:
    // The restart-needed message.
    static constexpr int32_t kQuestionRestartNeeded = 50;
    // Real seconds between a front-end force-stereo change and the restart.
    static constexpr float kRestartDelay = 0.2f;

    // Builds, shows and activates the page.
    explicit CGameMenuOptionsAudio(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuOptionsAudio"; }

    void OnVariableChanged(CVar* variable) override;
    // "s_sound_forcestereo" (posted by the page to itself): the restart.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    // Message 50 needs nothing; the others are the base's.
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    // The changing message goes with the page.
    void Detach() override;

    const Ptr<CUIControlLabel>& GetSpeakerModeLabel() const { return m_speakerMode; }
    const Ptr<CUIDialogQuestion>& GetChangingMessage() const { return m_changingMessage; }

private:
    bool m_inLevel = false;
    Ptr<CUIControlLabel> m_speakerMode;
    Ptr<CUIDialogQuestion> m_changingMessage;
};
