#pragma once
// What the 2D animation's texts reach in the program: the font manager's
// line heights and measures, and the font drawing of a text record into the
// frame's text bucket (48) with the frame's text run that names its slice
// of the bucket in the 2D-animation target.
//
// Threads: the thread that gathers a tree (main thread; the loading thread
// while the main thread only waits).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "animatix/AnimatixText.h"

class CFontManager;
class CRenderer;
class CReportWriter;

class CAnimatixFontsAdapter : public IAnimatixFonts
{
public:
    // Neither is owned; both outlive the adapter. frameCounter tells the
    // frames apart (the glyph offset starts again in each).
    CAnimatixFontsAdapter(CFontManager& fonts, CRenderer& renderer, std::function<uint32_t()> frameCounter);

    float GetLineHeight(const String& font) override;
    float MeasureTextW(const char16_t* text, const String& font) override;
    void MeasureTextBlockW(const char16_t* text, const String& font, float& width, float& height) override;
    uint32_t DrawText(const SAnimatixTextDraw& draw) override;

    // "texts drawn in the last frame: "..." | ...", each as a player reads
    // it (ShownText: a key's cap as "[E]"), or "none"; the last frame that
    // drew a text.
    void Report(CReportWriter& out) const;

private:
    CFontManager& m_fonts;
    CRenderer& m_renderer;
    std::function<uint32_t()> m_frameCounter;
    uint32_t m_frame = 0xFFFFFFFFu;
    // Glyph records the frame's texts put into bucket 48 so far.
    uint32_t m_glyphOffset = 0;
    // The texts as shown: this frame's so far, and the last frame's that
    // drew any.
    std::vector<std::string> m_frameTexts;
    std::vector<std::string> m_lastTexts;
};
