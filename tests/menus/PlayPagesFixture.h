#pragma once

// What the tests of the play pages (pause menu, options hub, new-game
// pages, load page, level select) share: the script world's functions those
// pages call, each noting its call in the harness log ("SetDifficulty 2",
// "IsQuickSavePossible", "SaveGameFromMenu"), the row read-outs and a
// button press.

#include "support/menus/MenuHarness.h"

#include "menus/GameMenu.h"
#include "ui/controls/UIControlButton.h"

#include <string>
#include <vector>

inline const char* const kPlayWorldScript = R"(
::__difficulty <- 1;
::__quickSave <- true;
::q_World.GetDifficulty <- function() { return ::__difficulty; }
::q_World.SetDifficulty <- function(d) { ::__menuNote("SetDifficulty " + d); ::__difficulty = d; }
::q_World.IsQuickSavePossible <- function() { ::__menuNote("IsQuickSavePossible"); return ::__quickSave; }
::q_World.qm_User.SaveGameFromMenu <- function() { ::__menuNote("SaveGameFromMenu"); }
::q_levels <- ["one", "two", "three"];
)";

// The harness with the play world, started.
inline void StartPlayHarness(CMenuHarness& h)
{
    h.Run(kPlayWorldScript);
    h.Start();
}

// Each row's page name ("" for a control row).
inline std::vector<std::string> RowTargets(const CGameMenu& page)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < page.GetItemCount(); ++i)
        out.push_back(page.FindItem(int32_t(i))->m_target.GetText());
    return out;
}

// The row's item as a button (the built button of a text row, or a
// control row's button); null when it is none.
inline CUIControlButton* RowButton(const CGameMenu& page, int32_t row)
{
    const CGameMenu::CItem* item = page.FindItem(row);
    return item != nullptr ? dynamic_cast<CUIControlButton*>(item->m_item.Get()) : nullptr;
}

inline void Press(CUIControl* control)
{
    if (auto* button = dynamic_cast<CUIControlButton*>(control))
        button->Press();
}

// The log's lines that begin with one of the prefixes, in order.
inline std::vector<std::string> Only(const std::vector<std::string>& log, std::initializer_list<const char*> prefixes)
{
    std::vector<std::string> out;
    for (const std::string& line : log)
        for (const char* prefix : prefixes)
            if (line.rfind(prefix, 0) == 0)
            {
                out.push_back(line);
                break;
            }
    return out;
}
