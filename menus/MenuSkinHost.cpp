/*
 * Hands the menu skin's font, cursor and event requests to the managers given at construction,
 * testing each pointer at the call.
 */
#include "menus/MenuSkinHost.h"

#include "app/EventManager.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"

float CMenuSkinHost::GetLineHeight(const String& font)
{
    return m_fonts != nullptr ? m_fonts->GetLineHeight(font) : 0.0f;
}

bool CMenuSkinHost::HasCharacter(const String& font, uint32_t code)
{
    return m_fonts == nullptr || m_fonts->HasCharacter(font, code);
}

void CMenuSkinHost::UpdateDefaultCursor()
{
    if (m_forms != nullptr)
        m_forms->UpdateDefaultCursor();
}

void CMenuSkinHost::PostSkinChanged(const Ptr<CUIWindowSkin>& skin)
{
    // Built at the first call and reused, so a resize does not make the name again.
    static const String skinChanged(UIEventNames.Of(EUIEventName::SkinChanged));
    if (m_events != nullptr)
        m_events->Post(skinChanged, skin.Get());
}
