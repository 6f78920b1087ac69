// "sqrun cutscene_probe [NAME]": plays the cutscene NAME ("intro" when none)
// through q_Cutscene and prints "cutscene_probe: started true|false", then
// "cutscene_probe: done" once the menus report its end.

local params = ::q_Common.Params
local name = params.len() > 0 ? params[0] : "intro"
local started = ::q_Cutscene.Play(name, function() { print("cutscene_probe: done\n") })
print("cutscene_probe: started " + started + "\n")
