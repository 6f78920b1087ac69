#include "menus/HudTextLines.h"

#include <string>
#include <vector>

#include "animatix/AnimatixText.h"

void WrapHudText(const UniString& text, const HudWrap& wrap, TDynArray<SHudTextLine>& lines)
{
    TDynArray<UniString> paragraphs;
    text.Split(UniString(u"\n"), paragraphs);
    for (const UniString& paragraph : paragraphs)
    {
        std::vector<uint32_t> attributes;
        bool buttons = false;
        const UniString shown = ParseTextTags(paragraph, kKeyCapInk, attributes, buttons);
        TDynArray<UniString> wrapped;
        wrap(shown, wrapped);
        // Each wrapped line is a piece of the paragraph, after the one before
        // it (the wrap only trims blanks between them): found in order, it
        // takes the attributes of its units.
        const std::u16string units = ToUnits(shown);
        size_t from = 0;
        for (const UniString& piece : wrapped)
        {
            SHudTextLine line;
            line.text = piece;
            if (!attributes.empty())
            {
                const std::u16string pieceUnits = ToUnits(piece);
                const size_t at = units.find(pieceUnits, from);
                for (size_t i = 0; i < pieceUnits.size(); ++i)
                    line.attributes.PushBack(at != std::u16string::npos ? attributes[at + i] : 0u);
                if (at != std::u16string::npos)
                    from = at + pieceUnits.size();
            }
            lines.PushBack(line);
        }
    }
}
