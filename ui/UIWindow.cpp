// A window's construction, setup and small operations: content, skin,
// owner, caption, fixed and user sizes, stored placements.
#include "ui/UIWindow.h"
#include "ui/UIWindowKept.h"

#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"

#include <cmath>

namespace
{
// The safe region's edge a stored placement must start this far from.
constexpr float kPlacementEdge = 50.0f;

bool IsNumber(float value)
{
    // Infinity passes; only NaN fails. The setters below need this because every comparison with
    // NaN is false, so a range check alone would let it through.
    return !std::isnan(value);
}
} // namespace

CUIWindow::CUIWindow(const UniString& caption, int32_t flags, int32_t alignment)
    : m_styleFlags(flags == -1 ? 127 : flags)
    , m_caption(caption)
    , m_alignment(alignment == -1 ? 2050 : alignment)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (forms != nullptr)
        m_skin = forms->GetDefaultSkin();
    // With no skin at hand, GetLineHeight falls back to the manager's default skin, and to 0
    // without a manager.
    const float lineHeight = GetLineHeight(m_skin);
    m_margin = lineHeight;
    m_captionSpacing = lineHeight;
    m_buttonSize = std::floor(0.75f * m_margin);
    // Registration comes last, so the manager receives a window whose skin, margin and button size
    // are already set.
    if (forms != nullptr)
        forms->RegisterWindow(Ptr<CUIWindow>(this));
}

CUIWindow::CUIWindow(const Ptr<CUIContainer>& content, const UniString& caption, int32_t flags, int32_t alignment)
    : CUIWindow(caption, flags, alignment)
{
    m_content = content;
    if (m_content)
        m_content->SetParent(Ptr<CUIItem>(this));
}

// Defined here because the unique_ptr members need the complete SKeptContent and SKeptCaption,
// which the header only declares.
CUIWindow::~CUIWindow() = default;

void CUIWindow::SetContent(const Ptr<CUIContainer>& content)
{
    // Setting the same container again must stop here, since the steps below would detach the
    // content still in use.
    if (m_content == content)
        return;
    // This handle keeps the old container alive until its Detach has run. m_content is switched
    // first, so anything the hook calls already sees the new content.
    const Ptr<CUIContainer> old = m_content;
    m_content = content;
    if (old)
        old->Detach();
    if (m_content)
        m_content->SetParent(Ptr<CUIItem>(this));
    InvalidateLayout();
}

Ptr<CUIWindowSkin> CUIWindow::GetSkin() const
{
    return m_skin;
}

void CUIWindow::SetSkin(const Ptr<CUIWindowSkin>& skin)
{
    if (m_skin == skin)
        return;
    m_skin = skin;
    // marginOverride alone decides for both values: when it is -1, captionSpacingOverride is
    // ignored too.
    const bool overridden = skin && skin->marginOverride != -1.0f;
    const float lineHeight = GetLineHeight(skin);
    m_margin = overridden ? skin->marginOverride : lineHeight;
    m_captionSpacing = overridden ? skin->captionSpacingOverride : lineHeight;
    // A margin of 21 gives 15.75, so buttons of 15 whole pixels.
    m_buttonSize = std::floor(0.75f * m_margin);
    InvalidateLayoutTree();
}

void CUIWindow::SetOwnerItem(const Ptr<CUIItem>& owner)
{
    if (m_owner != owner)
        m_owner = owner;
}

void CUIWindow::SetCaption(const UniString& caption, int32_t minimumCharacters)
{
    if (m_caption == caption && m_minimumCaptionCharacters == minimumCharacters)
        return;
    m_caption = caption;
    m_minimumCaptionCharacters = minimumCharacters;
    InvalidateLayout();
}

void CUIWindow::SetWidth(float width)
{
    // NaN clears the fixed width just as -1 does; the height is left as it was.
    m_fixedSize.x = IsNumber(width) ? width : -1.0f;
    InvalidateLayout();
}

