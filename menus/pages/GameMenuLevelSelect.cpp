/*
 * Builds a small start page from the levels the scripts name: a level list, a difficulty box and a
 * start button, which report their changes to one handler. The list and the box hold positions and
 * numbers as their values and show translated texts. Pressing the start button joins the two
 * current values into a console line, runs it and leaves the page.
 */
#include "menus/pages/GameMenuLevelSelect.h"

#include "menus/GameMenuManager.h"
#include "menus/pages/PlayPageSupport.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlListBox.h"

CGameMenuLevelSelect::CGameMenuLevelSelect(CGameMenuManager& manager)
    : CGameMenu(manager, UniString(u"Select level"), SEPARATOR_NONE)
{
    SetBackground(PageBackground(manager, "hud\\menu_window_1x1_big"));
    TUIValueLabels levels;
    const TDynArray<String> names = ReadScriptLevels();
    // The value is the position as text and the caption is the translated name, so the third level
    // has the value "2", the number "start_level" is given.
    for (uint32_t i = 0; i < names.Count(); ++i)
        levels.PushBack(TPair<UniString, UniString>(UniString(String::Format("%u", i)),
                                                    manager.Translate(String::Format("levelname_%s", names[i].GetText()).GetText())));
    TUIValueLabels difficulties;
    for (int32_t difficulty = 0; difficulty < 4; ++difficulty)
        difficulties.PushBack(
            TPair<UniString, UniString>(UniString(String::Format("%d", difficulty)), manager.GetDifficultyText(difficulty)));

    // An empty level list gets an empty initial value, as levels[0] exists only when there is a
    // level.
    m_levels = Ptr<CUIControlListBox>(new CUIControlListBox(levels, (levels.Count() == 0) ? UniString() : levels[0].first));
    m_levels->AddObserver(this);
    m_difficulty = Ptr<CUIControlComboBox>(new CUIControlComboBox(difficulties, UniString(u"1")));
    m_difficulty->AddObserver(this);
    m_start = Ptr<CUIControlButton>(new CUIControlButton(UniString(u"Start game")));
    m_start->AddObserver(this);
    // Without a level "start_level" would start level 0 all the same.
    m_start->SetDisabled((levels.Count() == 0));

    AddControlItem(Ptr<CUIItem>(m_levels.Get()), -1, true, UniString());
    AddControlItem(Ptr<CUIItem>(m_difficulty.Get()), -1, false, UniString(u"Difficulty"));
    AddControlItem(Ptr<CUIItem>(m_start.Get()), -1, false, UniString());
    AddItem(UniString(u"Back"), String("__back"), -1, false, -1, String());
    Open();
}

CGameMenuLevelSelect::~CGameMenuLevelSelect()
{
    m_levels = nullptr;
    m_difficulty = nullptr;
    m_start = nullptr;
}

void CGameMenuLevelSelect::OnValueChanged(const Ptr<CUIControl>& control)
{
    // Holds a reference to the page until the handler returns, as GoBack may drop the others.
    const Ptr<CGameMenuLevelSelect> self(this);
    CGameMenu::OnValueChanged(control);
    if (!m_start || control.Get() != static_cast<CUIControl*>(m_start.Get()) || m_start->IsDisabled())
        return;
    // With the values "2" and "1" the line is "start_level 2 1".
    const String line = String("start_level ") + m_levels->GetValueString() + " " + m_difficulty->GetValueString();
    GetManager().GetServices().application->ExecuteLine(line);
    GoBack();
}
