// "sqrun command_when_saved SECONDS WORD...": like command_later, but once
// SECONDS of game time have passed it waits (looking again every 0.1 s of
// game time) until no save is being written, so that a run with frames of
// any real length sees the command accepted. Prints
// "command_when_saved: LINE" when it runs.

local params = ::q_Common.Params
if (params.len() < 2)
{
    print("command_when_saved: give a delay in seconds and a command\n")
    return
}
local line = params[1]
for (local i = 2; i < params.len(); ++i)
    line += " " + params[i]
// The table lets the closure find itself again (free variables are copied
// when the closure is made).
local holder = {}
holder.attempt <- function() : (line, holder)
{
    if (::QSaveGameSystem.IsOperating())
    {
        ::q_World.AddGlobalEvent(0.1, holder.attempt)
        return
    }
    print("command_when_saved: " + line + "\n")
    ::Console.Execute(line)
}
::q_World.AddGlobalEvent(params[0].tofloat(), holder.attempt)
