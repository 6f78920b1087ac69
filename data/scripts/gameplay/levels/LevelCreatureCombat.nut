// The level's creatures in a fight, once they stand (LevelCreatures.nut),
// from each creature's
//
//   Health (its health; without one the creature takes no harm),
//   Strike = { Reach (m), Damage, Every (seconds) } (optional)
//
// The player's shots that meet a creature's capsule (At) take its health
// (Hurt): what they take counts as damage the player dealt; at nothing left
// the creature dies: it stops, falls silent, sees no more, dissolves over
// DissolveTime seconds and leaves no capsule behind, and counts as a kill
// (one of the surroundings' when a hazard took its last health). A living
// creature within Strike.Reach of the player strikes it every Strike.Every
// seconds for Strike.Damage, facing it with its aim. A save keeps each
// creature's health; its load puts it back (a dead one gone at once).
//
// The report's line "creature combat" says what each took and gave.

if (!("q_LevelCreatureCombat" in getroottable()))
{
q_LevelCreatureCombat <- {
    DissolveTime = 1.5
    // { Made (q_LevelCreatures' entry), Health, Max, Strike, NextStrike,
    //   Dead, Dissolve (seconds left, -1: none), Taken, Struck }
    Fighters = []
    Time = 0.0

    Make = function(level)
    {
        Fighters = []
        Time = 0.0
        if (!("Creatures" in level) || typeof level.Creatures != "array")
            return
        foreach (index, description in level.Creatures)
        {
            if (typeof description != "table" || !("Health" in description) || index >= ::q_LevelCreatures.Made.len())
                continue
            local health = description.Health
            if ((typeof health != "float" && typeof health != "integer") || health <= 0)
            {
                print("level creature " + index + ": its Health needs a number above 0\n")
                continue
            }
            local strike = ("Strike" in description) ? description.Strike : null
            if (strike != null && (typeof strike != "table" || !("Reach" in strike) || !("Damage" in strike) ||
                                   !("Every" in strike)))
            {
                print("level creature " + index + ": its Strike needs Reach, Damage and Every\n")
                strike = null
            }
            Fighters.append({ Made = ::q_LevelCreatures.Made[index], Health = health.tofloat(),
                              Max = health.tofloat(), Strike = strike, NextStrike = 0.0, Dead = false,
                              Dissolve = -1.0, Taken = 0.0, Struck = 0 })
        }
        Report()
    }

    Agent = function(fighter) { return ::q_LevelCreatures.AgentOf(fighter.Made) }

    // Whether the made creature (q_LevelCreatures' entry) died.
    IsDead = function(made)
    {
        foreach (fighter in Fighters)
            if (fighter.Made == made)
                return fighter.Dead
        return false
    }

    // The living creature whose capsule holds the point (a trace's hit on
    // the characters' layer, whose record names no agent), or null.
    At = function(point)
    {
        foreach (fighter in Fighters)
        {
            local agent = fighter.Dead ? null : Agent(fighter)
            if (agent == null)
                continue
            local p = agent.GetPosition()
            local dx = point.X - p.X, dy = point.Y - p.Y
            local reach = ::q_LevelCreatures.Radius + 0.15
            if (dx * dx + dy * dy <= reach * reach && point.Z >= p.Z - 0.2 &&
                point.Z <= p.Z + ::q_LevelCreatures.Height + 0.2)
                return fighter
        }
        return null
    }

    // Takes health from the creature: byPlayer counts it as damage dealt;
    // bySurroundings marks the kill it may make as the surroundings'.
    Hurt = function(fighter, amount, byPlayer, bySurroundings)
    {
        if (fighter.Dead || amount <= 0.0)
            return
        local taken = amount < fighter.Health ? amount : fighter.Health
        fighter.Health -= taken
        fighter.Taken += taken
        if (byPlayer)
            ::q_LevelMission.Dealt(taken)
        if (fighter.Health < 0.001)
        {
            fighter.Health = 0.0
            Die(fighter, false)
            ::q_LevelMission.Killed(bySurroundings)
        }
        Report()
    }

    // The creature dies (quiet: a save's load, at once).
    Die = function(fighter, quiet)
    {
        fighter.Dead = true
        local agent = Agent(fighter)
        if (agent != null)
        {
            ::CAgent.TaskIdle(agent)
            agent.SetDead()
            agent.ClearCollisionShape()
            local behavior = agent.GetCreatureBehavior()
            behavior.SetVisibilityRange(0.0, 0.0)
            behavior.SetAnimationSet("Default")
        }
        // It no longer sees the player: the combat music calms down.
        if ("q_LevelNpc" in getroottable() && fighter.Made.Agent in ::q_LevelNpc.Seeing)
        {
            delete ::q_LevelNpc.Seeing[fighter.Made.Agent]
            if (::q_LevelNpc.Seeing.len() == 0 && ::q_LevelNpc.MusicOn)
                ::q_LevelNpc.Unseen = 0.0
        }
        local mesh = ::CEntitySkinnedMesh.GetById(fighter.Made.Mesh)
        if (quiet)
        {
            if (mesh != null && !::CEntitySkinnedMesh.IsNull(mesh))
                mesh.ManualDissolve(1.0)
        }
        else
        {
            fighter.Dissolve = DissolveTime
            print("level creature " + fighter.Made.Agent + ": killed\n")
        }
    }

    Update = function(deltaTime)
    {
        if (Fighters.len() == 0)
            return
        Time += deltaTime
        local player = ::q_LevelPlayer.Agent
        foreach (fighter in Fighters)
        {
            if (fighter.Dissolve >= 0.0)
            {
                fighter.Dissolve -= deltaTime
                local mesh = ::CEntitySkinnedMesh.GetById(fighter.Made.Mesh)
                if (mesh != null && !::CEntitySkinnedMesh.IsNull(mesh))
                    mesh.ManualDissolve(fighter.Dissolve > 0.0 ? 1.0 - fighter.Dissolve / DissolveTime : 1.0)
                if (fighter.Dissolve < 0.0)
                    fighter.Dissolve = -1.0
            }
            if (fighter.Dead || fighter.Strike == null || player == null || ::q_LevelPlayerHealth.IsDead())
                continue
            local agent = Agent(fighter)
            if (agent == null)
                continue
            local p = agent.GetPosition(), q = player.GetPosition()
            local dx = q.X - p.X, dy = q.Y - p.Y, dz = q.Z - p.Z
            local reach = fighter.Strike.Reach.tofloat()
            if (dx * dx + dy * dy > reach * reach || dz > 1.5 || dz < -1.5 || Time < fighter.NextStrike)
                continue
            fighter.NextStrike = Time + fighter.Strike.Every.tofloat()
            fighter.Struck++
            ::CAgent.SetCreatureLookAtTarget(agent, 0, q.X, q.Y, q.Z + 1.2)
            print("level creature " + fighter.Made.Agent + ": strikes the player\n")
            ::q_LevelPlayerHealth.Hurt(fighter.Strike.Damage.tofloat(), "creature")
            Report()
        }
    }

    Report = function()
    {
        local text = ""
        foreach (fighter in Fighters)
            text += (text == "" ? "" : "; ") + "creature " + fighter.Made.Agent + " " +
                    (fighter.Dead ? "dead" : format("health %.1f of %.1f", fighter.Health, fighter.Max)) +
                    format(", took %.1f, struck the player %d times", fighter.Taken, fighter.Struck)
        ::q_LevelReport.Set("creature combat", text == "" ? "none" : text)
    }

    Save = function()
    {
        local health = []
        foreach (fighter in Fighters)
            health.append(fighter.Health)
        return { Health = health }
    }
    Restore = function(saved)
    {
        if (!("Health" in saved) || typeof saved.Health != "array")
            return
        foreach (index, health in saved.Health)
        {
            if (index >= Fighters.len() || (typeof health != "float" && typeof health != "integer"))
                continue
            local fighter = Fighters[index]
            fighter.Health = health.tofloat() < fighter.Max ? health.tofloat() : fighter.Max
            if (fighter.Health <= 0.0)
            {
                fighter.Health = 0.0
                Die(fighter, true)
            }
        }
        Report()
    }
}

if ("q_World" in getroottable())
{
    local before = ::q_World.Update
    ::q_World.Update = function(deltaTime) : (before)
    {
        before.call(::q_World, deltaTime)
        ::q_LevelCreatureCombat.Update(deltaTime)
    }
}
q_Level.OnRelease.append(function() { ::q_LevelCreatureCombat.Fighters = [] })
::q_SaveParts.creatures <- ::q_LevelCreatureCombat
}

function MakeLevelCreatureCombat(level)
{
    q_LevelCreatureCombat.Make(level)
}
