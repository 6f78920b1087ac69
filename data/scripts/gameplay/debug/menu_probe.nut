// "sqrun menu_probe PAGE": closes the open menu page and pushes PAGE on the
// menu's page stack, as the engine does for a page asked for over another,
// so a test or a developer reaches a page that no row of the pages before
// it leads to yet. Prints "menu_probe: PAGE" or how to call it.

local params = ::q_Common.Params
if (params.len() != 1)
{
    print("menu_probe: give one page name\n")
    return
}
::QMenu.Reset(false)
::q_menuManager.Push(params[0], 0)
print("menu_probe: " + params[0] + "\n")
