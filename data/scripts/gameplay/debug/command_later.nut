// "sqrun command_later SECONDS WORD...": runs the console command of the
// words once SECONDS of game time have passed (a world event), as a
// developer would type it then. Prints "command_later: LINE" when it runs.

local params = ::q_Common.Params
if (params.len() < 2)
{
    print("command_later: give a delay in seconds and a command\n")
    return
}
local line = params[1]
for (local i = 2; i < params.len(); ++i)
    line += " " + params[i]
::q_World.AddGlobalEvent(params[0].tofloat(), function() : (line)
{
    print("command_later: " + line + "\n")
    ::Console.Execute(line)
})
