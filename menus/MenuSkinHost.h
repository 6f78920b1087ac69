#pragma once

// The menu skin's host in the running program: line heights and glyphs
// from the font manager, the default arrow from the forms manager,
// "GEventSkinChanged" on the program's event bus. Any of the three may be
// null: that part then answers as the neutral host does. All must outlive
// the host. Main thread only.

#include "menus/MenuSkin.h"

class CEventManager;
class CFontManager;
class CUIFormsManager;

class CMenuSkinHost : public IMenuSkinHost
{
public:
    CMenuSkinHost(CFontManager* fonts, CUIFormsManager* forms, CEventManager* events)
        : m_fonts(fonts), m_forms(forms), m_events(events)
    {
    }

    float GetLineHeight(const String& font) override;
    bool HasCharacter(const String& font, uint32_t code) override;
    void UpdateDefaultCursor() override;
    // The parameter is the skin's address, as the forms manager reads it.
    void PostSkinChanged(const Ptr<CUIWindowSkin>& skin) override;

private:
    CFontManager* m_fonts;
    CUIFormsManager* m_forms;
    CEventManager* m_events;
};
