#include "menus/pages/GameMenuCheats.h"

#include "console/CCommands.h"
#include "menus/GameMenuManager.h"
#include "menus/pages/FrontEndPageBuilders.h"
#include "menus/pages/ModFolders.h"
#include "menus/pages/PageScripts.h"
#include "ui/UIKeys.h"
#include "ui/controls/UIControlListBox.h"

#include <string>

bool IsListChooseKey(int32_t key)
{
    return key == ui_keys::kKeyEnter || key == ui_keys::kKeySpace || key == ui_keys::kKeyDoubleClick ||
           key == ui_keys::kKeyPadAccept;
}

TDynArray<TPair<String, String>> CGameMenuCheats::MakeEntries(bool levelLoaded, const TDynArray<String>& levels)
{
    TDynArray<TPair<String, String>> entries;
    const auto add = [&entries](const std::string& line, const std::string& title) {
        entries.PushBack(TPair<String, String>(String(line.c_str()), String(title.c_str())));
    };
    if (levelLoaded)
    {
        add("sqrun imbad", "IMMORTALITY");
        add("sqrun getallupgrades", "ALL WEAPONS");
        add("sqrun addxp", "ADD XP");
        add("sqrun killall", "KILL ALL");
    }
    add("r_safe_region 1", "SAFE REGION ON");
    add("r_safe_region 0", "SAFE REGION OFF");
    for (const String& level : levels)
    {
        std::string quoted;
        // A name the command language cannot carry as one word gets no entry.
        if (!CCommands::QuoteWord(level, true, quoted))
            continue;
        std::string title = level.GetText();
        for (char& c : title)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        add("map " + quoted, "MAP " + title);
    }
    add("map test", "MAP TEST");
    return entries;
}

CGameMenuCheats::CGameMenuCheats(CGameMenuManager& manager) : CGameMenu(manager, UniString("CHEATS"), SEPARATOR_NONE)
{
    SetBackground(String("hud\\menu_window_1x1_big") + manager.GetWindowAnimatixSuffix());
    TDynArray<String> levels;
    for (const CScriptObject& value : GetScriptValues(GetScriptLevels()))
        levels.PushBack(GetScriptText(value));
    m_listBox = Ptr<CUIControlListBox>(new CUIControlListBox(MakeEntries(manager.HasCurrentArea(), levels), String()));
    m_listBox->AddObserver(this);
    AddControlItem(Ptr<CUIItem>(m_listBox.Get()), -1, true, UniString());
    AddItem(manager.Translate("UI_menu_back"), String("__back"), -1, false, -1, String());
    Open();
}

void CGameMenuCheats::OnValueChanged(const Ptr<CUIControl>& control) { CGameMenu::OnValueChanged(control); }

void CGameMenuCheats::OnKey(const Ptr<CUIControl>& control, int32_t key, bool down)
{
    if (!down || control.Get() != m_listBox.Get() || !IsListChooseKey(key))
        return;
    const String line = GetControlValueString(m_listBox.Get());
    if (!line.IsEmpty())
        GetManager().GetServices().application->ExecuteLine(line);
}

Ptr<CUIWindow> BuildGameMenuCheats(CGameMenuManager& manager, const String&, int32_t)
{
    return Ptr<CUIWindow>(new CGameMenuCheats(manager));
}
