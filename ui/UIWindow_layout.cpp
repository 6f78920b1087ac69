// A window's measuring and placement: the caption area and the minimum
// size (Measure), then the caption fitted to the width, the content's size,
// the window's automatic size and its position in the safe region (Arrange).
// Both do their work only when the layout (or, for Arrange, the size)
// changed since the last time.
#include "ui/UIWindow.h"

#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIHelpers.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"

#include <algorithm>
#include <cmath>

namespace
{
// Returned by reference to one String shared by every caller, so testing the skin for the style
// builds no new name.
const String& SeparatorStyle()
{
    // Being local, the static is built on the first call and not at program start, when the name
    // table in another source file might not be constructed yet.
    static const String name(SkinStyleNames.Of(ESkinStyleName::WindowSeparator));
    return name;
}

// The height the caption area takes below its text line: the separator's
// line with the skin's gap, or the caption spacing once more.
float CaptionBelowText(const Ptr<CUIWindowSkin>& skin, float spacing)
{
    // Measure and Arrange both add this to the caption's line and spacing. With a caption line of
    // 20 and spacing 4, no separator gives 20 + 4 + 4 = 28; a separator with a general line of 16
    // and gap 2 gives 20 + 4 + 16 + 2 = 42.
    if (skin && skin->HasStyle(SeparatorStyle()))
        return CUIFormsManager::GetUILineHeight(skin->fonts[0]) + skin->gap;
    return spacing;
}

// A size that is not a number is no size yet.
float Known(float value)
{
    // A NaN compares false with everything and would make std::max depend on argument order. As -1
    // it drops out of the comparison: with a margin of 8 the content's term is just 15.
    return std::isnan(value) ? -1.0f : value;
}
} // namespace

// When the base measure returns false, the minimum size and caption figures of the last pass
// stand, and Arrange goes on using them.
bool CUIWindow::Measure()
{
    if (!CUIItem::Measure())
        return false;
    m_animatedCaption = false;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (!m_frameName.IsEmpty() && m_playId != -1 && forms != nullptr)
    {
        IUIAnimatix& animatix = forms->GetAnimatix();
        animatix.SetOrder(m_playId, std::fabs(m_frameOrder));
        SUIAnimatixObject caption;
        // A frame with its own caption object shows the caption itself, so no room is reserved for
        // one here and Arrange sets the caption area to zero.
        m_animatedCaption = animatix.FindObject(m_playId, String("window_caption"), caption);
    }
    const Ptr<CUIWindowSkin> skin = CUIItem::GetSkin();
    const String general = skin ? skin->fonts[0] : String();
    const String captionFont = skin ? skin->fonts[2] : String();
    // Both branches assign afresh because the caption height is added below with +=; without that
    // the minimum would grow at every measure. A character width of 8 and a line of 16 give 96 by
    // 16.
    if (m_minimumSizeFromFont)
        m_minimumSize = Vec2(12.0f * CUIFormsManager::GetUICharWidth(general), CUIFormsManager::GetUILineHeight(general));
    else
        m_minimumSize = Vec2(0.0f, 0.0f);
    if (HasStyle(UI_WINDOW_CAPTION) && !m_animatedCaption)
    {
        m_captionHeight = CUIFormsManager::GetUILineHeight(captionFont) + m_captionSpacing;
        // A short caption is counted as if it had the minimum number of characters: 5 characters
        // with a minimum of 10, width 8 and margin 6 give 8 * 10 + 12 = 92.
        const int32_t characters = std::max(m_caption.Length(), m_minimumCaptionCharacters);
        m_captionWidth = CUIFormsManager::GetUICharWidth(captionFont) * float(characters) + 2.0f * m_margin;
        m_captionHeight += CaptionBelowText(skin, m_captionSpacing);
        m_minimumSize.y += m_captionHeight;
    }
    if (m_content)
        m_content->Measure();
    return true;
}

