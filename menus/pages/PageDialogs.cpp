/*
 * Keeps counted pointers to the dialogs a page opened, so that the page can shut them before it
 * goes. Closed dialogs stay in the list until the next Track or CloseAll, which is why every use
 * filters through IsOpen.
 */
#include "menus/pages/PageDialogs.h"

#include "menus/MenuDialogs.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIDialogContainer.h"
#include "ui/controls/UIDialogValue.h"

namespace
{

// A null window or one that is not a CUIDialog fails the cast and counts as not open.
bool IsOpen(const Ptr<CUIWindow>& window)
{
    const CUIDialog* dialog = dynamic_cast<const CUIDialog*>(window.Get());
    return dialog != nullptr && !dialog->IsDialogClosed() && !window->IsDetached();
}

} // namespace

void CPageDialogs::Track(const Ptr<CUIWindow>& dialog)
{
    if (!dialog)
        return;
    TDynArray<Ptr<CUIWindow>> open;
    for (uint32_t i = 0; i < m_dialogs.Count(); ++i)
        if (IsOpen(m_dialogs[i]))
            open.PushBack(m_dialogs[i]);
    open.PushBack(dialog);
    m_dialogs = open;
}

void CPageDialogs::CloseAll()
{
    TDynArray<Ptr<CUIWindow>> dialogs;
    dialogs = m_dialogs;
    // The loop runs over a copy with the member already empty, so a Track or CloseAll reached from
    // Detach cannot disturb it.
    m_dialogs.Clear();
    for (uint32_t i = 0; i < dialogs.Count(); ++i)
    {
        const Ptr<CUIWindow>& window = dialogs[i];
        if (!IsOpen(window))
            continue;
        if (auto* container = dynamic_cast<CUIDialogContainer*>(window.Get()))
            container->ClearDialogObserver();
        // The clear hook closes the window and forgets the observer (the
        // value dialog's too).
        window->Detach();
    }
}

uint32_t CPageDialogs::CountOpen() const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_dialogs.Count(); ++i)
        if (IsOpen(m_dialogs[i]))
            ++count;
    return count;
}
