// HUD messages: the frame's order of the three channels, the ticker (queue,
// typing, scrolling, fading and drawing), the QMenu texts that feed it, and
// clearing. Briefings and floating messages have files of their own.

#include "menus/GameMenuManager.h"
#include "menus/HudTextLines.h"

#include "animatix/AnimatixText.h"
#include "console/definitions/GameVars.h"
#include "console/definitions/RendererVars.h"
#include "save/Users.h"
#include "ui/UIWindowSkin.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Longest step the ticker takes at once: a frame of 0.1 s runs as 0.03, 0.03, 0.03 and the
// remainder of about 0.01, so typing keeps its pace at low frame rates.
constexpr float kTickerStep = 0.03f;
// Also the mark of a text's last line: StepTicker compares a line's spacing with this value to see
// whether the text goes on. The two spacings must therefore stay different and be stored
// unchanged.
constexpr float kLastLineSpacing = 1.5f;
constexpr float kLineSpacing = 1.1f;

// A translated text used as a format: only %s and %ls take the arguments,
// in order, while there are any; "%%" gives "%"; anything else stays as it
// stands. A translation is outside data, so its conversions must never read
// arguments that are not there.
UniString FormatTranslated(const UniString& format, const UniString* args, int32_t count)
{
    std::u16string out;
    const char16_t* p = format.GetText();
    int32_t used = 0;
    while (*p != 0)
    {
        if (p[0] == u'%' && p[1] == u'%')
        {
            out += u'%';
            p += 2;
            continue;
        }
        // The tests run left to right and stop at the terminator, so a lone "%" at the end reads
        // nothing beyond it. With one argument "A", "%s %s" gives "A %s".
        const int32_t length = p[0] != u'%' ? 0 : p[1] == u's' ? 2 : (p[1] == u'l' && p[2] == u's') ? 3 : 0;
        if (length != 0 && used < count)
        {
            out += args[used++].GetText();
            p += length;
            continue;
        }
        out += *p++;
    }
    return UniString(out.c_str());
}

// The units shown of a line typed up to typed: a key's cap comes whole, as
// the key it names, once its first unit is typed.
int32_t TypedUnits(const CGameMenuManager::CMessage& line, int32_t typed)
{
    const TDynArray<uint32_t>& attributes = line.m_attributes;
    // The top byte of a unit's attribute is 1 to 32 within a key's cap.
    const auto inCap = [&](int32_t i) {
        const uint32_t value = attributes[uint32_t(i)] >> 24;
        return value >= 1 && value <= 32;
    };
    // Also the way out for a line without attributes; past this check the indices below fit the
    // array.
    if (typed <= 0 || attributes.Count() != uint32_t(line.m_text.Length()))
        return typed;
    int32_t end = typed;
    // With a cap on units 4 to 6 and typed at 5, unit 4 is the last one shown, so the end moves on
    // to 7 and the whole cap appears.
    while (end < int32_t(attributes.Count()) && inCap(typed - 1) && inCap(end))
        ++end;
    return end;
}

// A line's attributes for the font, null for a line without a key's cap.
const uint32_t* Attributes(const CGameMenuManager::CMessage& line)
{
    return line.m_attributes.Empty() ? nullptr : line.m_attributes.Data();
}
} // namespace

const String& CGameMenuManager::GetTickerFont() const
{
    // Static, because a reference is returned and must outlive the call when there is no skin.
    static const String none;
    const Ptr<CUIWindowSkin>& skin = m_menuSkin.GetSkin();
    return skin ? skin->fonts[2] : none;
}

float CGameMenuManager::RandomUnit()
{
    // Generator values from 0 to 32767 give 0 up to but not including 1, so int32_t(4.0f *
    // RandomUnit()) is 0 to 3.
    return float(m_hudRandom.Next()) / 32768.0f;
}

// ---- Feeding the ticker

void CGameMenuManager::QueueMessage(const UniString& text, int32_t kind, int32_t scriptId)
{
    // Measured from the height, so lines break alike on wide and narrow screens: 756 units at a
    // height of 1080.
    const float width = 0.7f * m_services.application->GetViewportHeight();
    TDynArray<SHudTextLine> lines;
    WrapHudText(ReplaceKeyPlaceholders(text),
                [&](const UniString& paragraph, TDynArray<UniString>& wrapped) {
                    m_services.hud->WrapText(paragraph, width, GetTickerFont(), wrapped);
                },
                lines);
    for (uint32_t i = 0; i < lines.Count(); ++i)
    {
        // The rising key keeps the order of arrival; StepTicker takes its next line from the front
        // of this container.
        CMessage& message = m_messageQueue.Insert(m_messageCounter++)->value;
        const bool last = i + 1 == lines.Count();
        message.m_text = lines[i].text;
        message.m_attributes = lines[i].attributes;
        message.m_kind = kind;
        message.m_spacing = last ? kLastLineSpacing : kLineSpacing;
        // Only the last line carries the script's id, so a text of three lines reports
        // MessageShown once, when its end has been typed, and not three times.
        message.m_scriptId = last ? scriptId : -1;
    }
}

