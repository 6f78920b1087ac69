// An element's observers: a plain list in registration order, holding no
// references.
#include "ui/UIItem.h"

#include "ui/UIItemObserver.h"

void CUIItem::AddObserver(CUIItemObserver* observer)
{
    AssertMainThread();
    for (CUIItemObserver* listed : m_observers)
        if (listed == observer)
            return;
    m_observers.PushBack(observer);
    OnObserverAdded(observer);
}

void CUIItem::RemoveObserver(CUIItemObserver* observer)
{
    AssertMainThread();
    for (uint32_t i = 0; i < m_observers.Count(); ++i)
        if (m_observers[i] == observer)
        {
            m_observers.RemoveAt(i);
            // The pass steps past its current index next: step back one
            // when the removed observer was at or before it (unsigned
            // wrap-around at 0 is undone by that step).
            if (m_passIndex != nullptr && i <= *m_passIndex)
                --*m_passIndex;
            return;
        }
}

void CUIItem::OnFocusGained(bool scroll)
{
    const Ptr<CUIItem> self(this);
    NotifyObservers([&self](CUIItemObserver* observer) { observer->OnFocusGained(self); });
}

void CUIItem::OnFocusLost()
{
    const Ptr<CUIItem> self(this);
    NotifyObservers([&self](CUIItemObserver* observer) { observer->OnFocusLost(self); });
}
