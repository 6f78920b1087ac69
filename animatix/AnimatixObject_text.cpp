// The object's text: the script setters (plain, printf) and the layout into
// the renderer's dynamic-content texture, run when one of its inputs
// changed. Attributes stay parallel to the laid-out text throughout.
#include "animatix/AnimatixObject.h"

#include <algorithm>
#include <string>

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixText.h"
#include "console/definitions/RendererVars.h"
#include "console/definitions/SystemVars.h"
#include "console/definitions/UserInterfaceVars.h"

namespace
{
// The widest text the dynamic-content texture takes.
constexpr float kMaxTextWidth = 2040.0f;
// The font-size search moves one size per step; a file's bounds may be far
// apart, so the steps are bounded.
constexpr int32_t kMaxSizeSteps = 4096;

// The widths the line breaking needs, scaled.
struct SMeasure
{
    IAnimatixFonts* fonts;
    const String& font;
    float scale;
    // Units [from, from + count) of text, measured through one reused buffer.
    float Width(const std::u16string& text, size_t from, size_t count) const
    {
        // Without a font service everything measures zero, so for a width of zero or more the
        // lines break just where the text has its own line ends.
        if (fonts == nullptr)
            return 0.0f;
        piece.assign(text, from, count);
        return fonts->MeasureTextW(piece.c_str(), font) * scale;
    }
    // Mutable so that the const Width can reuse its memory from word to word; one SMeasure must
    // therefore not be used by two threads at once.
    mutable std::u16string piece;
};

// Word mode: lines at "\n", words at blanks, a word moved to a new line when
// it does not fit after the line's last word.
void BreakWords(std::u16string& text, std::vector<uint32_t>& attributes, const SMeasure& measure, float width)
{
    const bool withAttributes = !attributes.empty();
    const float blank = measure.Width(u" ", 0, 1);
    std::u16string out;
    std::vector<uint32_t> outAttributes;
    // Units enter the output through this helper, which adds one attribute per unit; that keeps
    // both arrays the same length, inserted line ends included.
    auto append = [&](char16_t unit, uint32_t attribute) {
        out.push_back(unit);
        if (withAttributes)
            outAttributes.push_back(attribute);
    };
    float x = 0.0f;
    int32_t k = 0;
    for (size_t start = 0;;)
    {
        size_t end = start;
        while (end < text.size() && text[end] != u' ' && text[end] != u'\n')
            ++end;
        const float w = measure.Width(text, start, end - start);
        // The separator before the word gives its attribute to what joins it.
        const uint32_t joint = withAttributes && start > 0 ? attributes[start - 1] : 0;
        // This is x + blank + w <= width rearranged. With width 100, blank 5 and x 40, a word of
        // 55 still fits and brings x to 100, while one of 56 moves to a new line. The first word
        // of a line is placed without the test, even if it is too wide.
        if (k > 0 && x + w <= width - blank)
        {
            append(u' ', joint);
            x += blank + w;
        }
        else
        {
            if (k > 0)
                append(u'\n', joint);
            x = w;
            k = 0;
        }
        for (size_t i = start; i < end; ++i)
            append(text[i], withAttributes ? attributes[i] : 0);
        // Empty words count too: two blanks in a row enclose a word of no units, so both blanks
        // reach the output.
        ++k;
        if (end >= text.size())
            break;
        if (text[end] == u'\n')
        {
            // A line end from the text is kept, and with k at zero the next word gets no separator
            // in front of it.
            append(u'\n', withAttributes ? attributes[end] : 0);
            x = 0.0f;
            k = 0;
        }
        start = end + 1;
    }
    text.swap(out);
    if (withAttributes)
        attributes.swap(outAttributes);
}

// Anywhere mode: each line cut into pieces that fit, a run of button units
// counting as one unit, a piece taking at least its first unit.
void BreakAnywhere(std::u16string& text, std::vector<uint32_t>& attributes, const SMeasure& measure, float width)
{
    const bool withAttributes = !attributes.empty();
    // The top byte of an attribute tells buttons from ordinary units: 0x05FFFFFF gives 5 and is a
    // button, while 0 or anything above 32 is not.
    auto isButton = [&](size_t i) {
        if (!withAttributes)
            return false;
        const uint32_t value = attributes[i] >> 24;
        return value >= 1 && value <= 32;
    };
    std::u16string out;
    std::vector<uint32_t> outAttributes;
    size_t lineStart = 0;
    // The test admits lineStart equal to the size, the empty line after a final line end. The loop
    // ends through the break below.
    while (lineStart <= text.size())
    {
        size_t lineEnd = text.find(u'\n', lineStart);
        if (lineEnd == std::u16string::npos)
            lineEnd = text.size();
        size_t i = lineStart;
        float x = 0.0f;
        bool pieceEmpty = true;
        while (i < lineEnd)
        {
            // A button run is measured and moved as a whole, so a line end can't fall inside it.
            size_t unitEnd = i + 1;
            if (isButton(i))
                while (unitEnd < lineEnd && isButton(unitEnd))
                    ++unitEnd;
            const float w = measure.Width(text, i, unitEnd - i);
            // With width 30 and units of 12, the third would reach 36 and starts a new piece. A
            // unit wider than the width still gets placed, so the loop moves on in every case.
            if (!pieceEmpty && x + w > width)
            {
                out.push_back(u'\n');
                // The inserted line end repeats the attribute of the unit before it, which keeps
                // the attributes parallel to the text.
                if (withAttributes)
                    outAttributes.push_back(outAttributes.empty() ? 0 : outAttributes.back());
                x = 0.0f;
            }
            for (size_t j = i; j < unitEnd; ++j)
            {
                out.push_back(text[j]);
                if (withAttributes)
                    outAttributes.push_back(attributes[j]);
            }
            x += w;
            pieceEmpty = false;
            i = unitEnd;
        }
        if (lineEnd >= text.size())
            break;
        out.push_back(u'\n');
        if (withAttributes)
            outAttributes.push_back(attributes[lineEnd]);
        lineStart = lineEnd + 1;
    }
    text.swap(out);
    if (withAttributes)
        attributes.swap(outAttributes);
}
} // namespace

