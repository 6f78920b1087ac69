/*
 * Fits a question's text to the screen and hands it, as a label, to the container dialog as its
 * body. The constructor counts the buttons, runs LayoutText to choose the font and line breaks,
 * and only then creates the label and calls BuildContent. SetText repeats the fitting on the
 * existing label, and Answer feeds an index into the same single-answer path as a button press.
 */
#include "ui/controls/UIDialogContainer.h"

#include "resources/FontManager.h"
#include "ui/TextWrap.h"
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlLabel.h"

Ptr<CUIDialogQuestion> CUIDialogQuestion::Create(const Ptr<CUIItem>& owner, const UniString& caption,
                                                 const UniString& question, const UniString& caption0,
                                                 const UniString& caption1, const UniString& caption2,
                                                 CUIDialogObserver* observer, const Ptr<CUIWindowSkin>& skin,
                                                 const Ptr<CUIItem>& extra)
{
    return Ptr<CUIDialogQuestion>(
        new CUIDialogQuestion(owner, caption, question, caption0, caption1, caption2, observer, skin, extra));
}

CUIDialogQuestion::CUIDialogQuestion(const Ptr<CUIItem>& owner, const UniString& caption, const UniString& question,
                                     const UniString& caption0, const UniString& caption1,
                                     const UniString& caption2, CUIDialogObserver* observer,
                                     const Ptr<CUIWindowSkin>& skin, const Ptr<CUIItem>& extra)
    : CUIDialogContainer(owner, caption, observer, skin), m_question(question)
{
    // Counted before LayoutText runs, because the height limit there depends on whether there are
    // buttons.
    m_buttonCount = int32_t(!caption0.IsEmpty()) + int32_t(!caption1.IsEmpty()) + int32_t(!caption2.IsEmpty());
    // No label exists yet, so the result stays in m_displayedText and m_font, from which the label
    // is made next.
    LayoutText(false);
    m_label = new CUIControlLabel(m_displayedText);
    m_label->SetStyleOverride(SkinStyleNames.Of(ESkinStyleName::Empty));
    m_label->SetFontName(m_font);
    if (const Ptr<CUIWindowSkin> own = CUIItem::GetSkin())
        m_label->alignment = uint32_t(own->questionTextAlignment);
    BuildContent(Ptr<CUIItem>(m_label.Get()), false, caption0, caption1, caption2, extra);
}

void CUIDialogQuestion::LayoutText(bool apply)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    const Vec4 safe = forms != nullptr ? forms->GetSafeRegion() : Vec4();
    CFontManager* fonts = forms != nullptr ? forms->GetDrawing().fonts : nullptr;
    const float width = 0.65f * safe.z;
    // For a safe region of 1000 by 800 the text wraps at 650 and may be 120 high with buttons or
    // 160 without.
    const float limit = (m_buttonCount > 0 ? 0.15f : 0.2f) * safe.w;
    const Ptr<CUIWindowSkin> skin = CUIItem::GetSkin();
    // Each fitting starts again from the skin's first font, so a shorter text set later can get a
    // larger font back.
    m_font = skin ? skin->fonts[0] : String();

    const UniString lineFeed(u"\n");
    // Passes with attempts 4, 3, 2 and 1 keep the line breaks and use the starting font and three
    // smaller ones. Attempts then reaches 0, and from there on the text is joined.
    for (int32_t attempts = 4;;)
    {
        TDynArray<UniString> lines;
        if (attempts > 0)
        {
            TDynArray<UniString> paragraphs;
            m_question.Split(lineFeed, paragraphs);
            for (uint32_t i = 0; i < paragraphs.Count(); ++i)
            {
                // An empty paragraph is added as an empty line, so a blank line in the question is
                // still there after the join.
                if (paragraphs[i].IsEmpty())
                    lines.PushBack(UniString());
                else
                    WrapTextToWidth(paragraphs[i], width, m_font, lines);
            }
        }
        else
        {
            UniString joined = m_question;
            joined.ReplaceAll(lineFeed, UniString(u" "));
            WrapTextToWidth(joined, width, m_font, lines);
        }
        m_displayedText = UniString::Join(lines, lineFeed);

        float blockWidth = 0.0f, blockHeight = 0.0f;
        // Without a font manager the height stays 0, so the first pass is accepted at any limit
        // that is not negative.
        if (fonts != nullptr)
            fonts->MeasureTextBlockW(m_displayedText.GetText(), m_font, blockWidth, blockHeight);
        if (blockHeight <= limit)
            break;
        // The last line-keeping font is tried once more with the text joined.
        if (attempts-- == 1)
            continue;
        const String smaller = StepFontSize(m_font, 0, 99, 1);
        // No name, or the same name again, means the font cannot shrink further; the text is then
        // shown as it is, even if it is too high.
        if (smaller.IsEmpty() || smaller == m_font)
            break;
        m_font = smaller;
    }
    if (apply && m_label)
    {
        m_label->SetFontName(m_font);
        m_label->SetValueFromText(m_displayedText);
    }
}

void CUIDialogQuestion::Answer(int32_t index)
{
    // Only the range is checked, not whether that button was built: index 2 in a dialog with two
    // buttons is still reported.
    if (index < 0 || index > 2)
        return;
    AnswerOnce(index);
}

void CUIDialogQuestion::SetText(const UniString& text)
{
    m_question = text;
    LayoutText(true);
}
