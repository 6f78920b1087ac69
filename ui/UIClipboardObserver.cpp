/*
 * Ties an observer to the forms manager current at its construction: joining is posted as an
 * event, while leaving goes straight to that same manager.
 */
#include "ui/UIClipboardObserver.h"

#include "app/EventManager.h"
#include "ui/UIFormsManager.h"

CUIClipboardObserver::CUIClipboardObserver() : m_forms(CUIFormsManager::GetCurrent())
{
    if (m_forms != nullptr && m_forms->GetEvents() != nullptr)
        m_forms->GetEvents()->Post(String("eventAddClipboardObserver"), this);
}

CUIClipboardObserver::~CUIClipboardObserver()
{
    UnregisterClipboardObserver();
}

void CUIClipboardObserver::UnregisterClipboardObserver()
{
    // The manager may be gone already (it forgets its observers then).
    if (m_forms != nullptr && CUIFormsManager::GetCurrent() == m_forms)
        m_forms->RemoveClipboardObserver(this);
    // Null makes the destructor's later call do nothing.
    m_forms = nullptr;
}