// The first section from "%[[" to the next "]]%" is dropped with its markers, so "A%[[B]]%C"
// becomes "AC". An opening marker without a closing one stays in the text.
void CAnimatixObject::SetPlainText(const UniString& t)
{
    std::u16string units = ToUnits(t);
    const size_t open = units.find(u"%[[");
    if (open != std::u16string::npos)
    {
        const size_t close = units.find(u"]]%", open + 3);
        if (close != std::u16string::npos)
            units.erase(open, close + 3 - open);
    }
    const UniString result = FromUnits(units);
    if (!(result == text))
        text = result;
}

// Unlike SetPlainText, this removes the markers and keeps what they enclose, so "A%[[B]]%C"
// becomes "ABC". Arguments past the third are ignored, and a marker without an argument stays as
// written.
void CAnimatixObject::PrintfText(const UniString& format, const std::vector<UniString>& arguments)
{
    std::u16string s = ToUnits(BuildText(format));
    s = ReplaceAll(ReplaceAll(s, u"%[[", u""), u"]]%", u"");
    const char16_t* markers[] = {u"%1", u"%2", u"%3"};
    for (size_t i = 0; i < arguments.size() && i < 3; ++i)
        s = ReplaceAll(s, markers[i], ToUnits(BuildText(arguments[i])));
    const UniString result = FromUnits(s);
    if (!(result == text))
        text = result;
}

// The value passes through BuildText before the marked section is cut, so markers that BuildText
// brings in count as well. Null is taken as an empty text.
void CAnimatixObject::SetText(const char* value)
{
    SetPlainText(BuildText(UniString(value != nullptr ? value : "")));
}

