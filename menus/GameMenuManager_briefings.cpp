// HUD briefings: panels of "hud\briefing" shown one at a time once the
// ticker is idle, held for their voice-over (plus a second) or their text's
// reading time, and reported to the script ("BriefingEnd") when they close.
// The briefing channel runs on game time.

#include "menus/GameMenuManager.h"

#include "animatix/AnimatixText.h"
#include "console/definitions/GameVars.h"
#include "menus/GameStateQueries.h"
#include "script/ScriptCall.h"

// Keeps a queue of briefings in which just the front entry is active. AddBriefing appends to it,
// and UpdateBriefings moves the front entry along by the values stored in it: -1 in both m_playId
// and m_startTime means not started, -1 in m_duration means the length is undecided. GetVoiceName
// asks the script for the sound that may set that length. Closing queues an event through
// SendGameplayEvent, and removing the entry lets the next one start.
void CGameMenuManager::AddBriefing(const String& key, const UniString&, const String& portrait, bool isHint,
                                   int32_t eventTarget)
{
    CBriefing briefing;
    briefing.m_key = key;
    briefing.m_portrait = portrait;
    briefing.m_isHint = isHint;
    briefing.m_eventTarget = eventTarget;
    m_briefings.PushBack(briefing);
}

String CGameMenuManager::GetVoiceName(const String& key)
{
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
    CScriptObject name;
    if (!world.IsNull() && world.Exists("StringToSoundName"))
    {
        CScriptCall call;
        CScriptCall::Begin(world, call, "StringToSoundName");
        call.PushString(key.GetText());
        call.GetResult(name);
    }
    // With no script function or a null result this is the bare prefix; UpdateBriefings goes by
    // whether PlaySound accepts the name.
    return String("VO/strings/") + (name.IsNull() ? String() : name.ToString());
}

void CGameMenuManager::UpdateBriefings()
{
    if (m_briefings.Count() == 0)
        return;
    IGameMenuHudHost& host = *m_services.hud;
    CBriefing& briefing = m_briefings[0];
    const float now = host.GetGameTime();
    // m_startTime stays set after the first attempt, so a panel that failed to open, or was closed
    // below, is not started again.
    if (briefing.m_playId == -1 && briefing.m_startTime == -1.0f)
    {
        if (IsMessageAreaBusy(2.0f, 0) || !CallWorldUser("AllowBriefing").ToBool())
            return;
        briefing.m_startTime = now;
        briefing.m_duration = -1.0f;
        briefing.m_playId = host.StartAnimation(String("hud\\briefing"), 0.1f, 10000, false, true);
        host.PlaySound(String(briefing.m_isHint ? "gui/gui/sfx/hint_fade_in_2D" : "gui/gui/sfx/message_fade_in_2D"));
        if (briefing.m_playId != -1)
        {
            const int32_t play = briefing.m_playId;
            host.SetObjectSprite(play, "portrait_anim", String("frame_anim_") + briefing.m_portrait);
            host.SetObjectText(play, "text", UniString(String("LOC:") + briefing.m_key));
            host.SetObjectVisible(play, briefing.m_isHint ? "caption_hint" : "caption_message", true);
            host.SetDrawInPause(play, false);
            ++m_briefingsShown;
        }
        return;
    }
    if (now - briefing.m_startTime < 1.0f)
        return;
    if (briefing.m_duration == -1.0f)
    {
        const String voice = GetVoiceName(briefing.m_key);
        if (host.PlaySound(voice))
        {
            // Zero makes the time test below pass as soon as the voice block lets go, so the sound
            // alone decides the length.
            briefing.m_duration = 0.0f;
            briefing.m_voice = voice;
        }
        else
            briefing.m_duration = GetLocStringDefaultTime((String("LOC:") + briefing.m_key).GetText());
    }
    if (!briefing.m_voice.IsEmpty() && briefing.m_playId != -1)
    {
        if (briefing.m_voiceEndTime == -1.0f)
        {
            if (!host.IsSoundPlaying(briefing.m_voice))
                briefing.m_voiceEndTime = now;
            return;
        }
        // A voice found finished at 15 s closes the panel at 16 s: clearing m_voice lets that same
        // update fall through to the close.
        if (now - briefing.m_voiceEndTime < 1.0f)
            return;
        briefing.m_voice = String();
    }
    if (now >= briefing.m_startTime + briefing.m_duration && briefing.m_playId != -1)
    {
        host.StopAnimation(briefing.m_playId, 0.2f);
        host.PlaySound(String(briefing.m_isHint ? "gui/gui/sfx/hint_fade_out_2D" : "gui/gui/sfx/message_fade_out_2D"));
        briefing.m_playId = -1;
        if (briefing.m_eventTarget != -1 && !(briefing.m_isHint && g_enable_hints.GetInt() == 0))
            SendGameplayEvent(briefing.m_eventTarget, kGameplayEvent, String("BriefingEnd"));
    }
    // A text begun at 10 s with 4 s to read closes at 14 s and leaves the queue after 14.5 s. A
    // voiced entry has duration 0, so it goes in the update that closes it.
    if (now > briefing.m_startTime + briefing.m_duration + 0.5f)
        m_briefings.RemoveAt(0);
}