void CGameMenuManager::AddHint(const UniString& text, int32_t scriptId)
{
    if (g_enable_hints.GetInt() != 0)
        QueueMessage(Translate("UI_prefix_hint") + text, 1, scriptId);
}

void CGameMenuManager::ObjectiveAdded(const UniString& title, const String& status)
{
    // An objective added with another status is not announced.
    if (status == String("Available"))
        QueueMessage(Translate("UI_message_objective_added") + u"\n" + title, 3, -1);
}

void CGameMenuManager::ObjectiveChanged(const UniString& title, const String& status)
{
    const char* key = status == String("Completed") ? "UI_message_objective_completed"
                      : status == String("Failed")  ? "UI_message_objective_failed"
                                                    : nullptr;
    // Any status but these two leaves the key null and queues nothing.
    if (key != nullptr)
        QueueMessage(Translate(key) + u"\n" + title, 3, -1);
}

void CGameMenuManager::SecretFound()
{
    QueueMessage(Translate("UI_msg_secret_found"), 5, -1);
}

void CGameMenuManager::LevelUp(int32_t)
{
    QueueMessage(Translate("UI_msg_level_up"), 2, -1);
}

void CGameMenuManager::AchievementUnlockedMessage(const String& titleKey, int32_t tier)
{
    // Both arguments are made up front; a negative tier means an achievement without tiers, and
    // then only the title is passed. Tiers above 3 are shown as 3.
    const UniString args[2] = {Translate(titleKey.GetText()), GetDifficultyText(std::min(tier, 3))};
    if (tier < 0)
        QueueMessage(FormatTranslated(Translate("UI_msg_achiev_unlocked"), args, 1), 4, -1);
    else
        QueueMessage(FormatTranslated(Translate("UI_msg_achiev_unlocked_tier"), args, 2), 4, -1);
}

namespace
{
// Tiers above 3 are reported as 3.
void ReportAchievement(IUsers& users, const String& name, int32_t tier, bool unlocked)
{
    const int32_t user = users.GetActiveUserIndex();
    if (tier < 0)
    {
        users.UnlockAchievement(name.GetText(), unlocked, user);
        return;
    }
    // Tiers add up: tier 2 reports the name with _tier0, _tier1 and _tier2. Locking goes through
    // the same range.
    for (int32_t i = 0; i <= std::min(tier, 3); ++i)
        users.UnlockAchievement((std::string(name.GetText()) + "_tier" + std::to_string(i)).c_str(), unlocked, user);
}
} // namespace

void CGameMenuManager::AchievementUnlocked(const String& name, const String&, int32_t tier)
{
    ReportAchievement(*m_services.userService, name, tier, true);
}

void CGameMenuManager::AchievementLocked(const String& name, int32_t tier)
{
    ReportAchievement(*m_services.userService, name, tier, false);
}

float CGameMenuManager::GetTextDefaultTime(const UniString& text) const
{
    return GetLocStringDefaultTime(BuildText(text));
}

void CGameMenuManager::ClearMessages(bool clearTicker)
{
    if (!r_show_grid.IsReadOnly())
        r_show_grid.SetInt(0);
    IGameMenuHudHost& host = *m_services.hud;
    if (clearTicker)
    {
        // Keys are gathered first, since removing entries during the walk would disturb it.
        // Achievement messages, queued as kind 4, stay in the queue.
        TDynArray<int32_t> drop;
        for (const auto& entry : m_messageQueue)
            if (entry.value.m_kind != 4)
                drop.PushBack(entry.key);
        for (uint32_t i = 0; i < drop.Count(); ++i)
            m_messageQueue.Remove(drop[i]);
        for (CMessageLine& line : m_lines)
            line.m_text = UniString();
    }
    // A play id of -1 stands for a briefing with no animation to stop.
    for (uint32_t i = 0; i < m_briefings.Count(); ++i)
        if (m_briefings[i].m_playId != -1)
            host.StopAnimation(m_briefings[i].m_playId, 0.0f);
    for (const auto& entry : m_floatingMessages)
        host.StopAnimation(entry.value.m_playId, 0.0f);
    m_floatingMessages.Clear();
    m_briefings.Clear();
}