// The three printf setters differ in their number of arguments alone; null becomes an empty text
// because a UniString is built from each pointer.
void CAnimatixObject::SetTextPrintf1(const char* format, const char* a1)
{
    PrintfText(UniString(format != nullptr ? format : ""), {UniString(a1 != nullptr ? a1 : "")});
}

void CAnimatixObject::SetTextPrintf2(const char* format, const char* a1, const char* a2)
{
    PrintfText(UniString(format != nullptr ? format : ""),
               {UniString(a1 != nullptr ? a1 : ""), UniString(a2 != nullptr ? a2 : "")});
}

void CAnimatixObject::SetTextPrintf3(const char* format, const char* a1, const char* a2, const char* a3)
{
    PrintfText(UniString(format != nullptr ? format : ""),
               {UniString(a1 != nullptr ? a1 : ""), UniString(a2 != nullptr ? a2 : ""),
                UniString(a3 != nullptr ? a3 : "")});
}

// Works in a fixed order: font, change test, font size, tags, line breaks, then measuring. Without
// a manager the slot is left as it was.
void CAnimatixObject::LayoutText(CTextureSlot& slot)
{
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    if (manager == nullptr)
        return;
    IAnimatixFonts* fonts = manager->GetServices().fonts;
    CTextureRes* dynamic = manager->GetDynamicTexture();

    // A language may swap the UI font family.
    const std::string family = ui_font.GetString().GetText();
    const std::string fontName = text_font.GetText();
    // The result is stored in text_font itself, so later calls find the family in it and leave it
    // alone. With FontA as default and FontB as family, "FontA_24" turns into "FontB_24".
    if (fontName.find(family) == std::string::npos)
        text_font = String(ReplaceAll(fontName, ui_font_default.GetString().GetText(), family).c_str());

    // The wanted line height, where zero means no fitting. A scale of 0.05 on a viewport 1080 high
    // asks for 54; type 1 takes the fraction of the object's own height.
    float target = 0.0f;
    if (text_font_auto_scale > 0.0f)
        target = text_font_auto_scale *
            (text_font_auto_scale_type == 1 ? state.size.y : manager->GetScreen().viewportHeight);

    // An input compared here must also be stored during the layout, or the text is laid out anew
    // each frame. The width counts only for split text, and a slot that left the dynamic texture
    // needs a new layout even with equal inputs.
    const bool changed = slot.texture != dynamic || !(state.text == state.layoutText) ||
        !(text_font == state.layoutFont) || target != state.layoutFontSize || text_align != state.layoutAlign ||
        text_auto_split != state.layoutAutoSplit || text_from_parent != state.layoutFromParent ||
        text_border != state.layoutBorder || text_lines_gap_mult != state.layoutGapMult ||
        text_small_br != (state.smallBreakMode != 0) || (text_auto_split && state.size.x != state.layoutWidth);
    if (!changed)
        return;

    // Objects that take their sprite from this one compare this number to learn that the layout
    // must be copied again.
    ++state.textVersion;
    state.layoutAlign = text_align;
    state.layoutText = state.text;
    state.layoutFont = text_font;
    state.layoutFontSize = target;
    state.layoutAutoSplit = text_auto_split;
    state.layoutFromParent = text_from_parent;
    state.layoutBorder = text_border;
    state.layoutGapMult = text_lines_gap_mult;

    auto lineHeight = [&](const String& font) { return fonts != nullptr ? fonts->GetLineHeight(font) : 0.0f; };
    state.sizedFont = text_font;
    const int32_t low = text_font_auto_scale_min, high = text_font_auto_scale_max;
    // The range has to be in order, as std::clamp is undefined for a lower bound above the upper
    // one.
    if (target > 0.0f && low <= high)
    {
        auto sized = [&](int32_t size) { return String::Format("%s%d", text_font.GetText(), size); };
        // The sum is taken in 64 bits so that two large bounds can't overflow; 10 and 40 start the
        // search at 25.
        int32_t size = int32_t((int64_t(low) + int64_t(high)) / 2);
        state.sizedFont = sized(size);
        const int32_t direction = lineHeight(state.sizedFont) > target ? -1 : 1;
        for (int32_t step = 0; step < kMaxSizeSteps; ++step)
        {
            const int32_t next = std::clamp(size + direction, low, high);
            if (next == size)
                break;
            const String candidate = sized(next);
            const float height = lineHeight(candidate);
            // Going up, the last size within the target is kept: from 15 with a target of 18, and
            // heights equal to sizes, it takes 16, 17 and 18 and stops at 19. Going down, it stops
            // before the first size that is not above the target.
            if (!(direction > 0 ? height <= target : height > target))
                break;
            state.sizedFont = candidate;
            size = next;
        }
    }
    state.textScale = r_safe_region_ratio.GetFloat() * ui_font_animatix_scale.GetFloat();

    slot.ReleaseTexture();
    slot.texture = dynamic;
    slot.entry = nullptr;

    std::u16string display = ToUnits(BuildText(state.text));
    // With text_small_br set the mode is 1, 2 or 3 and never 0, because the change test reads a
    // nonzero mode as the flag of the last layout.
    if (!text_small_br)
        state.smallBreakMode = 0;
    else if (base_position_vertical == AnimatixWords().top)
        state.smallBreakMode = 1;
    else if (base_position_vertical == AnimatixWords().middle)
        state.smallBreakMode = 2;
    else
        state.smallBreakMode = 3;
    state.hasButtonIcons = false;
    std::vector<uint32_t> attributes;
    // Tags are parsed ahead of the line breaking because BreakAnywhere recognises buttons by the
    // attributes filled in here.
    display = ToUnits(ParseTextTags(FromUnits(display), endColor, attributes, state.hasButtonIcons));

    if (text_auto_split)
    {
        // The unlimited width is stored, since the change test compares it with state.size.x;
        // storing the limited one would lay out a wider object every frame.
        state.layoutWidth = state.size.x;
        const float width = std::min(state.layoutWidth, kMaxTextWidth);
        const SMeasure measure{fonts, state.sizedFont, state.textScale, {}};
        if (s_language_sentence_split_anywhere.GetInt() == 0)
            BreakWords(display, attributes, measure, width);
        else
            BreakAnywhere(display, attributes, measure, width);
    }
    // This has to follow the breaking, or BreakWords could split a button at its padding. One unit
    // replaces one unit, so the attributes still match.
    for (char16_t& unit : display)
        if (unit == u'\u00AC')
            unit = u' ';
    state.displayText = FromUnits(display);
    state.charAttributes.swap(attributes);

    float w = 0.0f, h = 0.0f;
    if (fonts != nullptr)
        fonts->MeasureTextBlockW(display.c_str(), state.sizedFont, w, h);
    const float line = lineHeight(state.sizedFont);
    const float width = state.textScale * w;
    float height = state.textScale * h * ui_font_multiline_gap.GetFloat() * state.layoutGapMult;
    if (state.hasButtonIcons)
        height += 0.4f * line;
    // The unscaled height is divided and rounded: 60 over a line of 20 gives 3.499 and so 3 lines.
    // An unknown line height gives none.
    state.lineCount = line > 0.0f ? int32_t(h / line + 0.499f) : 0;
    slot.size = Vec2(width, height);
    const Vec2 texels = manager->GetDynamicTextureSize();
    state.textRect[0] = 0.0f;
    state.textRect[1] = 0.0f;
    // The rectangle is a fraction of the dynamic texture: a width of 512 on 2048 texels gives
    // 0.25.
    state.textRect[2] = texels.x > 0.0f ? width / texels.x : 0.0f;
    state.textRect[3] = texels.y > 0.0f ? height / texels.y : 0.0f;
}
