// "sqrun killall": the cheats page's KILL ALL: ends every creature the
// level script lists and says how many.

local killed = 0
if ("q_LevelCreatures" in getroottable() && "KillAll" in ::q_LevelCreatures)
    killed = ::q_LevelCreatures.KillAll()
print("killall: " + killed + " creatures\n")