bool CUIWindow::Arrange(const Vec2& size)
{
    // Both the counter and the exact size must match for the work to be skipped.
    if (m_layoutCounter == m_arrangedCounter && size.x == m_arrangedSize.x && size.y == m_arrangedSize.y)
        return false;
    // Recorded before the work starts, so a layout change made during it differs from the stored
    // counter and brings another pass.
    m_arrangedCounter = m_layoutCounter;
    m_arrangedSize = size;
    const Ptr<CUIWindowSkin> skin = CUIItem::GetSkin();
    const float border = skin ? skin->borderFactor : 0.0f;
    // Fitting below may shorten this copy, so each pass starts from the full caption; otherwise a
    // window made wider would keep its cut text.
    m_displayedCaption = m_caption;
    m_captionFont = skin ? skin->fonts[2] : String();

    // The caption area.
    if (HasStyle(UI_WINDOW_CAPTION))
    {
        if (m_animatedCaption)
        {
            m_captionWidth = 0.0f;
            m_captionHeight = 0.0f;
        }
        else
        {
            const float line = CUIFormsManager::GetUILineHeight(m_captionFont);
            float available = size.x;
            if (HasStyle(UI_WINDOW_CLOSE_BUTTON))
                available -= m_buttonSize + line + 2.0f * m_margin;
            if (HasStyle(UI_WINDOW_MINIMIZE_BUTTON))
                available -= line + 2.0f * m_margin;
            const float room = available - 2.0f * m_margin;
            FitTextScaleToWidth(room, m_captionFont, 1.0f, m_displayedCaption, -1.0f, 0);
            const float width = CUIFormsManager::MeasureUIText(m_displayedCaption.GetText(), m_captionFont);
            // One pixel of excess is tolerated: in a room of 296, a text of 296.6 stays whole and
            // one of 297.5 is cut.
            if (width - 1.0f > room)
            {
                const UniString fitting = TruncateTextToWidth(m_displayedCaption, room, m_captionFont);
                // The dots take the place of the last three characters that fit: 20 fitting
                // characters become 17 and the dots. The lower bound of 0 leaves the dots alone
                // when fewer than three fit.
                m_displayedCaption = UniString(fitting.GetText(), std::max(fitting.Length() - 3, 0)) + UniString("...");
            }
            const float captionLine = CUIFormsManager::GetUILineHeight(m_captionFont);
            // The text is measured again since it may have been cut above.
            m_captionWidth =
                std::max(available, CUIFormsManager::MeasureUIText(m_displayedCaption.GetText(), m_captionFont) + m_margin);
            m_captionHeight = captionLine + m_captionSpacing + CaptionBelowText(skin, m_captionSpacing);
        }
    }
    else if (m_animatedCaption || m_playId == -1)
    {
        m_captionWidth = 0.0f;
        m_captionHeight = 0.0f;
    }
    else
    {
        m_captionWidth = 0.0f;
        // With a frame playing and no caption style, one margin is still kept above the content.
        m_captionHeight = m_margin;
    }

    // Drawing reads these every frame.
    m_captionLineHeight = CUIFormsManager::GetUILineHeight(m_captionFont);
    m_generalLineHeight = CUIFormsManager::GetUILineHeight(skin ? skin->fonts[0] : String());
    m_displayedCaptionWidth = CUIFormsManager::MeasureUIText(m_displayedCaption.GetText(), m_captionFont);

    // Given before the automatic size is worked out, which reads the content's size back. For 400
    // by 300, margin 8, border factor 1 and caption height 28, the content gets 384 by 256.
    if (m_content)
        m_content->SetSize(Vec2(size.x - 2.0f * m_margin, size.y - ((border + 1.0f) * m_margin + m_captionHeight)));
    // The animated frame decides the position and size.
    if (m_playId != -1)
        return true;

    const Vec2 contentSize = m_content ? m_content->GetSizeWithScrollBars() : Vec2(0.0f, 0.0f);
    // Each axis is decided alone: a fixed size wins, then the automatic one, and a size already
    // set is left as it is. A caption of 120, a minimum of 96 and content of 200 with margin 8
    // give a width of 216.
    if (m_fixedSize.x != -1.0f)
        m_size.x = m_fixedSize.x;
    else if (m_automaticSize || m_size.x == -1.0f)
        m_size.x = std::max({m_captionWidth, m_minimumSize.x, Known(contentSize.x) + 2.0f * m_margin});
    if (m_fixedSize.y != -1.0f)
        m_size.y = m_fixedSize.y;
    else if (m_automaticSize || m_size.y == -1.0f)
        m_size.y = std::max(m_minimumSize.y, Known(contentSize.y) + 2.0f * m_margin + m_captionHeight);

    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    const Vec4 safe = forms != nullptr ? forms->GetSafeRegion() : Vec4();
    const Vec2 areaMin(safe.x + kUIScreenMargin, safe.y + kUIScreenMargin);
    const Vec2 areaMax(safe.x + safe.z - kUIScreenMargin, safe.y + safe.w - kUIScreenMargin);
    // Aligned only now because the alignment needs the final size.
    if (m_automaticPosition)
        m_position = AlignRectInArea(m_alignment, areaMin, areaMax, m_size);
    if (!HasStyle(UI_WINDOW_NO_CLAMP))
    {
        // The left (top) edge wins: a window larger than the area sits there.
        if (m_position.x < areaMin.x)
            m_position.x = areaMin.x;
        else if (m_position.x > areaMax.x - m_size.x)
            m_position.x = areaMax.x - m_size.x;
        if (m_position.y < areaMin.y)
            m_position.y = areaMin.y;
        else if (m_position.y > areaMax.y - m_size.y)
            m_position.y = areaMax.y - m_size.y;
    }
    return true;
}
