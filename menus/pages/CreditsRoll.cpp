/*
 * Moves the credits on by one frame at a time, adding up step times and turning them into line
 * opacities and one scroll fraction. Advance does nothing until Start and then follows the path of
 * the mode given at construction. Both paths read the lines' positions first and write the scroll
 * fraction last, and both set the elapsed time and the next line back to 0 at the end, so the roll
 * repeats for as long as Advance is called.
 */
#include "menus/pages/CreditsRoll.h"

#include <algorithm>

namespace
{
// Menu mode: after the scroll ends, the last lines fade out over 0.5 s from
// 5 s on, and the roll restarts at 7.5 s.
constexpr float kMenuFadeStart = 5.0f;
constexpr float kMenuFadeEnd = 5.5f;
constexpr float kMenuRestart = 7.5f;
// End-of-game mode: the visible lines fade out from 5 s after the end and
// the roll restarts at 5.5 s.
constexpr float kEndFadeStart = 5.0f;
constexpr float kEndRestart = 5.5f;
// The band's upper edge sits this share of the screen below the band.
constexpr float kBandTopMargin = 0.022f;
} // namespace

// Taking at least one source line keeps the duration above 0, which the divisions by it need. 40
// source lines give 40 * 0.75 = 30 seconds.
CCreditsRoll::CCreditsRoll(ICreditsLines& lines, bool endOfGame, int32_t sourceLines)
    : m_lines(lines), m_endOfGame(endOfGame), m_duration(kSecondsPerLine * float(std::max(sourceLines, 1)))
{
}

void CCreditsRoll::ResetAlphas()
{
    const int32_t count = m_lines.GetLineCount();
    for (int32_t i = 0; i < count; ++i)
        m_lines.SetLineAlpha(i, m_endOfGame && m_lines.HasPicture(i) ? 1.0f : 0.0f);
}

void CCreditsRoll::Advance(float step, float viewportHeight)
{
    if (!m_started)
        return;
    if (m_endOfGame)
        AdvanceEndOfGame(step, viewportHeight);
    else
        AdvanceMenu(step);
}

void CCreditsRoll::AdvanceMenu(float step)
{
    const int32_t count = m_lines.GetLineCount();
    // Also covers an empty list, where index 0 is already past the end and no line may be queried.
    if (m_nextLine >= count)
        m_nextLine = -1;
    if (m_nextLine != -1)
    {
        const int32_t line = m_nextLine;
        const bool picture = m_lines.HasPicture(line);
        // A picture only has to be partly in view: one taller than the view would never be wholly
        // visible and would hold back all lines after it.
        const bool fits = picture ? m_lines.IsLinePartlyVisible(line) : m_lines.IsLineFullyVisible(line);
        // A line that does not fit stays the next line and is tried again each frame, until the
        // scroll has brought it into view.
        if (!fits)
            m_scrolling = true;
        else
        {
            m_lineTimer += step;
            // The fade itself takes 0.5 s, so a timer of 0.25 shows the line at half opacity.
            // Before scrolling starts the full second adds a pause of 0.5 s before the next line;
            // while scrolling, the next line follows directly. A line without text does not wait
            // at all.
            const float revealTime = m_scrolling ? 0.5f : 1.0f;
            if (m_lineTimer > revealTime || (!picture && m_lines.IsLineEmpty(line)))
            {
                m_lines.SetLineAlpha(line, 1.0f);
                m_lineTimer = 0.0f;
                m_nextLine = line + 1 >= count ? -1 : line + 1;
            }
            else
                m_lines.SetLineAlpha(line, m_lineTimer <= 0.5f ? 2.0f * m_lineTimer : 1.0f);
        }
    }
    if (!m_scrolling)
        return;
    m_elapsed += step;
    const float d = m_duration;
    float fraction = 1.0f;
    // The tests run from the latest moment to the earliest. With a duration of 30 s the scroll
    // ends at 30, the fade starts after 35 and the restart comes after 37.5; at 35.25 the opacity
    // is 1 - 2 * 0.25 = 0.5.
    if (m_elapsed > d + kMenuRestart)
    {
        m_elapsed = 0.0f;
        m_nextLine = 0;
        m_scrolling = false;
        for (int32_t i = 0; i < count; ++i)
            m_lines.SetLineAlpha(i, 0.0f);
        fraction = 0.0f;
    }
    else if (m_elapsed > d + kMenuFadeEnd)
        fraction = 1.0f;
    else if (m_elapsed > d + kMenuFadeStart)
    {
        const float alpha = 1.0f - 2.0f * (m_elapsed - kMenuFadeStart - d);
        // Walks up from the last line and stops at the first one out of view, so only the lines
        // still on screen at the end are touched.
        for (int32_t i = count - 1; i >= 0 && m_lines.IsLinePartlyVisible(i); --i)
            m_lines.SetLineAlpha(i, alpha);
    }
    else if (m_elapsed <= d)
        fraction = m_elapsed / d;
    m_lines.SetScrollFraction(fraction);
}

