// The forms manager's events from the program's bus: a resized viewport or
// a changed skin makes the windows (and menus) lay themselves out again; a
// clipboard observer registers.
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"

bool CUIFormsManager::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    static const String skinChanged(UIEventNames.GetText(EUIEventName::SkinChanged));
    static const String viewportResized("eventViewportResized");
    static const String addClipboardObserver("eventAddClipboardObserver");
    if (name == skinChanged)
    {
        const CUIWindowSkin* skin = static_cast<const CUIWindowSkin*>(parameter);
        for (TMap<uint64_t, Ptr<CUIWindow>>::Iterator it(m_registered); !it.AtEnd(); it.Next())
            if (skin != nullptr && it->value->GetSkin().Get() == skin)
                it->value->InvalidateLayoutTree();
        return false;
    }
    if (name == viewportResized)
    {
        ++m_viewportChanges;
        InvalidateMenus();
        // No menu manager rebuilds the arrow yet: the manager does it here.
        UpdateDefaultCursor();
        for (TMap<uint64_t, Ptr<CUIWindow>>::Iterator it(m_registered); !it.AtEnd(); it.Next())
            it->value->InvalidateLayoutTree();
        return true;
    }
    if (name == addClipboardObserver)
    {
        if (parameter != nullptr)
            AddClipboardObserver(static_cast<CUIClipboardObserver*>(parameter));
        return true;
    }
    return false;
}
