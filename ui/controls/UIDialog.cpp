/*
 * Keeps the forms manager's count of open dialogs in step with each dialog's life, and skips it
 * when none is current.
 */
#include "ui/controls/UIDialog.h"

#include "ui/UIFormsManager.h"

CUIDialog::CUIDialog()
{
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        forms->AddOpenDialog();
}

CUIDialog::~CUIDialog()
{
    SetClosed();
}

void CUIDialog::SetClosed()
{
    if (m_closed)
        return;
    m_closed = true;
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        forms->RemoveOpenDialog();
}
