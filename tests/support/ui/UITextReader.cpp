/*
 * Stores text draw records and decodes them on request. Read takes the font size from the name of
 * the page texture, then turns each quad's texture coordinates into a grid cell and that cell into
 * a character. Nothing is decoded while drawing, so Clear simply starts a new collection.
 */
#include "support/ui/UITextReader.h"

#include "resources/TextureRes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float kPageWidth = 256.0f;
constexpr float kPageHeight = 128.0f;

// "fake_font_20.dds" gives 20. A record without a texture or with another page name gives 0, and
// Read skips it.
int FontSize(const STextDrawRecord& record)
{
    if (record.texture == nullptr)
        return 0;
    int size = 0;
    const std::string path = record.texture->GetPathText().GetText();
    const size_t at = path.find("fake_font_");
    if (at == std::string::npos || std::sscanf(path.c_str() + at, "fake_font_%d", &size) != 1)
        return 0;
    return size;
}
} // namespace

void CUITextReader::AddTextDraw(const STextDrawRecord& record)
{
    m_records.push_back(record);
    if (m_next != nullptr)
        m_next->AddTextDraw(record);
}

std::vector<SUIText> CUITextReader::Read(float screenHeight) const
{
    std::vector<SUIText> out;
    for (const STextDrawRecord& record : m_records)
    {
        const int size = FontSize(record);
        if (size <= 0 || record.vertices.size() < 6)
            continue;
        SUIText text;
        text.size = size;
        text.layer = record.layer;
        text.colour = record.vertices[0].colour;
        bool first = true;
        // Six vertices make one glyph quad; an incomplete group at the end is ignored.
        for (size_t g = 0; g + 6 <= record.vertices.size(); g += 6)
        {
            float uMin = record.vertices[g].u, vMin = record.vertices[g].v;
            float left = record.vertices[g].x, top = record.vertices[g].y, bottom = top;
            for (size_t i = g; i < g + 6; ++i)
            {
                uMin = std::min(uMin, record.vertices[i].u);
                vMin = std::min(vMin, record.vertices[i].v);
                left = std::min(left, record.vertices[i].x);
                top = std::max(top, record.vertices[i].y);
                bottom = std::min(bottom, record.vertices[i].y);
            }
            // Adding 0.5 before the floor rounds to the nearest cell. At size 20, u = 20/256 and v
            // = 40/128 give column 1, row 2, so 32 + 32 + 1 = 65, 'A'.
            const int column = int(std::floor(uMin * kPageWidth / float(size) + 0.5f));
            const int row = int(std::floor(vMin * kPageHeight / float(size) + 0.5f));
            const char c = char(32 + row * 16 + column);
            text.text += c;
            if (first)
            {
                // Vertex y grows upwards, so a top edge at 700 on a 720 screen becomes 20.
                text.position = Vec2(left, screenHeight - top);
                first = false;
            }
            // Spaces do not count, and the last visible glyph sets the scale: 30 high at size 20
            // is 1.5.
            if (c != ' ' && top > bottom)
                text.scale = (top - bottom) / float(size);
        }
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> CUITextReader::Strings() const
{
    std::vector<std::string> out;
    for (const SUIText& text : Read())
        out.push_back(text.text);
    return out;
}
