// The forms manager's window bookkeeping: registration, the shown set, the
// minimised map, the stack and the active window, with the modal rules.
// "Raise" takes a window out of the stack and puts it on top.
#include "ui/UIFormsManager.h"

#include "ui/UIGeometry.h"
#include "ui/UIModalSwitch.h"

// Stops at the first match, which is enough because AppendToStack and Raise never leave a window
// in the stack twice. A window that is not there is ignored.
void CUIFormsManager::RemoveFromStack(const Ptr<CUIWindow>& window)
{
    for (uint32_t i = 0; i < m_stack.Count(); ++i)
        if (m_stack[i] == window)
        {
            m_stack.RemoveAt(i);
            return;
        }
}

// A window already in the stack keeps its place; a new one goes on top. Use Raise to move an
// existing one up.
void CUIFormsManager::AppendToStack(const Ptr<CUIWindow>& window)
{
    for (const Ptr<CUIWindow>& entry : m_stack)
        if (entry == window)
            return;
    m_stack.PushBack(window);
}

void CUIFormsManager::Raise(const Ptr<CUIWindow>& window)
{
    RemoveFromStack(window);
    m_stack.PushBack(window);
}

bool CUIFormsManager::IsRegistered(const Ptr<CUIWindow>& window) const
{
    if (!window)
        return false;
    // The serial only finds the slot; the stored handle must also be this very window.
    const TConstKeyPair<uint64_t, Ptr<CUIWindow>>* entry = m_registered.Find(window->GetRegistrationOrder());
    return entry != nullptr && entry->value == window;
}

bool CUIFormsManager::IsShownWindow(const Ptr<CUIWindow>& window) const
{
    return window && m_shown.Contains(window->GetRegistrationOrder());
}

// The result points into m_minimized and is valid only while that entry exists; null means the
// window is not minimised.
const CUIFormsManager::CWindowMinimized* CUIFormsManager::FindMinimized(const Ptr<CUIWindow>& window) const
{
    const TConstKeyPair<Ptr<CUIWindow>, CWindowMinimized>* entry = m_minimized.Find(window);
    return entry != nullptr ? &entry->value : nullptr;
}

// Serial 0 means that none was given yet. Null and repeated registrations return false and change
// nothing.
bool CUIFormsManager::RegisterWindow(const Ptr<CUIWindow>& window)
{
    if (!window || IsRegistered(window))
        return false;
    // A window keeps its serial once it has one, so it keeps its place in
    // the walks however often it registers.
    if (window->GetRegistrationOrder() == 0)
        window->SetRegistrationOrder(m_nextRegistration++);
    m_registered.Insert(window->GetRegistrationOrder())->value = window;
    return true;
}

bool CUIFormsManager::UnregisterWindow(const Ptr<CUIWindow>& window)
{
    if (!window)
        return false;
    // Leaving the stack first keeps the window out of the search for the next modal one. Its
    // deactivation must come before the registration is removed, because ActivateWindow refuses
    // unregistered windows.
    RemoveFromStack(window);
    if (m_active == window)
        window->Activate(false, true);
    const uint64_t order = window->GetRegistrationOrder();
    m_shown.Remove(order);
    m_minimized.Remove(window);
    return IsRegistered(window) && m_registered.Remove(order);
}

bool CUIFormsManager::ShowWindow(const Ptr<CUIWindow>& window, bool shown)
{
    if (!IsRegistered(window))
        return false;
    const uint64_t order = window->GetRegistrationOrder();
    if (shown)
    {
        // A minimised window being shown is entered in m_minimized, not in m_shown, so the walks
        // over shown windows pass it by until MinimizeWindow restores it.
        if (window->IsMinimized())
            m_minimized.Insert(window)->value.order = m_minimizeCounter++;
        else
            m_shown.Insert(order)->value = window;
        AppendToStack(window);
        return true;
    }
    // A hidden window that is still active stays in the stack after it
    // steps down; the same hide after its own deactivation removes it.
    if (m_active == window)
        window->Activate(false, true);
    else
        RemoveFromStack(window);
    m_shown.Remove(order);
    m_minimized.Remove(window);
    return true;
}

bool CUIFormsManager::MinimizeWindow(const Ptr<CUIWindow>& window, bool minimized)
{
    if (!IsRegistered(window))
        return false;
    const uint64_t order = window->GetRegistrationOrder();
    if (minimized)
    {
        // Only a shown window gets a place among the minimised; for a hidden one a leftover entry
        // is dropped.
        if (window->IsShown())
            m_minimized.Insert(window)->value.order = m_minimizeCounter++;
        else
            m_minimized.Remove(window);
        m_shown.Remove(order);
        if (m_active == window)
            window->Activate(false, true);
        else
            RemoveFromStack(window);
        return true;
    }
    m_minimized.Remove(window);
    if (window->IsShown())
        m_shown.Insert(order)->value = window;
    AppendToStack(window);
    return true;
}

