#pragma once

// Reads the text the font manager drew back as text: a draw target that
// keeps every text record (and passes it on to the drawer's text target),
// and turns the glyph quads of the kit's fake fonts back into characters
// (FakeFontImage lays printable ASCII out in a 16-column grid of cells the
// font size wide, on a 256 x 128 page named after the size).

#include "resources/TextDrawTarget.h"

#include "core/Vec2.h"

#include <string>
#include <vector>

struct SUIText
{
    std::string text;
    Vec2 position;      // top-left of the first glyph, UI pixels (y down)
    uint32_t colour = 0;
    float scale = 1.0f; // glyph height / font size
    int32_t layer = 0;
    int size = 0;       // the fake font's size
};

class CUITextReader : public ITextDrawTarget
{
public:
    // next: the target that really draws (may be null).
    void SetTarget(ITextDrawTarget* next) { m_next = next; }
    void AddTextDraw(const STextDrawRecord& record) override;
    void Clear() { m_records.clear(); }

    // One entry per text record, in drawing order.
    std::vector<SUIText> Read(float screenHeight = 720.0f) const;
    // The texts only.
    std::vector<std::string> Strings() const;

private:
    ITextDrawTarget* m_next = nullptr;
    std::vector<STextDrawRecord> m_records;
};
