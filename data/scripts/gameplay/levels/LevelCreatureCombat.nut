// The level's creatures in a fight, once they stand (LevelCreatures.nut),
// from each creature's
//
//   Health (its health; without one the creature takes no harm),
//   Strike = { Reach (m), Damage, Every (seconds), Chase (m, optional) }
//   (optional)
//
// The player's shots that meet a creature's capsule (OfAgent) take its health
// (Hurt): what they take counts as damage the player dealt; at nothing left
// the creature dies: it stops, falls silent, sees no more, falls onto its
// back (its "Dead" animation set) and lies there, with no capsule left to
// stop shots or steps, and counts as a kill (one of the surroundings' when
// a hazard took its last health). A living creature closes in on a player
// within Strike.Chase of it, and within Strike.Reach strikes it every
// Strike.Every seconds for Strike.Damage, facing it with its aim. A save
// keeps each creature's health; its load puts it back (a dead one lies
// down again where it fell, not counted again).
//
// The report's line "creature combat" says what each took and gave.

if (!("q_LevelCreatureCombat" in getroottable()))
{
q_LevelCreatureCombat <- {
    // How far the player moves before a chasing creature sets out for
    // the new place (m).
    ChaseStep = 0.5
    // { Made (q_LevelCreatures' entry), Health, Max, Strike, NextStrike,
    //   Dead, Chasing ([x, y, z, task]: where it last set out for, or null),
    //   Taken, Struck }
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
                              Chasing = null, Taken = 0.0, Struck = 0 })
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

    // The living creature whose agent has the id (a trace's hit on its
    // capsule names it), or null.
    OfAgent = function(agentId)
    {
        if (agentId < 0)
            return null
        foreach (fighter in Fighters)
            if (!fighter.Dead && fighter.Made.Agent == agentId)
                return fighter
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

    // The creature dies (quiet: a save's load, which neither tells nor
    // counts it; the body lies down within the set's blend).
    Die = function(fighter, quiet)
    {
        fighter.Dead = true
        fighter.Chasing = null
        local agent = Agent(fighter)
        if (agent != null)
        {
            ::CAgent.TaskIdle(agent)
            agent.SetDead()
            agent.ClearCollisionShape()
            ::CAgent.SetLookAtSolverEnabled(agent, 0, false, ::q_LevelCreatures.LookAtScriptFlag)
            local behavior = agent.GetCreatureBehavior()
            behavior.SetVisibilityRange(0.0, 0.0)
            behavior.SetAnimationSet("Dead")
        }
        // The body lies as the fall leaves it: no foot planted, no head
        // turned toward what it looked at.
        local mesh = ::CEntitySkinnedMesh.GetById(fighter.Made.Mesh)
        if (mesh != null && !::CEntitySkinnedMesh.IsNull(mesh))
        {
            mesh.IKEnable(false)
            if (fighter.Made.LookBone >= 0)
                mesh.ProceduralTransformClear(fighter.Made.LookBone)
        }
        // It no longer sees the player: the combat music calms down.
        if ("q_LevelNpc" in getroottable() && fighter.Made.Agent in ::q_LevelNpc.Seeing)
        {
            delete ::q_LevelNpc.Seeing[fighter.Made.Agent]
            if (::q_LevelNpc.Seeing.len() == 0 && ::q_LevelNpc.MusicOn)
                ::q_LevelNpc.Unseen = 0.0
        }
        if (!quiet)
            print("level creature " + fighter.Made.Agent + ": killed\n")
    }

    Update = function(deltaTime)
    {
        if (Fighters.len() == 0)
            return
        Time += deltaTime
        local player = ::q_LevelPlayer.Agent
        foreach (fighter in Fighters)
        {
            if (fighter.Dead || fighter.Strike == null || player == null || ::q_LevelPlayerHealth.IsDead())
                continue
            local agent = Agent(fighter)
            if (agent == null)
                continue
            local p = agent.GetPosition(), q = player.GetPosition()
            local dx = q.X - p.X, dy = q.Y - p.Y, dz = q.Z - p.Z
            if (dz > 1.5 || dz < -1.5)
                continue
            local reach = fighter.Strike.Reach.tofloat()
            local distance = sqrt(dx * dx + dy * dy)
            if (distance > reach)
            {
                Chase(fighter, agent, q, distance)
                continue
            }
            if (Time < fighter.NextStrike)
                continue
            fighter.NextStrike = Time + fighter.Strike.Every.tofloat()
            fighter.Struck++
            ::CAgent.SetCreatureLookAtTarget(agent, 0, q.X, q.Y, q.Z + 1.2)
            print("level creature " + fighter.Made.Agent + ": strikes the player\n")
            ::q_LevelPlayerHealth.Hurt(fighter.Strike.Damage.tofloat(), "creature")
            Report()
        }
    }

    // A player within the creature's chase distance draws it on: it walks
    // up to within its reach, setting out again whenever the player has
    // moved ChaseStep from where it was headed.
    Chase = function(fighter, agent, at, distance)
    {
        if (!("Chase" in fighter.Strike) || distance > fighter.Strike.Chase.tofloat())
        {
            fighter.Chasing = null
            return
        }
        // (Its own timed walk, sent meanwhile, gives way to the chase.)
        local last = fighter.Chasing
        if (last != null && fighter.Made.Task == last[3] &&
            (last[0] - at.X) * (last[0] - at.X) + (last[1] - at.Y) * (last[1] - at.Y) < ChaseStep * ChaseStep)
            return
        local behavior = agent.GetCreatureBehavior()
        behavior.SetAnimationSet("Default")
        ::CAgent.SetLookAtSolverEnabled(agent, 0, false, ::q_LevelCreatures.LookAtScriptFlag)
        fighter.Made.Task = ::CAgent.TaskMove(agent, at.X, at.Y, at.Z, fighter.Strike.Reach.tofloat() * 0.75, 0.0, 0,
                                              -1)
        fighter.Chasing = [at.X, at.Y, at.Z, fighter.Made.Task]
        print("level creature " + fighter.Made.Agent + ": closes in on the player\n")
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