bool CUIFormsManager::ActivateWindow(const Ptr<CUIWindow>& window, bool active)
{
    if (!IsRegistered(window))
        return false;
    if (active)
    {
        if (m_active == window)
            return true;
        if (m_active)
        {
            // While m_activating is set, the previous window's step down does not hand activation
            // to a modal window. The old value is put back afterwards, so nested activations keep
            // the outer one's mark.
            CUIWindow* const outer = m_activating;
            m_activating = window.Get();
            const Ptr<CUIWindow> previous = m_active;
            previous->Activate(false, true);
            m_activating = outer;
        }
        // Set only after the previous window has stepped down, since the deactivating branch below
        // clears m_active.
        m_active = window;
        Raise(window);
        m_minimized.Remove(window);
        return true;
    }
    // Cleared before the call to Activate, so that a nested deactivation finds no active window
    // and does not deactivate it again.
    const Ptr<CUIWindow> previous = m_active;
    m_active = nullptr;
    if (previous && previous != window)
        previous->Activate(false, true);
    // Another window is taking over: nothing is handed on.
    if (m_activating != nullptr)
        return true;
    if (IsModalEnabled())
    {
        // The topmost modal window still open takes the activation; the
        // window stepping down does not count.
        for (uint32_t i = m_stack.Count(); i-- > 0;)
        {
            const Ptr<CUIWindow> candidate = m_stack[i];
            if (candidate != window && !candidate->IsClosed() && candidate->IsModal())
            {
                candidate->Activate(true, true);
                return true;
            }
        }
    }
    // No window is left active: the pointer shows the arrow.
    if (m_cursors[UI_CURSOR_ARROW] != nullptr)
    {
        m_cursorServices->SetSharedCursor(m_cursors[UI_CURSOR_ARROW]);
        m_currentCursorHandle = m_cursors[UI_CURSOR_ARROW];
        m_currentCursor = UI_CURSOR_ARROW;
    }
    return true;
}

bool CUIFormsManager::ActivateFirstWindow(bool activate)
{
    if (!activate)
    {
        // A window that is modal now keeps the activation; the call still returns true.
        if (m_active && !m_active->IsModalNow())
        {
            const Ptr<CUIWindow> previous = m_active;
            previous->Activate(false, true);
            m_active = nullptr;
        }
        return true;
    }
    if (m_active || m_shown.Empty())
        return true;
    // m_shown is keyed by registration serial, so its first entry is the shown window registered
    // earliest.
    const Ptr<CUIWindow> first = TMap<uint64_t, Ptr<CUIWindow>>::Iterator(m_shown)->value;
    first->Activate(true, true);
    // A window without content does not activate itself; it still becomes
    // the active one here.
    if (!m_active)
        m_active = first;
    // Activation may have ended with another window active; then the stack order is left alone.
    if (m_active == first)
        Raise(first);
    return true;
}

// Goes to the shown window with the next higher serial and wraps to the first. With serials 2, 5
// and 9 shown, 5 leads to 9 and 9 leads to 2.
void CUIFormsManager::MoveFocusToNextWindow(const Ptr<CUIWindow>& window, bool forward, int32_t mode)
{
    if (!window)
        return;
    window->Activate(false, true);
    window->ClearRememberedFocus();
    const uint64_t after = window->GetRegistrationOrder();
    Ptr<CUIWindow> next;
    for (TMap<uint64_t, Ptr<CUIWindow>>::Iterator it(m_shown); !it.AtEnd(); it.Next())
        if (it.Key() > after)
        {
            next = it->value;
            break;
        }
    if (!next)
    {
        // ActivateFirstWindow does nothing while a window is active, so m_active must be empty for
        // the wrap to work.
        m_active = nullptr;
        ActivateFirstWindow(true);
        return;
    }
    next->Activate(true, true);
    if (!m_active)
        m_active = next;
    if (m_active == next)
        Raise(next);
}

bool CUIFormsManager::OnWindowModal(const Ptr<CUIWindow>& window, bool modal)
{
    // Only becoming modal needs work here: the window is shown if hidden, then activated. Leaving
    // the modal state changes nothing.
    if (!modal || !window)
        return true;
    if (!window->IsShown())
        window->Show(true, true);
    window->Activate(true, true);
    return true;
}

// With modality on, the topmost modal window wins even below ordinary ones: for a stack of A,
// modal B, C from the bottom up this gives B, while IsTopWindowModal looks at C alone and says
// false.
Ptr<CUIWindow> CUIFormsManager::GetTopWindow() const
{
    if (m_stack.Empty())
        return Ptr<CUIWindow>();
    if (IsModalEnabled())
        for (uint32_t i = m_stack.Count(); i-- > 0;)
            if (m_stack[i]->IsModal())
                return m_stack[i];
    return m_stack.Back();
}

bool CUIFormsManager::IsTopWindowModal() const
{
    return !m_stack.Empty() && IsModalEnabled() && m_stack.Back()->IsModal();
}

Ptr<CUIWindow> CUIFormsManager::GetWindowAt(const Vec2& point) const
{
    if (!m_enabled)
        return Ptr<CUIWindow>();
    for (const Ptr<CUIWindow>& window : m_stack)
        if (IsPointInRect(point, window->GetPosition(), window->GetSize()))
            return window;
    return Ptr<CUIWindow>();
}
