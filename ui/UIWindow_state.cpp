// A window's state: shown, minimised, modal, active, closed; the focus
// moving off its ends. Each change is told to the forms manager, which
// keeps the window sets and the stack, and then to the observer.
#include "ui/UIWindow.h"

#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIModalSwitch.h"
#include "ui/UINames.h"
#include "ui/UIWindowObserver.h"
#include "ui/UIWindowSkin.h"

#include <cmath>

namespace
{
// The frame objects that play backwards when a window closes animated.
const char* const kClosingObjects[] = {"window", "window_border", "bg"};
} // namespace

bool CUIWindow::IsModalNow() const
{
    return m_modal && IsModalEnabled();
}

bool CUIWindow::Show(bool show, bool notify)
{
    if (m_shown == show)
        return false;
    const Ptr<CUIWindow> self(this);
    m_shown = show;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (show)
    {
        if (!m_frameName.IsEmpty() && m_playId == -1 && forms != nullptr)
        {
            IUIAnimatix& animatix = forms->GetAnimatix();
            const int play =
                animatix.StartAnimation(m_frameName, m_blendInTime, int(std::fabs(m_frameOrder)), false, m_frameFlag);
            if (play == -1)
            {
                // The frame cannot start: the skin draws the window from now on.
                m_frameName = String();
            }
            else
            {
                m_playId = play;
                animatix.SetUseEngineTime(play, true);
                animatix.SetDrawInVideo(play, true);
                animatix.SetUIWindow(play, self);
            }
        }
    }
    else
    {
        if (notify)
            Activate(false, true);
        if (m_playId != -1 && forms != nullptr)
            forms->GetAnimatix().StopAnimation(m_playId, m_blendOutTime);
        m_playId = -1;
    }
    if (notify)
    {
        if (forms != nullptr)
            forms->ShowWindow(self, m_shown);
        if (m_observer != nullptr)
            m_observer->OnWindowShown(self);
    }
    return true;
}

bool CUIWindow::Minimize(bool minimize)
{
    if (m_minimized == minimize || IsModalNow())
        return false;
    const Ptr<CUIWindow> self(this);
    m_minimized = minimize;
    if (minimize)
        Activate(false, true);
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        forms->MinimizeWindow(self, minimize);
    return true;
}

void CUIWindow::SetModal(bool modal)
{
    if (m_modal == modal)
        return;
    const Ptr<CUIWindow> self(this);
    if (modal)
        Minimize(false);
    m_modal = modal;
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        forms->OnWindowModal(self, modal);
}

bool CUIWindow::Activate(bool active, bool notify)
{
    // This guard comes first: the forms manager's ActivateWindow calls back
    // here, and an unchanged state is what ends those mutual calls.
    if (m_focused == active || !m_content)
        return true;
    const Ptr<CUIWindow> self(this);
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (active && forms != nullptr && IsModalEnabled())
    {
        const Ptr<CUIWindow> current = forms->GetActiveWindow();
        if (current && current.Get() != this && current->m_modal)
        {
            if (!m_modal)
                return true;
            const Ptr<CUIWindow> top = forms->GetTopWindow();
            if (top.Get() != this)
            {
                if (top)
                    top->Activate(true, true);
                return true;
            }
            current->Activate(false, true);
            // Handing the activation on may have reached this window already.
            if (m_focused == active)
                return true;
        }
    }
    SetFocus(active, notify);
    if (active)
    {
        if (m_rememberedFocus)
        {
            const Ptr<CUIItem> remembered = m_rememberedFocus;
            remembered->GrabFocus();
            m_rememberedFocus = nullptr;
        }
        else
        {
            m_content->SetFocus(true, notify);
        }
    }
    else
    {
        if (m_pointerInside)
            m_content->OnMouseLeave();
        m_pointerInside = false;
        // The content's losing the focus makes the window forget the item
        // that loses it, so the item is remembered only afterwards.
        const Ptr<CUIItem> focused = GetFocusedItem();
        m_content->SetFocus(false, true);
        m_rememberedFocus = focused;
    }
    if (forms != nullptr)
        forms->ActivateWindow(self, active);
    if (m_observer != nullptr)
    {
        if (active)
            m_observer->OnWindowActivated(self);
        else
            m_observer->OnWindowDeactivated(self);
    }
    return true;
}

void CUIWindow::Close()
{
    if (m_closed)
        return;
    const Ptr<CUIWindow> self(this);
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (m_windowSounds && !m_destroyedSoundPlayed)
    {
        m_destroyedSoundPlayed = true;
        if (const Ptr<CUIWindowSkin> skin = CUIItem::GetSkin())
            skin->PlaySound(SkinSoundNames.Of(ESkinSoundName::WindowDestroyed));
    }
    if (m_playId != -1 && m_animatedClose && forms != nullptr)
    {
        IUIAnimatix& animatix = forms->GetAnimatix();
        SUIAnimatixObject object;
        if (animatix.FindObject(m_playId, String("window"), object))
        {
            // The forms manager hands the window to the deferred
            // destruction once the frame has played back; that runs this
            // again with the animated close cleared.
            if (m_closing)
                return;
            for (const char* name : kClosingObjects)
                if (animatix.FindObject(m_playId, String(name), object))
                    animatix.ForceStartReversed(m_playId, String(name));
            m_closing = true;
            return;
        }
    }
    if (m_observer != nullptr)
        m_observer->OnWindowClosed(self);
    m_closed = true;
    if (forms != nullptr)
        forms->UnregisterWindow(self);
    CUIItem::Detach();
    const Ptr<CUIContainer> content = m_content;
    if (content)
        content->Detach();
    m_rememberedFocus = nullptr;
    m_content = nullptr;
    if (m_playId != -1 && forms != nullptr)
        forms->GetAnimatix().StopAnimation(m_playId, m_blendOutTime);
    m_playId = -1;
    const Ptr<CUIItem> owner = m_owner;
    m_owner = nullptr;
    if (owner && !owner->IsDetached())
        owner->GrabFocus();
}

bool CUIWindow::MoveFocus(Ptr<CUIItem> from, bool forward, int32_t mode)
{
    if (HasStyle(UI_WINDOW_FOCUS_WRAPS) || IsModalNow())
    {
        if (m_content)
        {
            m_content->SetFocus(false, true);
            if (!forward)
                m_content->Focus(true);
            m_content->SetFocus(true, true);
        }
        return true;
    }
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        forms->MoveFocusToNextWindow(Ptr<CUIWindow>(this), forward, mode);
    return true;
}

void CUIWindow::OnChildFocused(Ptr<CUIItem> child, bool notify)
{
    if (!m_focused)
        Activate(true, notify);
}
