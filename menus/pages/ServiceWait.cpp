/*
 * Times a page's wait and manages the message box shown meanwhile. Begin stamps the start, and
 * each Busy poll then either keeps the box up or ends the wait. End and Close both return to the
 * idle state, a negative start with no box held, and differ in how the box is taken down.
 */
#include "menus/pages/ServiceWait.h"

#include "ui/UIKeys.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIDialogContainer.h"

namespace
{
// The question box with one button that Escape and pad back press as well:
// a wait must never leave the player without a way out.
class CServiceWaitMessage : public CUIDialogQuestion
{
public:
    CServiceWaitMessage(CUIWindow& page, CUIDialogObserver* observer, const UniString& text, const UniString& cancel)
        : CUIDialogQuestion(Ptr<CUIItem>(&page), UniString(), text, cancel, UniString(), UniString(), observer,
                            page.GetSkin(), Ptr<CUIItem>())
    {
        dialogId = CServiceWait::kDialogId;
    }
    const char* GetClassName() const override { return "CServiceWaitMessage"; }
    bool OnKey(int32_t key, bool down) override
    {
        // Handled on the press and consumed, so the base class does not see it; releases and other
        // keys go on to the base.
        if (down && (key == ui_keys::kKeyEscape || key == ui_keys::kKeyPadBack))
        {
            Answer(0);
            return true;
        }
        return CUIDialogQuestion::OnKey(key, down);
    }
};
} // namespace

void CServiceWait::Begin(float now) { m_start = now; }

CServiceWait::EPoll CServiceWait::Busy(CUIWindow& page, CUIDialogObserver* observer, const UniString& text,
                                       const UniString& cancel, float now)
{
    // A negative start means no wait is under way, so a late poll gets GiveUp instead of opening a
    // box. With a start of 100, a poll at 119 waits and one at 120 gives up.
    if (m_start < 0.0f || now - m_start >= kGiveUpSeconds)
    {
        End();
        return EPoll::GiveUp;
    }
    // Created on the first busy poll and kept for later ones, so a service that is ready before
    // then shows no box.
    if (!m_message)
        m_message = Ptr<CUIDialogQuestion>(new CServiceWaitMessage(page, observer, text, cancel));
    return EPoll::Wait;
}

void CServiceWait::End()
{
    m_start = -1.0f;
    if (const Ptr<CUIDialogQuestion> message = m_message)
    {
        // The member is emptied and the observer removed before the box goes, so its closing can
        // neither reach the page nor find the box still held.
        m_message = nullptr;
        message->ClearDialogObserver();
        CUIItem::DestroyDeferred(Ptr<CUIItem>(message.Get()));
    }
}

void CServiceWait::Close()
{
    m_start = -1.0f;
    if (const Ptr<CUIDialogQuestion> message = m_message)
    {
        m_message = nullptr;
        message->ClearDialogObserver();
        message->SetOwnerItem(Ptr<CUIItem>());
        message->Detach();
    }
}
