// "sqrun menu_page PAGE [ARGUMENT]": the menus' page stack opens the page of
// that name over the open one, as a row leading there would (a developer's
// way to a page no row of the front end reaches yet), with the integer
// argument (0 when not given). Prints "menu_page: PAGE".
//
// As with a row, a shown page hides first and the new page is pushed once
// it has gone, so the page below stays in the stack but is not drawn under
// the new one; a question or a page that loads or plays opens over it.

local params = ::q_Common.Params
if (params.len() < 1)
{
    print("menu_page: give a page name\n")
    return
}
print("menu_page: " + params[0] + "\n")
local page = params[0]
local arg = params.len() > 1 ? params[1].tointeger() : 0
local stack = ::q_menuManager
if (stack.IsAnimHidden() || stack.IsOverlay(page))
{
    stack.Push(page, arg)
    return
}
::QMenu.Reset(false)
local pending = {}
pending.Open <- function() : (stack, page, arg, pending)
{
    if (stack.IsAnimHidden())
        stack.Push(page, arg)
    else
        stack.QueueEvent(pending.Open)
}
stack.QueueEvent(pending.Open)
