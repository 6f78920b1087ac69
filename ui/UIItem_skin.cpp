// An element's skin: its window's, or the forms manager's default; and the
// element's own drawing of styles and debug bounds.
#include "ui/UIItem.h"
#include "ui/UINames.h"

#include "console/definitions/DebugVars.h"
#include "render/draw/LineRender.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"

namespace
{
const String& EmptyStyle()
{
    // Made on the first call from the member's text, so comparisons work even where the name
    // groups were not built.
    static const String name(SkinStyleNames.GetText(ESkinStyleName::Empty));
    return name;
}
} // namespace

// A window without a skin object falls through to the default skin, just as an element without a
// window does. Null comes back when there is no forms manager or it has no default, so callers
// must test for it.
CUIWindowSkin* CUIItem::FindSkin()
{
    if (const CUIWindow* window = FindWindow())
        if (CUIWindowSkin* skin = window->GetSkinObject())
            return skin;
    const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? forms->GetDefaultSkin().Get() : nullptr;
}

Ptr<CUIWindowSkin> CUIItem::GetSkin()
{
    return Ptr<CUIWindowSkin>(FindSkin());
}

uint32_t CUIItem::GetSkinColor(const String& name)
{
    CUIWindowSkin* skin = FindSkin();
    return skin ? skin->GetColor(name) : 0u;
}

const String& CUIItem::GetSkinFontName()
{
    // Static because a reference is returned, which must outlive the call.
    static const String none;
    const CUIWindowSkin* skin = FindSkin();
    return skin ? skin->fonts[0] : none;
}

float CUIItem::GetSkinTransparency()
{
    const CUIWindowSkin* skin = FindSkin();
    return skin ? skin->transparency : 0.0f;
}

bool CUIItem::DrawStyle(const String& name, const Vec2& position, const Vec2& size, uint32_t colour)
{
    if (!m_stylesDrawn)
        return false;
    CUIWindowSkin* skin = FindSkin();
    if (!skin)
        return false;
    // An override of the empty style suppresses drawing, whereas an override that is an empty
    // string lets the caller's name through.
    if (m_styleOverride == EmptyStyle())
        return false;
    return skin->DrawStyle(m_styleOverride.IsEmpty() ? name : m_styleOverride, position, size, colour);
}

void CUIItem::DrawDebugBounds(const Vec2& position, const Vec2& size)
{
    const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (d_ui_forms.GetInt() == 0 || forms == nullptr || forms->GetDrawing().lines == nullptr)
        return;
    const bool focusable = IsFocusable();
    // Focusable elements are outlined 2 units further in: position (10, 10) and size (100, 20)
    // give corners (12, 12) and (108, 28).
    const float inset = focusable ? 2.0f : 0.0f;
    const float height = forms->GetScreenHeight();
    forms->GetDrawing().lines->DrawRect2D(focusable ? 0xFF00FF00u : 0xFF00FFFFu,
                                          UIPointToScreen(position + Vec2(inset, inset), true, height),
                                          UIPointToScreen(position + size - Vec2(inset, inset), true, height),
                                          kUIDrawLayer);
}
