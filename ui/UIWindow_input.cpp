// A window's input: the caption's buttons and dragging, presses, releases
// and moves passed into the content in its coordinates, keys and
// characters. A closing window refuses everything; a disabled one refuses
// characters and presses and swallows keys and releases.
#include "ui/UIWindow.h"

#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"

#include <cmath>

namespace
{
float BorderFactor(const Ptr<CUIWindowSkin>& skin)
{
    return skin ? skin->borderFactor : 0.0f;
}
} // namespace

bool CUIWindow::OnMouseButton(const Vec2& position, bool down)
{
    // Whatever the input reaches in the content may show it.
    MarkContentChanged();
    if (m_closing)
        return false;
    m_contentHasMouse = false;
    const float x = position.x, y = position.y;
    const float w = m_size.x, h = m_size.y;
    const float c = m_captionHeight;
    const bool caption = HasStyle(UI_WINDOW_CAPTION);
    // Presses and releases reach the content below the border: the margin
    // times the skin's border factor, as the content is drawn.
    const Vec2 local(x - m_margin, y - (m_margin * BorderFactor(CUIItem::GetSkin()) + c));
    if (!down)
    {
        m_dragging = false;
        if (caption && y <= c)
            return false;
        if (m_disabled)
            return true;
        // No bounds test: the content gets the release of a press it took,
        // wherever the pointer went.
        return m_content ? m_content->OnMouseButton(local, false) : false;
    }
    if (caption && 0.0f <= y && y <= c)
    {
        const float inset = m_buttonSize;
        const bool close = HasStyle(UI_WINDOW_CLOSE_BUTTON);
        const bool minimize = HasStyle(UI_WINDOW_MINIMIZE_BUTTON);
        if (inset + (w - c) <= x && x <= w - inset)
        {
            if (close)
                Show(false, true);
            else if (minimize)
                Minimize(true);
            return true;
        }
        if (w - 2.0f * c + inset <= x && x <= w - c)
        {
            if (close && minimize)
                Minimize(true);
            return true;
        }
        if (HasStyle(UI_WINDOW_DRAGGABLE) && 0.0f <= x && x <= w)
        {
            m_dragging = true;
            m_dragStart = m_position;
            return true;
        }
    }
    if (!(x >= 0.0f && y >= 0.0f && x <= w && y <= h) || m_disabled || !m_content)
        return false;
    if (!m_pointerInside)
        m_content->OnMouseEnter(local);
    m_pointerInside = true;
    m_contentHasMouse = true;
    m_content->OnMouseButton(local, true);
    return true;
}

bool CUIWindow::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    // Whatever the input reaches in the content may show it.
    MarkContentChanged();
    if (m_closing)
        return false;
    if (m_dragging)
    {
        if (!std::isnan(movement.x) && !std::isnan(movement.y))
        {
            m_automaticPosition = false;
            m_position = m_dragStart + movement;
        }
        return false;
    }
    if (!m_content)
        return false;
    // Moves use the plain margin: the border factor applies to presses and
    // drawing only.
    const Vec2 local(position.x - m_position.x - m_margin, position.y - m_position.y - (m_captionHeight + m_margin));
    const bool inside = 0.0f <= local.x && local.x <= m_size.x - 2.0f * m_margin && 0.0f <= local.y &&
                        local.y <= m_size.y - 2.0f * m_margin - m_captionHeight;
    if (m_contentHasMouse || inside)
    {
        if (!m_pointerInside)
            m_content->OnMouseEnter(local);
        m_pointerInside = true;
        return m_content->OnMouseMove(local, movement);
    }
    if (m_pointerInside)
    {
        m_pointerInside = false;
        m_content->OnMouseLeave();
    }
    return false;
}

bool CUIWindow::OnChar(int32_t character)
{
    // Whatever the input reaches in the content may show it.
    MarkContentChanged();
    if (m_disabled || m_closing || !m_content)
        return false;
    return m_content->OnChar(character);
}

bool CUIWindow::IsNavigationKey(int32_t key)
{
    switch (key)
    {
    case 132:
    case 133:
    case 134:
    case 135:
    case 182:
    case 184:
    case 185:
    case 13:
    case 32:
        return true;
    default:
        return false;
    }
}

bool CUIWindow::OnKey(int32_t key, bool down)
{
    // Whatever the input reaches in the content may show it.
    MarkContentChanged();
    if (m_closing)
        return false;
    if (m_disabled)
        return true;
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
    {
        // The first navigation key on a menu page turns the highlight on,
        // and acts as well: a player's key is never spent on showing where
        // the focus is.
        if (down && IsNavigationKey(key) && forms->GetMenuStackSize() != 0 && !forms->GetKeyboardHighlight() &&
            !forms->GetInput().IsPadConnected())
            forms->SetKeyboardHighlight(true);
    }
    return m_content ? m_content->OnKey(key, down) : false;
}

bool CUIWindow::WantsKey(int32_t key)
{
    if (key == 8 || key == 9 || key == 13 || (key >= 32 && key <= 125))
        return true;
    switch (key)
    {
    case 132:
    case 133:
    case 134:
    case 135:
    case 138:
    case 139:
    case 141:
    case 142:
    case 143:
    case 144:
    case 145:
    case 164:
    case 165:
    case 170:
    case 171:
    case 182:
    case 184:
    case 185:
        return true;
    default:
        return false;
    }
}