// Busy means a line is waiting, a shown line is younger than minAge, or more than maxLines are up.
// With maxLines 2, three old lines are busy and two are not.
bool CGameMenuManager::IsMessageAreaBusy(float minAge, int32_t maxLines) const
{
    if (!m_messageQueue.Empty())
        return true;
    int32_t shown = 0;
    for (const CMessageLine& line : m_lines)
    {
        if (line.m_text.IsEmpty())
            continue;
        if (line.m_age < minAge)
            return true;
        ++shown;
    }
    return shown > maxLines;
}

// ---- The frame

void CGameMenuManager::UpdateHudMessages()
{
    if (m_loadingScreen)
    {
        m_services.hud->ClearSurroundMonitors();
        return;
    }
    const uint32_t pause = m_services.application->GetPauseFlags();
    // Briefings go on under an ordinary pause and stop only for the full stop; floating messages
    // and the ticker need no pause flag at all.
    if ((pause & IGameMenuApplication::kPauseFullStop) == 0)
        UpdateBriefings();
    if (pause != 0)
        return;
    UpdateFloatingMessages();
    UpdateTicker();
}

void CGameMenuManager::UpdateTicker()
{
    // A delta of 0 takes no step, but the lines are still drawn.
    float remaining = m_services.hud->GetGameDelta();
    while (remaining > 0.0f)
    {
        const float step = std::min(remaining, kTickerStep);
        StepTicker(step);
        remaining -= step;
    }
    DrawTicker();
}

// The state is 0 for waiting, 1 for typing the line in place 0 and 2 for scrolling all lines up by
// one place. Messages enter at place 0 and move towards the last place.
void CGameMenuManager::StepTicker(float step)
{
    IGameMenuHudHost& host = *m_services.hud;
    m_scrollClock += step;
    m_blinkClock += step;
    if (m_blinkClock > m_blinkPeriod)
        m_blinkClock = 0.0f;
    CMessageLine& newest = m_lines[0];
    // With place 0 free the next message is taken. With it filled, the lines scroll only once the
    // last place is empty, which DrawTicker sees to when a line has faded.
    if (m_tickerState == 0)
    {
        if (m_messageQueue.Empty())
            return;
        if (newest.m_text.IsEmpty())
        {
            const auto first = m_messageQueue.begin();
            const int32_t key = first->key;
            // Copies the message part only; the fields that belong to the place on screen are set
            // below.
            static_cast<CMessage&>(newest) = first->value;
            m_messageQueue.Remove(key);
            const CMessageLine& older = m_lines[1];
            const int32_t count = newest.m_text.Length();
            newest.m_age = 0.0f;
            // At least 3 s, or 0.08 s a character of this line or the one before, whichever is
            // longer: 50 characters give 4 s.
            newest.m_duration = std::max({3.0f, 0.08f * float(count), 0.08f * float(older.m_text.Length())});
            // Centred by the width of the whole line, so the text does not move while it is typed.
            newest.m_x = (m_services.application->GetViewportWidth() - host.MeasureText(GetTickerFont(), newest.m_text)) /
                         2.0f;
            newest.m_y = 0.0f;
            m_tickerState = 1;
            const bool continues = !older.m_text.IsEmpty() && older.m_spacing != kLastLineSpacing;
            // A new text starts at -1 to -4, and the ticks up to 1 show just the blinking cursor.
            // A line that continues the text above starts at 0 and so waits less.
            m_typedChars = continues ? 0 : -1 - int32_t(4.0f * RandomUnit());
            // With nothing queued, typing ends once the tick count is past the line's length by
            // more than 2 to 5.
            m_lineEndTicks = count + 2 + int32_t(4.0f * RandomUnit());
            m_typingDelay = m_blinkPeriod * 0.5f;
            ++m_hudLinesShown;
        }
        else if (m_lines[kMessagePlaces - 1].m_text.IsEmpty())
        {
            m_scrollClock = 0.0f;
            m_tickerState = 2;
            // The clock runs at double rate, so a last line's 0.45 takes about 0.225 s and an
            // inner line's 0.33 about 0.165 s.
            m_scrollTime = 0.3f * newest.m_spacing;
        }
        return;
    }
    if (m_tickerState == 1)
    {
        // While a line is typed its age serves as the typing clock, which is why DrawTicker does
        // not age it in this state.
        newest.m_age += step;
        if (newest.m_age < m_typingDelay)
            return;
        ++m_typedChars;
        const int32_t count = newest.m_text.Length();
        // Past its end, a line gives way at once to a waiting message; otherwise the cursor
        // lingers until the end ticks are used up.
        if (m_typedChars > count && (!m_messageQueue.Empty() || m_typedChars > m_lineEndTicks))
        {
            if (newest.m_scriptId != -1)
                SendGameplayEvent(newest.m_scriptId, kGameplayEvent, String("MessageShown"));
            if (!m_messageQueue.Empty())
            {
                m_tickerState = 2;
                m_scrollClock = 0.0f;
                m_scrollTime = 0.3f * newest.m_spacing;
            }
            else
                m_tickerState = 0;
            return;
        }
        // Takes off only the delay that was due, so time left over counts towards the next
        // character.
        newest.m_age -= m_typingDelay;
        if (m_typedChars > count)
            m_typingDelay = m_blinkPeriod * 0.5f;
        else if (m_typedChars >= 1)
        {
            m_typingDelay = 0.01f + 0.02f * RandomUnit();
            host.PlaySound(String("gui/gui/sfx/select"));
        }
        return;
    }
    // Scrolling: the clock runs at twice the step rate.
    m_scrollClock += step;
    const float shift = host.GetLineHeight(GetTickerFont()) * newest.m_spacing;
    if (m_scrollClock >= m_scrollTime)
    {
        // Reset before the copy, so the line starts its display time at its new place.
        newest.m_age = 0.0f;
        // From the last place down, so no line is overwritten before it has been copied; what
        // stood in the last place is dropped.
        for (int32_t i = kMessagePlaces - 1; i >= 1; --i)
        {
            m_lines[i] = m_lines[i - 1];
            m_lines[i].m_y -= shift;
        }
        newest.m_text = UniString();
        m_tickerState = 0;
        // The shift is now part of each line's m_y; keeping it here as well would move the lines
        // twice.
        m_scrollShift = 0.0f;
        return;
    }
    // Quick at first and slow at the end: at half the time the lines have covered about 0.71 of
    // the way.
    m_scrollShift = shift * std::sin(1.5707964f * std::clamp(m_scrollClock / m_scrollTime, 0.0f, 1.0f));
}

