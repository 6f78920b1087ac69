// "sqrun credits_end ID": the game's end as the scripts play it: the
// end-of-game credits open with ID as their argument, and once their prompt
// reports its key as AgentEvent(ID, 19, "KeyPressed") the credits close
// again. Prints "credits_end: credits ID" when they open and
// "credits_end: AgentEvent ID CODE ARGUMENTS..." for the event taken.

local params = ::q_Common.Params
if (params.len() != 1 || params[0].tointeger() == 0)
{
    print("credits_end: give the id (not 0) the key is reported with\n")
    return
}
local id = params[0].tointeger()
if (!("q_AgentEvents" in getroottable()))
    ::dofile(::SCRIPT_PATH + "gameplay/levels/LevelAgents.nut", true)
::q_AgentEvents.Add(function(agentId, code, args) : (id)
{
    if (agentId != id)
        return false
    local text = "credits_end: AgentEvent " + agentId + " " + code
    foreach (arg in args)
        text += " " + arg
    print(text + "\n")
    if (code == 19)
        ::q_menuManager.Pop()
    return true
})
print("credits_end: credits " + id + "\n")
::q_menuManager.Push("credits", id)
