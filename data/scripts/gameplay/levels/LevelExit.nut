// The level's way out from its description, once the level stands:
//
// "Exit" = { Mesh (the gate's static mesh), Position = [x, y, z], Reach (m),
//   Lamp = { Position, Shut = [r, g, b], Open = [r, g, b] } }
//
// The gate stands at Position with a lamp over it: a small light and a glow
// that a player sees from across the yard, in the Shut colour while the
// mission's objectives are not done and in the Open colour once they are
// (Open, which the mission calls). A player who comes within Reach of the
// gate (seen from above) while it is open ends the level
// (q_LevelMission.End); while it is shut, a notice says what is still to do,
// once each time the player comes up to it. A bad entry is printed and
// makes no exit.
//
// The report's line "exit" says whether it is open and what reached it.

if (!("q_LevelExit" in getroottable()))
{
q_LevelExit <- {
    Gate = null
    Light = null
    Glow = null
    Position = null
    Reach = 1.5
    Colours = null
    IsOpen = false
    // The player stands at the gate (the notice waits until it leaves).
    Near = false
    Refused = 0
    Reached = false

    Point = function(value)
    {
        if (typeof value != "array" || value.len() != 3)
            return null
        foreach (v in value)
            if (typeof v != "float" && typeof v != "integer")
                return null
        return value
    }

    Make = function(level)
    {
        Release()
        if (!("Exit" in level))
            return
        local exit = level.Exit
        local ok = typeof exit == "table" && "Mesh" in exit && typeof exit.Mesh == "string" && "Lamp" in exit &&
                   typeof exit.Lamp == "table"
        local position = ok && "Position" in exit ? Point(exit.Position) : null
        local lamp = ok && "Position" in exit.Lamp ? Point(exit.Lamp.Position) : null
        local shut = ok && "Shut" in exit.Lamp ? Point(exit.Lamp.Shut) : null
        local open = ok && "Open" in exit.Lamp ? Point(exit.Lamp.Open) : null
        if (position == null || lamp == null || shut == null || open == null)
        {
            print("level exit: it needs a Mesh, a Position and a Lamp with a Position and Shut and Open colours\n")
            return
        }
        Position = position
        Reach = ("Reach" in exit && (typeof exit.Reach == "float" || typeof exit.Reach == "integer"))
                    ? exit.Reach.tofloat() : 1.5
        Colours = { Shut = shut, Open = open }
        Gate = ::CEntity.CreateMesh(exit.Mesh, false, 0, "", null)
        if (!::CEntity.IsNull(Gate))
            Gate.SetPosition(position[0], position[1], position[2])
        Light = ::CEntityLight.Create(0, -1.0)
        Light.SetLightType(0)
        Light.SetRange(4.0, 0.5)
        Light.SetIntensity(1.5)
        Light.SetPosition(lamp[0], lamp[1], lamp[2])
        Glow = ::CEntityFlare.CreateFlare(0, 100.0)
        Glow.SetPosition(lamp[0], lamp[1], lamp[2])
        Glow.SetTexture("textures/fx/flare_glow")
        Glow.SetParams(0.45, 0.45, 0.0, 0.0, true, 0.0, 0)
        Glow.SetDistanceParams(0.5, 1.5, 60.0, 80.0)
        Tint(shut)
        Report()
    }

    Tint = function(colour)
    {
        Light.SetColor(colour[0], colour[1], colour[2])
        Glow.SetColor(colour[0], colour[1], colour[2], 1.0)
    }

    Open = function()
    {
        if (Position == null || IsOpen)
            return
        IsOpen = true
        Tint(Colours.Open)
        print("level exit: the gate opens\n")
        Report()
    }

    Update = function(deltaTime)
    {
        local player = ::q_LevelPlayer.Agent
        if (Position == null || player == null || Reached || ::q_LevelMission.PlayerDead)
            return
        local p = player.GetPosition()
        local dx = p.X - Position[0], dy = p.Y - Position[1]
        local near = dx * dx + dy * dy <= Reach * Reach
        if (near == Near)
            return
        Near = near
        if (!near)
            return
        if (IsOpen)
        {
            Reached = true
            print("level exit: reached\n")
            Report()
            ::q_LevelMission.End()
            return
        }
        Refused++
        ::q_LevelNotices.Show("sample_notice_gate_shut")
        Report()
    }

    Report = function()
    {
        ::q_LevelReport.Set("exit", Position == null ? "none" : (IsOpen ? "open" : "shut") + ", turned back " +
                            Refused + " times, reached " + (Reached ? "yes" : "no"))
    }

    Release = function()
    {
        if (Gate != null && !::CEntity.IsNull(Gate))
            ::CEntity.DeleteById(Gate.GetId())
        if (Light != null && !::CEntityLight.IsNull(Light))
            ::CEntity.DeleteById(Light.GetId())
        if (Glow != null && !::CEntityFlare.IsNull(Glow))
            ::CEntity.DeleteById(Glow.GetId())
        Gate = null
        Light = null
        Glow = null
        Position = null
        IsOpen = false
        Near = false
        Refused = 0
        Reached = false
    }
}

if ("q_World" in getroottable())
{
    local before = ::q_World.Update
    ::q_World.Update = function(deltaTime) : (before)
    {
        before.call(::q_World, deltaTime)
        ::q_LevelExit.Update(deltaTime)
    }
}
q_Level.OnRelease.append(function() { ::q_LevelExit.Release() })
}

function MakeLevelExit(level)
{
    q_LevelExit.Make(level)
}
