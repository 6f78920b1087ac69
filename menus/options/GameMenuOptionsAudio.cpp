/*
 * Declares the audio rows and restarts the sound engine when force stereo changes outside a level.
 * The change itself only disables the page, shows a message and posts a delayed event to the page;
 * OnEvent then does the restart and undoes both. m_changingMessage links the two steps, and Detach
 * closes it if the page goes away in between.
 */
#include "menus/options/GameMenuOptionsAudio.h"

#include "app/EventManager.h"
#include "console/CVar.h"
#include "console/definitions/SystemVars.h"
#include "menus/GameMenuManager.h"
#include "menus/MenuDialogs.h"
#include "menus/options/OptionsPageHost.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "menus/options/OptionsWorldQueries.h"
#include "ui/controls/UIDialogContainer.h"

namespace
{
using B = CGameMenuOptionsBase;

struct SVolumeRow
{
    const char* captionKey;
    CVar* variable;
    bool indented;
    int32_t editStyle;
};

// The rows appear in this order, below the speaker mode. All are added as immediate, so the page
// gets no Apply button.
const SVolumeRow kVolumeRows[] = {
    {"UI_option_audio_volume_global", &s_sound_volume, false, 1},
    {"UI_option_audio_volume_music", &s_sound_musicvolume, true, 1},
    {"UI_option_audio_volume_vo", &s_sound_VOvolume, true, 1},
    {"UI_option_audio_force_stereo", &s_sound_forcestereo, false, 0},
};

const String& UnknownSpeakerMode()
{
    static const String key("sound_speakermode_unknown");
    return key;
}

} // namespace

// Rows have to be declared before Build, which turns them into controls once and ignores later
// calls. m_inLevel is set early because it decides about the restart here and the disabled row
// below.
CGameMenuOptionsAudio::CGameMenuOptionsAudio(CGameMenuManager& manager)
    : CGameMenuOptionsBase(manager, manager.Translate("UI_menu_label_options_audio"))
{
    SetBackground(String("hud\\menu_window_3x2_big") + manager.GetWindowAnimatixSuffix());
    m_inLevel = IsLevelLoaded();
    IGameMenuOptionsHost& host = *manager.GetServices().options;
    String key = UnknownSpeakerMode();
    if (String named; host.GetSpeakerModeName(named))
        key = named;
    // The engine names its mode once it runs: in the front end a restart is
    // cheap, in a level it would cut the game's sound.
    if (!m_inLevel && key == UnknownSpeakerMode())
    {
        host.RestartSoundEngine();
        if (String named; host.GetSpeakerModeName(named))
            key = named;
    }
    m_speakerMode = new CUIControlLabel(manager.Translate(key.GetText()), String(), Vec2(99999.0f, 99999.0f),
                                        0xFFFFFFFFu);
    m_speakerMode->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::Label));
    m_speakerMode->maximumWidthIsPreferred = true;
    AddItemRow(manager.Translate("sound_speakermode"), Ptr<CUIItem>(m_speakerMode.Get()), -1, false);
    for (const SVolumeRow& row : kVolumeRows)
        AddVariableRow(row.variable, String(row.captionKey), row.indented, B::APPLY_IMMEDIATE, row.editStyle,
                       nullptr, -1, false);
    // Needs the record that AddVariableRow made in the loop above; Build passes the flag on to the
    // control when it creates it.
    if (m_inLevel)
        SetVariableDisabled(&s_sound_forcestereo, true);
    Build();
    Show(true, true);
    Activate(true, true);
}

void CGameMenuOptionsAudio::OnVariableChanged(CVar* variable)
{
    // The volumes need no further step from this page.
    if (variable != &s_sound_forcestereo)
        return;
    CGameMenuManager& manager = GetManager();
    if (m_inLevel)
    {
        if (!IsReverting())
            OpenDialog(kQuestionRestartNeeded, "UI_info_changes_requires_restart", "UI_label_ok", nullptr);
        return;
    }
    if (!IsDisabled())
        SetDisabled(true);
    const CVarInfo* info = FindVariable(&s_sound_forcestereo);
    // The message belongs to the force-stereo control, or to the page when there is no such
    // control.
    const Ptr<CUIItem> owner(info != nullptr && info->control ? static_cast<CUIItem*>(info->control.Get()) : this);
    // Only one message is remembered, so one still open is destroyed before the pointer is
    // overwritten.
    if (m_changingMessage && !m_changingMessage->IsDialogClosed())
        CUIItem::DestroyDeferred(Ptr<CUIItem>(m_changingMessage.Get()));
    m_changingMessage = ShowMessageDialog(owner, UniString(), manager.Translate("UI_info_changing"), UniString(), this,
                                          GetSkin(), Ptr<CUIItem>());
    // The event carries the variable's own name, which OnEvent compares with, and is addressed to
    // this page alone.
    if (CEventManager* events = manager.GetServices().events)
        events->PostDelayed(kRestartDelay, s_sound_forcestereo.GetName(), nullptr, this);
}

bool CGameMenuOptionsAudio::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    // The base goes first. After Detach it answers true to the restart event, so a restart still
    // pending then is not carried out.
    if (CGameMenuOptionsBase::OnEvent(name, parameter, frames, seconds))
        return true;
    if (name != s_sound_forcestereo.GetName())
        return false;
    GetManager().GetServices().options->RestartSoundEngine();
    if (const Ptr<CUIDialogQuestion> message = m_changingMessage)
    {
        // The member is cleared before the dialog is destroyed; the local pointer keeps the dialog
        // valid until then.
        m_changingMessage = nullptr;
        CUIItem::DestroyDeferred(Ptr<CUIItem>(message.Get()));
    }
    if (IsDisabled())
        SetDisabled(false);
    return true;
}

void CGameMenuOptionsAudio::OnDialogAnswer(int32_t dialogId, int32_t button)
{
    if (dialogId != kQuestionRestartNeeded)
        CGameMenuOptionsBase::OnDialogAnswer(dialogId, button);
}

// This message was not opened through OpenDialog, so the base does not know it and cannot close
// it. Its observer is removed first, so that closing it sends no answer to a page that is leaving.
void CGameMenuOptionsAudio::Detach()
{
    if (const Ptr<CUIDialogQuestion> message = m_changingMessage)
    {
        m_changingMessage = nullptr;
        message->ClearDialogObserver();
        if (!message->IsDialogClosed())
            CUIItem::DestroyDeferred(Ptr<CUIItem>(message.Get()));
    }
    CGameMenuOptionsBase::Detach();
}
