// "sqrun button_later SECONDS BUTTON DOWN": once SECONDS of game time have
// passed (a world event), presses (DOWN 1) or releases (DOWN 0) the script
// action button BUTTON (11 crouches the player; no key is bound to it), as
// a script would. Prints "button_later: BUTTON DOWN" when it does.

local params = ::q_Common.Params
if (params.len() < 3)
{
    print("button_later: give a delay in seconds, a button and 1 or 0\n")
    return
}
local button = params[1].tointeger()
local down = params[2] == "1"
::q_World.AddGlobalEvent(params[0].tofloat(), function() : (button, down)
{
    ::QInput.SetButtonState(button, down)
    print("button_later: " + button + " " + (down ? 1 : 0) + "\n")
})
