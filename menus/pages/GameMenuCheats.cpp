/*
 * Offers console command lines under readable titles and runs the chosen one. The constructor
 * reads the level names from the scripts, MakeEntries pairs each command line with its title, and
 * the list hands the chosen line to OnChoose, which executes it unchanged.
 */
#include "menus/pages/GameMenuCheats.h"

#include "console/CCommands.h"
#include "menus/GameMenuManager.h"
#include "menus/pages/FrontEndPageBuilders.h"
#include "menus/pages/PageScripts.h"

#include <string>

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
        // The title takes the plain name, the command the quoted one. Only a to z are raised and
        // other bytes stay: "arena_2" gives "MAP ARENA_2".
        std::string title = level.GetText();
        for (char& c : title)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        add("map " + quoted, "MAP " + title);
    }
    // Does not depend on the scripts, so it is there even with an empty level list.
    add("map test", "MAP TEST");
    return entries;
}

CGameMenuCheats::CGameMenuCheats(CGameMenuManager& manager) : CGameMenuListPage(manager, UniString("CHEATS"))
{
    TDynArray<String> levels;
    // Read once, as is the loaded-level state below; an open page does not follow later changes.
    for (const CScriptObject& value : GetScriptValues(GetScriptLevels()))
        levels.PushBack(GetScriptText(value));
    OpenList(MakeValueLabels(MakeEntries(manager.HasCurrentArea(), levels)), UniString(), false);
}

void CGameMenuCheats::OnChoose(const String& line)
{
    if (!line.IsEmpty())
        GetManager().GetServices().application->ExecuteLine(line);
}

Ptr<CUIWindow> BuildGameMenuCheats(CGameMenuManager& manager, const String&, int32_t)
{
    return Ptr<CUIWindow>(new CGameMenuCheats(manager));
}
