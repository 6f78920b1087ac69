// "sqrun set_later NAME VALUE SECONDS": sets the console variable NAME to
// the text VALUE once SECONDS of game time have passed (a world event), as a
// developer would type it then; a variable the console keeps read-only is
// set all the same. Prints "set_later: NAME VALUE" when it is set, or why it
// cannot be.

local params = ::q_Common.Params
if (params.len() < 3)
{
    print("set_later: give a name, a value and a delay in seconds\n")
    return
}
local name = params[0]
local value = params[1]
local variable = ::CVar.GetVar(name)
if (variable == null)
{
    print("set_later: no variable " + name + "\n")
    return
}
::q_World.AddGlobalEvent(params[2].tofloat(), function() : (name, value, variable)
{
    variable.SetString(value)
    print("set_later: " + name + " " + value + "\n")
})
