/*
 * Passes text measures straight to the font manager and turns each text draw into glyph records
 * plus a text run in the renderer's main frame. The run's first and count mark that text's slice
 * of the records, so the offset has to advance in the order of the draws. The first draw with a
 * new frame number restarts both the offset and the list of texts that Report prints.
 */
#include "program/AnimatixTextWiring.h"

#include "program/ProgramReport.h"
#include "program/ShownText.h"

#include "render/RenderFrameData.h"
#include "render/Renderer.h"
#include "resources/FontManager.h"

CAnimatixFontsAdapter::CAnimatixFontsAdapter(CFontManager& fonts, CRenderer& renderer,
                                             std::function<uint32_t()> frameCounter)
    : m_fonts(fonts)
    , m_renderer(renderer)
    , m_frameCounter(std::move(frameCounter))
{
}

float CAnimatixFontsAdapter::GetLineHeight(const String& font)
{
    return m_fonts.GetLineHeight(font);
}

float CAnimatixFontsAdapter::MeasureTextW(const char16_t* text, const String& font)
{
    return m_fonts.MeasureTextW(text, font);
}

void CAnimatixFontsAdapter::MeasureTextBlockW(const char16_t* text, const String& font, float& width,
                                              float& height)
{
    m_fonts.MeasureTextBlockW(text, font, width, height);
}

uint32_t CAnimatixFontsAdapter::DrawText(const SAnimatixTextDraw& draw)
{
    // An empty counter function reads as frame 0. m_frame starts at 0xFFFFFFFF, so the first draw
    // still takes the reset below.
    const uint32_t frame = m_frameCounter ? m_frameCounter() : 0;
    if (frame != m_frame)
    {
        m_frame = frame;
        m_glyphOffset = 0;
        if (!m_frameTexts.empty())
            m_lastTexts.swap(m_frameTexts);
        // After a swap this list holds the older frame's texts, which are dropped here.
        m_frameTexts.clear();
    }
    m_frameTexts.push_back(ShownText(draw.text, std::char_traits<char16_t>::length(draw.text), draw.attributes));
    const int glyphs = m_fonts.DrawTextBlockW(draw.position, draw.colour, draw.text, draw.font, draw.style,
                                              draw.align, draw.layer, draw.scale, draw.depth, draw.attributes,
                                              draw.lineSpacing, draw.smallBreakMode);
    uint32_t index = 0;
    SRenderTextRun& run = m_renderer.GetMainFrame().AddTextRun(index);
    run.first = m_glyphOffset;
    // A negative glyph count becomes an empty run and leaves the offset alone. Draws of 5 and then
    // 3 glyphs give first 0, count 5 and first 5, count 3.
    run.count = uint32_t(glyphs > 0 ? glyphs : 0);
    run.x0 = draw.uvMin.x;
    run.y0 = draw.uvMin.y;
    run.x1 = draw.uvMax.x;
    run.y1 = draw.uvMax.y;
    m_glyphOffset += run.count;
    return index;
}

void CAnimatixFontsAdapter::Report(CReportWriter& out) const
{
    const std::vector<std::string>& texts = m_frameTexts.empty() ? m_lastTexts : m_frameTexts;
    std::string line;
    for (const std::string& text : texts)
        line += (line.empty() ? "\"" : " | \"") + text + "\"";
    out.Line("texts drawn in the last frame: %s", line.empty() ? "none" : line.c_str());
}
