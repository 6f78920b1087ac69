// HUD floating messages: texts typed into the "text" object of a 2D
// animation a script started, laid out once (wrapped, shrunk down to six
// sizes smaller), then scrolled two lines at a time when the box is full.
// A message lives as long as its animation.

#include "menus/GameMenuManager.h"
#include "menus/HudTextLines.h"

#include "ui/TextWrap.h"
#include "ui/UIWindowSkin.h"

#include <algorithm>
#include <cmath>

namespace
{
// Types out and scrolls messages kept in a map by id, each tied to the animation that frames it.
// UpdateFloatingMessages drops a message whose animation is gone and steps the others. The first
// step that finds the text object visible lays the text out, since wrapping needs the box size;
// later steps scroll, draw, then type. LastVisibleLine links these stages: scrolling raises it,
// and typing may go on only as far as it allows.
constexpr float kLineGap = 4.0f;
constexpr float kScrollWait = 3.0f;
// The 0.4 s after kScrollWait is the movement itself; the factor 2.5 in the scroll step maps it to
// 0..1, so these values must change together.
constexpr float kScrollEnd = 3.4f;

int32_t LastVisibleLine(float height, const CGameMenuManager::CFloatingMessage& message, float lineHeight)
{
    const int32_t count = int32_t(message.m_textLines.Count());
    // Index of the last line that fits whole. A 100-high box with lines of 21 plus the gap of 4
    // gives 100 / 25 - 1 = 3; scrolled up by 50 it gives 5. The clamp returns 0 for an empty text
    // or a box lower than one line.
    const int32_t last =
        int32_t((height + message.m_scrollBase + message.m_scrollOffset) / (lineHeight + kLineGap)) - 1;
    return std::clamp(last, 0, std::max(count - 1, 0));
}
} // namespace

int32_t CGameMenuManager::CreateFloatingMessage(const String& key, const UniString& text, int32_t playId)
{
    const int32_t id = m_floatingCounter++;
    CFloatingMessage& message = m_floatingMessages.Insert(id)->value;
    message.m_id = id;
    message.m_text = ReplaceKeyPlaceholders(text);
    message.m_key = key;
    message.m_playId = playId;
    message.m_font = GetTickerFont();
    return id;
}

void CGameMenuManager::PauseFloatingMessage(int32_t id, bool paused)
{
    if (auto* entry = m_floatingMessages.Find(id))
        entry->value.m_paused = paused;
}

float CGameMenuManager::GetFloatingMessageTime(int32_t id) const
{
    // Zero stands for an unknown id as well as for a message whose voice is playing.
    return FindFloatingMessage(id) != nullptr ? FindFloatingMessage(id)->m_duration : 0.0f;
}

void CGameMenuManager::UpdateFloatingMessages()
{
    // The ids are copied first because removing entries while walking the map would disturb the
    // iteration.
    TDynArray<int32_t> ids;
    for (const auto& entry : m_floatingMessages)
        ids.PushBack(entry.key);
    for (uint32_t i = 0; i < ids.Count(); ++i)
    {
        auto* entry = m_floatingMessages.Find(ids[i]);
        if (entry == nullptr)
            continue;
        if (!m_services.hud->HasAnimation(entry->value.m_playId))
        {
            m_floatingMessages.Remove(ids[i]);
            continue;
        }
        UpdateFloatingMessage(entry->value);
    }
}

