// "sqrun player_at X Y HEADING": puts the player on the floor at (X, Y),
// facing HEADING degrees clockwise from north, the camera at its eyes, so
// a test or a developer starts a look or a fight from there. Prints
// "player_at: X, Y".

local params = ::q_Common.Params
local agent = ("q_LevelPlayer" in getroottable()) ? ::q_LevelPlayer.Agent : null
if (params.len() < 3 || agent == null)
{
    print("player_at: give a position and a heading, in a level\n")
    return
}
local x = params[0].tofloat(), y = params[1].tofloat()
agent.SetPosition(x, y, 0.0)
local half = params[2].tofloat() * PI / 360.0
agent.SetOrientation(cos(half), 0.0, 0.0, sin(half))
::q_LevelPlayer.PlaceCamera()
print("player_at: " + x + ", " + y + "\n")