void CUIWindow::SetHeight(float height)
{
    m_fixedSize.y = IsNumber(height) ? height : -1.0f;
    InvalidateLayout();
}

bool CUIWindow::SetUserSize(const Vec2& size)
{
    // NaN would slip past both tests below, as it is neither equal to nor less than anything, and
    // would end up in m_size.
    if (!IsNumber(size.x) || !IsNumber(size.y))
        return false;
    if (size.x == m_size.x && size.y == m_size.y)
        return false;
    if (size.x < m_minimumSize.x || size.y < m_minimumSize.y)
        return false;
    // Both axes are dropped, so a width or height fixed earlier no longer competes with the chosen
    // size.
    m_fixedSize = Vec2(-1.0f, -1.0f);
    m_automaticSize = false;
    m_size = size;
    if (m_content)
        m_content->InvalidateLayout();
    else
        InvalidateLayout();
    return true;
}

SUIWindowPlacement CUIWindow::GetPlacement() const
{
    // Parts still automatic keep the default -1, which SetPlacement skips, so a stored placement
    // can be handed back unchanged.
    SUIWindowPlacement placement;
    if (!m_automaticPosition)
    {
        placement.x = m_position.x;
        placement.y = m_position.y;
    }
    if (!m_automaticSize)
    {
        placement.width = m_size.x;
        placement.height = m_size.y;
    }
    return placement;
}

void CUIWindow::SetPlacement(float x, float y, float width, float height)
{
    // A value that is not a number counts as a part left alone.
    auto given = [](float& value) {
        if (!IsNumber(value))
            value = -1.0f;
        return value != -1.0f;
    };
    // The flags are taken before the pull below, so an x or y that the pull happens to make -1
    // still counts as given.
    const bool hasX = given(x), hasY = given(y), hasWidth = given(width), hasHeight = given(height);
    const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    const Vec4 safe = forms != nullptr ? forms->GetSafeRegion() : Vec4();
    const float right = safe.x + safe.z;
    const float bottom = safe.y + safe.w;
    // The pull needs all four values. With a right edge of 1920, x 1800 and width 400 would end at
    // 2200, so x becomes 1520.
    if (hasX && hasY && hasWidth && hasHeight)
    {
        if (x + width >= right)
            x = right - width;
        if (y + height >= bottom)
            y = bottom - height;
    }
    // Tested after the pull: with a right edge of 1920, x may be at most 1870. A window pulled to
    // the edge passes when it is at least 50 wide and high; a smaller one keeps its former
    // position.
    if (hasX && hasY && x <= right - kPlacementEdge && y <= bottom - kPlacementEdge)
        SetPosition(Vec2(x, y));
    // Independent of the position: SetUserSize may refuse the size while the new position stays.
    if (hasWidth && hasHeight)
        SetUserSize(Vec2(width, height));
}

void CUIWindow::SetPosition(const Vec2& position)
{
    // One bad coordinate rejects the pair, leaving the old position and the automatic flag as they
    // were.
    if (!IsNumber(position.x) || !IsNumber(position.y))
        return;
    m_position = position;
    m_automaticPosition = false;
}

void CUIWindow::OnItemLostFocus(const Ptr<CUIItem>& item)
{
    if (m_rememberedFocus == item)
        m_rememberedFocus = nullptr;
}

Ptr<CUIItem> CUIWindow::GetFocusedItem()
{
    return m_content ? m_content->GetFocusedItem() : Ptr<CUIItem>();
}

Vec2 CUIWindow::GetChildOffset(Ptr<CUIItem> child)
{
    // The border factor does not apply here, unlike in drawing.
    return Vec2(m_position.x + m_margin, m_position.y + m_margin + m_captionHeight);
}

String CUIWindow::GetDebugText() const
{
    const String caption = HasStyle(UI_WINDOW_CAPTION) ? String(m_caption) : String();
    return String::Format("caption:'%s', modal:%i", caption.GetText(), IsModalNow() ? 1 : 0);
}
