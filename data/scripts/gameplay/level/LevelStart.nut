// Starting and restarting a level from the menus.
//
// "start_level INDEX DIFFICULTY" sets the difficulty and asks the menus for
// the page "new_game" with INDEX + 1; the menu stack hands such a request
// here instead of showing a page. The sample scripts count INDEX from 1 as
// the campaign page gives it: "start_level 1 n" starts the first level of
// q_levels. INDEX 0 (a bare "start_level") names no level of its own and
// starts the first level too. A number past the list starts nothing and
// says so.
function StartLevel(pageArgument)
{
    local index = pageArgument - 1
    local position = index > 0 ? index - 1 : 0
    if (position >= ::q_levels.len())
    {
        print("start_level: no level " + index + " among the " + ::q_levels.len() + " of q_levels\n")
        return false
    }
    ::LoadMap(::q_levels[position])
    return true
}

// The restart (the pause menu's row, the death page, the console's
// "restart"): the standing level loads again from its description. The
// menus' loading thread calls these four by name and reads the
// continuations' answers: RestartGameCont's 1 lets the rest follow, 2 goes
// to the second continuation, anything else asks again; a step that fails
// throws its message once, and the call after it answers 2, so the load
// ends through the remaining steps, which then run nothing.
q_World.RestartGame <- function(fromMenu)
{
    ::q_Level.Error = null
    ::q_SaveGame.Pending = null
    LoadMapInternal()
}

q_World.RestartGameCont <- function()
{
    return LoadMapInternalCont() == 1 ? 1 : 2
}

q_World.RestartGameCont2 <- function()
{
    return LoadMapInternalCont2()
}

q_World.RestartGameCont3 <- function()
{
    LoadMapInternalCont3()
}