// Wraps the text at the current font and steps the size down until the last line fits or no
// smaller step is left. Each new size needs a fresh wrap, as line breaks move with the character
// widths. Whatever still does not fit is left to scrolling.
void CGameMenuManager::LayOutFloatingMessage(CFloatingMessage& message, float width, float height)
{
    IGameMenuHudHost& host = *m_services.hud;
    const int32_t minSize = GetFontSizeFromName(message.m_font) - 6;
    int32_t last = 0;
    for (;;)
    {
        TDynArray<SHudTextLine> lines;
        WrapHudText(message.m_text,
                    [&](const UniString& paragraph, TDynArray<UniString>& wrapped) {
                        host.WrapText(paragraph, width, message.m_font, wrapped);
                    },
                    lines);
        message.m_textLines.Clear();
        message.m_lineAttributes.Clear();
        for (const SHudTextLine& line : lines)
        {
            message.m_textLines.PushBack(line.text);
            message.m_lineAttributes.PushBack(line.attributes);
        }
        last = LastVisibleLine(height, message, host.GetLineHeight(message.m_font));
        if (last >= int32_t(message.m_textLines.Count()) - 1)
            break;
        const String smaller = StepFontSize(message.m_font, minSize, 99, 1);
        if (smaller.IsEmpty())
            break;
        message.m_font = smaller;
    }
    const int32_t count = int32_t(message.m_textLines.Count());
    TDynArray<UniString> words;
    if (count > 0)
        message.m_textLines[uint32_t(last)].Split(UniString(u" "), words);
    // Layout is where the voice starts, so running it again for a message would play the voice
    // again.
    if (m_services.hud->PlaySound(GetVoiceName(message.m_key)))
    {
        message.m_duration = 0.0f;
        return;
    }
    // Reading time comes from the words of the last visible line, capped at 3 s, plus 3 s for each
    // line above it. Three words with last = 2 give 2.75 + 6 = 8.75 s.
    message.m_duration = std::min(2.0f + 0.25f * float(words.Count()), 3.0f) + 3.0f * float(last);
    // Hidden lines add time per two-line scroll: 7 lines with last = 2 leave 4, so 3 + 3.2 * 2 =
    // 9.4 s more. An odd line left over is rounded away.
    if (last + 1 < count)
        message.m_duration += 3.0f + 3.2f * float((count - last - 1) / 2);
}

