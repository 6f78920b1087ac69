// The forms manager's events from the program's bus: a resized viewport or
// a changed skin makes the windows lay themselves out again.
#include "ui/UIFormsManager.h"

bool CUIFormsManager::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    static const String skinChanged("GEventSkinChanged");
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
        for (TMap<uint64_t, Ptr<CUIWindow>>::Iterator it(m_registered); !it.AtEnd(); it.Next())
            it->value->InvalidateLayoutTree();
        return true;
    }
    // The observer joins the clipboard's observers with the clipboard slot.
    if (name == addClipboardObserver)
        return true;
    return false;
}
