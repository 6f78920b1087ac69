#pragma once

// The credits roll's timing: which line is revealed next, how far the list
// has scrolled, and the opacity each line shows, frame by frame. The lines
// themselves (labels in a scrolled list) stay with the page; the roll reads
// where they stand through ICreditsLines and writes their opacity and the
// scroll position back. Two modes:
// - menu: lines fade in one after another while they fit the view; once one
//   does not, the list scrolls (over 0.75 s per source line), the last lines
//   fade out 5 s after the end and the roll restarts from the top 7.5 s
//   after the end. A text that fits never scrolls.
// - end of game: the list scrolls from the first frame; lines fade in and
//   out inside a band of the screen, and the roll restarts 5.5 s after the
//   end of the scroll.
// Main thread only.

#include <cstdint>
#include <set>
#include <vector>

class ICreditsLines
{
public:
    virtual ~ICreditsLines() = default;
    virtual int32_t GetLineCount() const = 0;
    // The line's item lies wholly inside the list's view.
    virtual bool IsLineFullyVisible(int32_t line) const = 0;
    // At least part of the line's item is inside the list's view.
    virtual bool IsLinePartlyVisible(int32_t line) const = 0;
    // The line's label shows a picture.
    virtual bool HasPicture(int32_t line) const = 0;
    // The line's label has no text.
    virtual bool IsLineEmpty(int32_t line) const = 0;
    // The line's label's top and height in screen pixels (y down).
    virtual void GetLineSpan(int32_t line, float& top, float& height) const = 0;
    // 0: invisible; 1 or more: the line's own colours; between: their alpha
    // scaled.
    virtual void SetLineAlpha(int32_t line, float factor) = 0;
    // The list's vertical scroll position, 0 to 1 of its range.
    virtual void SetScrollFraction(float fraction) = 0;
};

class CCreditsRoll
{
public:
    // Seconds of scrolling per source line.
    static constexpr float kSecondsPerLine = 0.75f;
    // End-of-game mode: the window's share of the screen height.
    static constexpr float kWindowHeightFraction = 0.6f;

    // sourceLines: the number of source lines of the text (at least 1), which
    // sets the scroll duration.
    CCreditsRoll(ICreditsLines& lines, bool endOfGame, int32_t sourceLines);

    // The roll runs from the next Advance on.
    void Start() { m_started = true; }
    // One frame: step is the real frame time times the speed; the viewport
    // height places the end-of-game band. Nothing before Start.
    void Advance(float step, float viewportHeight);

    // Every line's opacity as a roll starts: end-of-game pictures shown,
    // everything else invisible.
    void ResetAlphas();

    bool IsStarted() const { return m_started; }
    bool IsScrolling() const { return m_scrolling; }
    float GetDuration() const { return m_duration; }
    float GetElapsed() const { return m_elapsed; }
    // The next line to reveal; -1 once all are (menu mode).
    int32_t GetNextLine() const { return m_nextLine; }
    // End-of-game mode: the lines inside the band.
    const std::set<int32_t>& GetVisibleLines() const { return m_visible; }

private:
    void AdvanceMenu(float step);
    void AdvanceEndOfGame(float step, float viewportHeight);

    ICreditsLines& m_lines;
    bool m_endOfGame;
    float m_duration;
    float m_elapsed = 0.0f;
    float m_lineTimer = 0.0f;
    int32_t m_nextLine = 0;
    bool m_started = false;
    bool m_scrolling = false;
    std::set<int32_t> m_visible;
    // End-of-game mode: each line's fade state, 0 to 0.5.
    std::vector<float> m_fades;
};