void CGameMenuManager::UpdateFloatingMessage(CFloatingMessage& message)
{
    IGameMenuHudHost& host = *m_services.hud;
    const int32_t play = message.m_playId;
    host.SetPlayVisible(play, true);
    host.SetPlayPaused(play, false);
    // A hidden or empty text returns before any timer moves, so typing waits until the object
    // shows, and before the clip rectangle is set.
    if (!host.HasObject(play, "text") || !host.IsObjectVisible(play, "text") || message.m_text.IsEmpty())
        return;
    // Pausing freezes typing and scrolling, but the message is still drawn.
    const float dt = message.m_paused ? 0.0f : host.GetGameDelta();
    float cx = 0.0f, cy = 0.0f, w = 0.0f, h = 0.0f;
    host.GetObjectBox(play, "text", cx, cy, w, h);
    const float screenHeight = m_services.application->GetViewportHeight();
    // The box is measured upwards and the clip rectangle downwards: with a screen height of 1080,
    // cy = 200 and h = 100, the top is 830 and the bottom 930.
    const int32_t top = int32_t((screenHeight - cy) - h / 2.0f);
    const int32_t bottom = int32_t((screenHeight - cy) + h / 2.0f);
    const int32_t left = int32_t(cx - w / 2.0f);
    const int32_t right = int32_t(cx + w / 2.0f);
    host.SetClipRect(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    if (message.m_textLines.Count() == 0)
        LayOutFloatingMessage(message, w, h);
    const float lineHeight = host.GetLineHeight(message.m_font);
    const int32_t count = int32_t(message.m_textLines.Count());
    const int32_t last = LastVisibleLine(h, message, lineHeight);
    auto lineLength = [&](int32_t line) {
        return line < count ? message.m_textLines[uint32_t(line)].Length() : 0;
    };

    // Scrolling: a full box waits, then moves up two lines.
    const bool startsScroll = last < count - 1 && message.m_curLine == last &&
                              message.m_curChar >= lineLength(last) - 1;
    if (message.m_scrolling || startsScroll)
    {
        if (message.m_scrollWait == 0.0f && !message.m_scrolling)
            message.m_scrolling = true;
        message.m_scrollWait += dt;
        // With a line step of 25 the full move is 50; at a wait of 3.2 s half of it, 25, is done.
        // The offset also counts in LastVisibleLine, so newly uncovered lines can be typed during
        // the move.
        if (message.m_scrollWait > kScrollWait || last == count - 1)
            message.m_scrollOffset =
                (lineHeight + kLineGap) * 2.0f * std::clamp((message.m_scrollWait - kScrollWait) * 2.5f, 0.0f, 1.0f);
        // Reaching the last line of the text ends the move early, so with one hidden line left the
        // text rises by about one line instead of two.
        if (message.m_scrollWait >= kScrollEnd || last == count - 1)
        {
            // The offset goes into the base as it is cleared, so their sum, and with it the drawn
            // position, does not jump.
            message.m_scrollBase += message.m_scrollOffset;
            message.m_scrolling = false;
            message.m_scrollWait = 0.0f;
            message.m_scrollOffset = 0.0f;
        }
    }

    if (host.HasObject(play, "arrows"))
    {
        // The arrows appear once the first full box starts its wait, and go when no line is left
        // below.
        const bool show = last < count - 1 &&
                          (message.m_scrolling || message.m_scrollOffset > 0.0f || message.m_scrollBase > 0.0f);
        if (show != host.IsObjectVisible(play, "arrows"))
        {
            if (show)
                host.StartObject(play, "arrows", 0.0f, 1.0f, false);
            else
                host.SetObjectVisible(play, "arrows", false);
        }
    }

    // Drawing from the box's top-left corner, raised by the scroll.
    const float originX = cx - 0.5f * w;
    const float originY = cy + 0.5f * h + message.m_scrollOffset + message.m_scrollBase;
    const float a = host.GetObjectAlpha(play, "text") * host.GetDrawAlpha(play);
    const uint32_t colour = (uint32_t(int32_t(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f)) << 24) | 0x19DDF4u;
    const float stereo = host.GetStereoDist(play);
    // Lines already scrolled past are drawn as well; the clip rectangle cuts them off.
    for (int32_t i = 0; i <= message.m_curLine && i < count; ++i)
    {
        const UniString& line = message.m_textLines[uint32_t(i)];
        // m_curChar is the index of the last typed character, hence the + 1 for a length.
        const UniString shown = i < message.m_curLine ? line : line.Mid(0, message.m_curChar + 1);
        const TDynArray<uint32_t>& attributes = message.m_lineAttributes[uint32_t(i)];
        host.DrawText(message.m_font, shown, originX, originY - float(i) * (lineHeight + kLineGap), colour, stereo,
                      attributes.Empty() ? nullptr : attributes.Data());
    }

    // Typing up to the last visible line.
    if (message.m_curLine < last || message.m_curChar < lineLength(message.m_curLine) - 1)
    {
        message.m_typeTimer += dt;
        // Drawn once per update: a random value of 0 gives 0.01 s per character, 32767 gives 0.05
        // s.
        const float step = 0.01f + 0.04f * float(m_hudRandom.Next()) / 32767.0f;
        if (message.m_typeTimer >= 0.03f)
            host.PlaySound(String("gui/gui/sfx/select"));
        // Time left over carries to the next update: 0.05 s at a step of 0.02 types two characters
        // and keeps 0.01.
        while (message.m_typeTimer >= step)
        {
            ++message.m_curChar;
            if (message.m_curChar > lineLength(message.m_curLine) - 1)
            {
                if (message.m_curLine >= last)
                {
                    // Parks the index on the final character, or on 0 for an empty line, which is
                    // the state the scroll test looks for when more lines follow.
                    message.m_curChar = std::max(lineLength(message.m_curLine) - 1, 0);
                    break;
                }
                message.m_curChar = 0;
                ++message.m_curLine;
            }
            message.m_typeTimer -= step;
        }
    }
    host.ClearClipRect();
}
