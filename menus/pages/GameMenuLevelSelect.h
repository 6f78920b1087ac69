#pragma once

// CGameMenuLevelSelect ("level_select"): any level of the scripts'
// "q_levels" at a difficulty of 0 to 3, started with "start_level <level>
// <difficulty>", the level being its position in "q_levels" counted from
// 0. Its own captions are fixed English texts. Start stays disabled while
// there is no level to start. Main thread only.

#include "menus/GameMenu.h"
#include "ui/controls/UIDialog.h"

class CUIControlButton;
class CUIControlComboBox;
class CUIControlListBox;

class CGameMenuLevelSelect : public CGameMenu, public CUIDialogObserver
{
public:
    explicit CGameMenuLevelSelect(CGameMenuManager& manager);
    ~CGameMenuLevelSelect() override;
    const char* GetClassName() const override { return "CGameMenuLevelSelect"; }

    void OnValueChanged(const Ptr<CUIControl>& control) override;

    const Ptr<CUIControlListBox>& GetLevelList() const { return m_levels; }
    const Ptr<CUIControlComboBox>& GetDifficultyBox() const { return m_difficulty; }
    const Ptr<CUIControlButton>& GetStartButton() const { return m_start; }

private:
    Ptr<CUIControlListBox> m_levels;
    Ptr<CUIControlComboBox> m_difficulty;
    Ptr<CUIControlButton> m_start;
};
