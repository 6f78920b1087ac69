// "sqrun menu_page PAGE [ARGUMENT]": the menus' page stack opens the page of
// that name over the open one, as a row leading there would (a developer's
// way to a page no row of the front end reaches yet), with the integer
// argument (0 when not given). Prints "menu_page: PAGE".

local params = ::q_Common.Params
if (params.len() < 1)
{
    print("menu_page: give a page name\n")
    return
}
print("menu_page: " + params[0] + "\n")
::q_menuManager.Push(params[0], params.len() > 1 ? params[1].tointeger() : 0)
