// The level's hazards from its description, once the level stands:
//
// "Hazards" = [{ Name, From = [x, y, z], To = [x, y, z], Reach (m),
//   Damage (a second), Bolt (optional: the index of the description's
//   Lightnings whose look the hazard's arc takes) }]
//
// Whoever stands within Reach of the line from From to To, seen from
// above (the line's own heights aside: a bolt hanging between two posts
// strikes down to whoever comes near their feet), is hurt Damage a second:
// the player (q_LevelPlayerHealth, the cause the hazard's Name) and the
// living creatures (q_LevelCreatureCombat, as the surroundings). While the
// player is struck an arc of lightning runs from the middle of the line
// down to its chest. A bad entry is printed and skipped.
//
// The report's line "hazards" says how long each struck the player and how
// much it took.

if (!("q_LevelHazards" in getroottable()))
{
q_LevelHazards <- {
    // { Name, From, To, Reach, Damage, Arc (a lightning entity or null),
    //   Striking, Seconds, Taken }
    Hazards = []

    Number = function(value) { return typeof value == "float" || typeof value == "integer" }
    Point = function(value)
    {
        if (typeof value != "array" || value.len() != 3)
            return null
        foreach (v in value)
            if (!Number(v))
                return null
        return value
    }

    Make = function(level)
    {
        Release()
        if (!("Hazards" in level))
            return
        if (typeof level.Hazards != "array")
        {
            print("level hazards: they need an array\n")
            return
        }
        foreach (i, entry in level.Hazards)
        {
            local ok = typeof entry == "table" && "Name" in entry && "Reach" in entry && "Damage" in entry &&
                       Number(entry.Reach) && Number(entry.Damage)
            local from = ok && "From" in entry ? Point(entry.From) : null
            local to = ok && "To" in entry ? Point(entry.To) : null
            if (from == null || to == null)
            {
                print("level hazard " + i + ": it needs a Name, From and To of three numbers, Reach and Damage\n")
                continue
            }
            Hazards.append({ Name = entry.Name.tostring(), From = from, To = to, Reach = entry.Reach.tofloat(),
                             Damage = entry.Damage.tofloat(), Arc = MakeArc(level, entry, from, to),
                             Striking = false, Seconds = 0.0, Taken = 0.0 })
        }
        Report()
    }

    // The arc, hidden until it strikes: at the line's middle, with the look
    // of the description's bolt.
    MakeArc = function(level, entry, from, to)
    {
        if (!("Bolt" in entry) || !("Lightnings" in level) || typeof level.Lightnings != "array" ||
            typeof entry.Bolt != "integer" || entry.Bolt < 0 || entry.Bolt >= level.Lightnings.len())
            return null
        local bolt = level.Lightnings[entry.Bolt]
        if (typeof bolt != "table" || !("Template" in bolt) || typeof bolt.Template != "table")
            return null
        local arc = ::CEntityLightning.CreateLightning()
        arc.SetPosition((from[0] + to[0]) * 0.5, (from[1] + to[1]) * 0.5, (from[2] + to[2]) * 0.5)
        ::CEntityLightning.SetTemplate(arc, bolt.Template)
        arc.SetStartPosition(0.0, 0.0, 0.0)
        arc.SetEndPosition(0.0, 0.0, -1.0)
        arc.Create()
        arc.SetActive(false)
        return arc
    }

    // The distance, seen from above, from (x, y) to the hazard's line.
    Distance = function(hazard, x, y)
    {
        local ax = hazard.From[0], ay = hazard.From[1]
        local dx = hazard.To[0] - ax, dy = hazard.To[1] - ay
        local length = dx * dx + dy * dy
        local t = length > 0.0 ? ((x - ax) * dx + (y - ay) * dy) / length : 0.0
        t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t
        local ex = ax + dx * t - x, ey = ay + dy * t - y
        return sqrt(ex * ex + ey * ey)
    }

    Update = function(deltaTime)
    {
        if (Hazards.len() == 0 || deltaTime <= 0.0)
            return
        local player = ::q_LevelPlayer.Agent
        foreach (hazard in Hazards)
        {
            local striking = false
            if (player != null && !::q_LevelPlayerHealth.IsDead())
            {
                local p = player.GetPosition()
                if (Distance(hazard, p.X, p.Y) <= hazard.Reach)
                {
                    striking = true
                    local before = ::q_LevelPlayerHealth.Health
                    hazard.Seconds += deltaTime
                    ::q_LevelPlayerHealth.Hurt(hazard.Damage * deltaTime, hazard.Name)
                    hazard.Taken += before - ::q_LevelPlayerHealth.Health
                    AimArc(hazard, p)
                    // The strike that kills is the last: the arc goes with it.
                    striking = !::q_LevelPlayerHealth.IsDead()
                }
            }
            if (striking != hazard.Striking)
            {
                hazard.Striking = striking
                if (hazard.Arc != null)
                    hazard.Arc.SetActive(striking)
            }
            if (striking || hazard.Seconds > 0.0)
                Report()
            if ("q_LevelCreatureCombat" in getroottable())
                foreach (fighter in ::q_LevelCreatureCombat.Fighters)
                {
                    local agent = fighter.Dead ? null : ::q_LevelCreatureCombat.Agent(fighter)
                    if (agent == null)
                        continue
                    local c = agent.GetPosition()
                    if (Distance(hazard, c.X, c.Y) <= hazard.Reach)
                        ::q_LevelCreatureCombat.Hurt(fighter, hazard.Damage * deltaTime, false, true)
                }
        }
    }

    // The arc's end at the player's chest, in the arc's own frame.
    AimArc = function(hazard, p)
    {
        if (hazard.Arc == null)
            return
        local at = hazard.Arc.GetPosition()
        hazard.Arc.SetEndPosition(p.X - at.X, p.Y - at.Y, p.Z + 1.2 - at.Z)
    }

    Report = function()
    {
        local text = ""
        foreach (hazard in Hazards)
            text += (text == "" ? "" : "; ") + hazard.Name + format(": struck the player for %.1f s, took %.1f",
                                                                   hazard.Seconds, hazard.Taken) +
                    (hazard.Striking ? ", striking" : "") + (hazard.Arc != null ? ", with its arc" : "")
        ::q_LevelReport.Set("hazards", text == "" ? "none" : text)
    }

    Release = function()
    {
        foreach (hazard in Hazards)
            if (hazard.Arc != null && !::CEntityLightning.IsNull(hazard.Arc))
                ::CEntityLightning.Delete(hazard.Arc)
        Hazards = []
    }
}

if ("q_World" in getroottable())
{
    local before = ::q_World.Update
    ::q_World.Update = function(deltaTime) : (before)
    {
        before.call(::q_World, deltaTime)
        ::q_LevelHazards.Update(deltaTime)
    }
}
q_Level.OnRelease.append(function() { ::q_LevelHazards.Release() })
}

function MakeLevelHazards(level)
{
    q_LevelHazards.Make(level)
}