void CCreditsRoll::AdvanceEndOfGame(float step, float viewportHeight)
{
    const int32_t count = m_lines.GetLineCount();
    // Existing entries keep their values and new ones start at 0, so every line index below the
    // count has a fade state.
    m_fades.resize(size_t(std::max(count, 0)), 0.0f);
    // Lines enter strictly in order, several in one frame if they are already inside, and the
    // first one that is not yet inside holds back the rest.
    while (m_nextLine < count)
    {
        const int32_t line = m_nextLine;
        const bool inside =
            m_lines.HasPicture(line) ? m_lines.IsLinePartlyVisible(line) : m_lines.IsLineFullyVisible(line);
        if (!inside)
            break;
        // A restart does not clear m_fades, so the value left from the previous round is dropped
        // here.
        m_fades[size_t(line)] = 0.0f;
        m_visible.insert(line);
        ++m_nextLine;
    }

    // The window's share of 0.6 leaves 0.2 of the screen above and below it. For a viewport 1000
    // high the upper edge is at 222 and the lower edge at 800.
    const float band = (1.0f - kWindowHeightFraction) * 0.5f;
    const float upperEdge = (band + kBandTopMargin) * viewportHeight;
    const float lowerEdge = (1.0f - band) * viewportHeight;
    for (auto it = m_visible.begin(); it != m_visible.end();)
    {
        const int32_t line = *it;
        float& fade = m_fades[size_t(line)];
        float top = 0.0f;
        float height = 0.0f;
        m_lines.GetLineSpan(line, top, height);
        if (m_lines.HasPicture(line))
            m_lines.SetLineAlpha(line, 1.0f);
        else if (top > upperEdge)
        {
            // Still below the band's upper edge: fades in once wholly above
            // its lower edge.
            if (top + height <= lowerEdge)
            {
                // The fade state counts seconds and stops at 0.5, where the opacity reaches 1.
                // Without that cap a line would stay opaque for a while after crossing the upper
                // edge.
                fade = std::min(fade + step, 0.5f);
                m_lines.SetLineAlpha(line, 2.0f * fade);
            }
        }
        else
        {
            // Fading out runs the same state backwards, so a line that had only reached 0.3 starts
            // from opacity 0.6 without a jump.
            fade -= step;
            if (fade > 0.0f)
                m_lines.SetLineAlpha(line, 2.0f * fade);
            else
            {
                fade = 0.0f;
                m_lines.SetLineAlpha(line, 0.0f);
                // erase returns the following element, hence no increment on this path. The line
                // does not come back before the restart, because m_nextLine is already past it.
                it = m_visible.erase(it);
                continue;
            }
        }
        ++it;
    }

    m_elapsed += step;
    const float d = m_duration;
    float fraction;
    if (m_elapsed >= d + kEndRestart)
    {
        m_nextLine = 0;
        ResetAlphas();
        m_visible.clear();
        m_elapsed = 0.0f;
        fraction = 0.0f;
    }
    else if (m_elapsed >= d + kEndFadeStart)
    {
        // Runs after the loop above so that it overrides the opacities just written there, those
        // of pictures included. With a duration of 30 s and 35.25 s elapsed, f is 0.5.
        const float f = std::clamp(2.0f * (m_elapsed - d - kEndFadeStart), 0.0f, 1.0f);
        for (const int32_t line : m_visible)
            m_lines.SetLineAlpha(line, 1.0f - f);
        fraction = 1.0f;
    }
    else
        fraction = std::clamp(m_elapsed / d, 0.0f, 1.0f);
    m_lines.SetScrollFraction(fraction);
}