void CGameMenuManager::DrawTicker()
{
    IGameMenuHudHost& host = *m_services.hud;
    const String& font = GetTickerFont();
    const float height = m_services.application->GetViewportHeight();
    const float base = 0.82f * height;
    const float delta = host.GetGameDelta();
    const uint32_t colour = GetPrimaryColour() & 0x00FFFFFFu;
    int32_t alpha = int32_t(GetPrimaryColour() >> 24);
    // A pause flag other than 2 dims the text to half: an alpha of 255 becomes 128.
    if ((m_services.application->GetPauseFlags() & ~2u) != 0)
        alpha = int32_t(float(alpha + 1) * 0.5f);
    const bool cursorOn = m_blinkClock <= 0.5f * m_blinkPeriod;
    for (int32_t i = 0; i < kMessagePlaces; ++i)
    {
        CMessageLine& line = m_lines[i];
        if (line.m_text.IsEmpty())
            continue;
        const float x = line.m_x;
        // UI pixels grow downwards; the text drawer's rows grow upwards.
        const float y = height - (line.m_y - m_scrollShift + base);
        if (i == 0 && m_tickerState == 1)
        {
            const uint32_t c = colour | (uint32_t(alpha) << 24);
            const int32_t count = line.m_text.Length();
            if (m_typedChars < 1)
            {
                if (cursorOn)
                    host.DrawText(font, UniString(u"_"), x, y, c, 0.0f);
                continue;
            }
            // The tick count runs past the length during the closing ticks, hence the minimum.
            const UniString typed = line.m_text.Mid(0, TypedUnits(line, std::min(m_typedChars, count)));
            host.DrawText(font, typed, x, y, c, 0.0f, Attributes(line));
            // No cursor once the line is complete and another one waits, as it is about to scroll
            // away.
            if (cursorOn && !(!m_messageQueue.Empty() && m_typedChars > count))
                host.DrawText(font, UniString(u"_"), x + host.MeasureText(font, typed), y, c, 0.0f);
            continue;
        }
        line.m_age += delta;
        // The fade takes 0.3 s: a line with a duration of 4 s is at half alpha at 4.15 s and is
        // removed after 4.3 s.
        if (line.m_age > line.m_duration + 0.3f)
        {
            line.m_text = UniString();
            continue;
        }
        // A fading line lowers the alpha for itself and every older line.
        if (line.m_age > line.m_duration)
            alpha = int32_t((1.0f - (line.m_age - line.m_duration) * 3.3333333f) * float(alpha) + 0.5f);
        host.DrawText(font, line.m_text, x, y, colour | (uint32_t(std::clamp(alpha, 0, 255)) << 24), 0.0f,
                      Attributes(line));
    }
}
