/*
 * Sets up a page with one list over a back row and turns a choosing key on that list into a call
 * of OnChoose with the selected value. A derived page calls OpenList once its rows are ready.
 */
#include "menus/pages/GameMenuListPage.h"

#include "menus/GameMenuManager.h"
#include "ui/UIKeys.h"

CGameMenuListPage::CGameMenuListPage(CGameMenuManager& manager, const UniString& caption)
    : CGameMenu(manager, caption, SEPARATOR_NONE)
{
    SetBackground(String("hud\\menu_window_1x1_big") + manager.GetWindowAnimatixSuffix());
}

bool CGameMenuListPage::IsChooseKey(int32_t key)
{
    return key == ui_keys::kKeyEnter || key == ui_keys::kKeySpace || key == ui_keys::kKeyDoubleClick ||
           key == ui_keys::kKeyPadAccept;
}

void CGameMenuListPage::OpenList(const TUIValueLabels& rows, const UniString& value, bool fitText)
{
    m_listBox = Ptr<CUIControlListBox>(new CUIControlListBox(rows, value));
    m_listBox->fitTextScale = fitText;
    m_listBox->AddObserver(this);
    AddControlItem(Ptr<CUIItem>(m_listBox.Get()), -1, true, UniString());
    AddItem(GetManager().Translate("UI_menu_back"), String("__back"), -1, false, -1, String());
    Open();
}

void CGameMenuListPage::OnKey(const Ptr<CUIControl>& control, int32_t key, bool down)
{
    // Only the press counts, so releasing the same key does not choose again. Keys from the back
    // row are left alone here.
    if (down && m_listBox && control.Get() == m_listBox.Get() && IsChooseKey(key))
        OnChoose(GetControlValueString(m_listBox.Get()));
}
