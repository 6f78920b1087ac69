// The forms manager's clipboard slot: one data object and the observers
// told when it changes, in the order they registered.
#include "ui/UIFormsManager.h"

#include "app/EventManager.h"
#include "ui/UIClipboardObserver.h"

#include <algorithm>

bool CUIFormsManager::IsClipboardObserver(CUIClipboardObserver* observer) const
{
    return std::find(m_clipboardObservers.begin(), m_clipboardObservers.end(), observer) != m_clipboardObservers.end();
}

void CUIFormsManager::SetClipboardData(const Ptr<CUIClipboardData>& data)
{
    if (data == m_clipboardData)
        return;
    if (m_clipboardData)
        m_clipboardData->Clear();
    m_clipboardData = data;
    // An observer told may remove (or destroy) another: each is looked up
    // again before it is told.
    const TDynArray<CUIClipboardObserver*> observers = m_clipboardObservers;
    for (CUIClipboardObserver* observer : observers)
        if (IsClipboardObserver(observer))
            observer->OnClipboardChanged(data);
}

void CUIFormsManager::RemoveClipboardObserver(CUIClipboardObserver* observer)
{
    for (uint32_t i = 0; i < m_clipboardObservers.Count(); ++i)
    {
        if (m_clipboardObservers[i] != observer)
            continue;
        m_clipboardObservers.RemoveAt(i);
        break;
    }
    if (m_services.events != nullptr)
        m_services.events->CancelParameter(observer);
}

void CUIFormsManager::AddClipboardObserver(CUIClipboardObserver* observer)
{
    if (IsClipboardObserver(observer))
        return;
    m_clipboardObservers.PushBack(observer);
    observer->OnClipboardChanged(m_clipboardData);
}
