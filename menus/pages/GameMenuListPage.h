#pragma once

// CGameMenuListPage: the base of the pages that are one list of entries
// above a back row (the cheats and movies pages). Enter, Space, a double
// click or the pad's A button on the list chooses its selected entry,
// which the page handles; the rows otherwise behave as the base page's.
// Main thread only.

#include "menus/GameMenu.h"
#include "ui/controls/UIControlListBox.h"

class CGameMenuListPage : public CGameMenu
{
public:
    CGameMenuListPage(CGameMenuManager& manager, const UniString& caption);

    void OnValueChanged(const Ptr<CUIControl>& control) override { CGameMenu::OnValueChanged(control); }
    void OnKey(const Ptr<CUIControl>& control, int32_t key, bool down) override;
    using CGameMenu::OnKey;

    const Ptr<CUIControlListBox>& GetListBox() const { return m_listBox; }
    // The keys that choose the selected entry.
    static bool IsChooseKey(int32_t key);

protected:
    // The list of rows with the initial value (fitText: entries too wide are
    // drawn smaller, else cut), the back row, and the page opened.
    void OpenList(const TUIValueLabels& rows, const UniString& value, bool fitText);
    // The selected entry's value (empty when none is selected).
    virtual void OnChoose(const String& value) = 0;

private:
    Ptr<CUIControlListBox> m_listBox;
};
