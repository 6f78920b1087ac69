// The level's look: the scene rendering parameters that its description
// holds, set through the area loader once the level stands (a part of
// q_Level.AfterLoad). The parameters live on across levels, so a level
// without a flare clears the previous one's.
//
// Description members read (each optional):
//   LensFlare = { Name, Intensity }    the sun's lens flare
//   Lighting = {
//       Ambient = [r, g, b],
//       Sun = { Pitch, Yaw, Intensity, Color = [r, g, b] },
//       Glow = { Threshold, Radius, Tint = [r, g, b], Intensity } }
//   MapStateLooks = { STATE = { Lighting (as above), Sky = [r, g, b] } }
//       each map state's own look, set when the level switches to that
//       state (SetMapStateLook, called by LevelMapState.nut); Sky tints the
//       level's sky box (q_LevelEntities.Sky).

q_LevelLook <- {
    // table[key] as a float; 0 when it lacks the key.
    Number = function(table, key)
    {
        return (key in table) ? table[key].tofloat() : 0.0
    }

    // table[key] when it is an array of three numbers, else null.
    Triple = function(table, key)
    {
        if (!(key in table))
            return null
        local value = table[key]
        return (typeof value == "array" && value.len() == 3) ? value : null
    }

    // A member that is a table, else null.
    Table = function(table, key)
    {
        return (key in table && typeof table[key] == "table") ? table[key] : null
    }
}

function SetLevelLook(description)
{
    local look = ::q_LevelLook
    local flare = look.Table(description, "LensFlare")
    if (flare != null)
        ::QAreaLoader.SetLensFlareParams(("Name" in flare) ? flare.Name : "", look.Number(flare, "Intensity"))
    else
        ::QAreaLoader.SetLensFlareParams("", 0.0)

    SetLighting(look.Table(description, "Lighting"))
}

// The lighting table's ambient, sun and glow (nothing for null).
function SetLighting(lighting)
{
    local look = ::q_LevelLook
    if (lighting == null)
        return
    local ambient = look.Triple(lighting, "Ambient")
    if (ambient != null)
        ::QAreaLoader.SetAmbientColor(ambient[0].tofloat(), ambient[1].tofloat(), ambient[2].tofloat())
    local sun = look.Table(lighting, "Sun")
    local colour = sun != null ? look.Triple(sun, "Color") : null
    if (colour != null)
        ::QAreaLoader.SetSunProperties(look.Number(sun, "Pitch"), look.Number(sun, "Yaw"), look.Number(sun, "Intensity"),
                                       colour[0].tofloat(), colour[1].tofloat(), colour[2].tofloat(), "", 0.0)
    // How bright a pixel must be to glow, how far it spreads and its tint
    // (without a tint the parameters' own values hold).
    local glow = look.Table(lighting, "Glow")
    local tint = glow != null ? look.Triple(glow, "Tint") : null
    if (tint != null)
    {
        ::QAreaLoader.SetGlowProperties(look.Number(glow, "Threshold"), look.Number(glow, "Radius"))
        ::QAreaLoader.SetGlowTint(tint[0].tofloat(), tint[1].tofloat(), tint[2].tofloat(), look.Number(glow, "Intensity"))
    }
}

// The look of the map state named state, when the description gives one.
function SetMapStateLook(description, state)
{
    local look = ::q_LevelLook
    local looks = look.Table(description, "MapStateLooks")
    local own = looks != null ? look.Table(looks, state) : null
    if (own == null)
        return
    SetLighting(look.Table(own, "Lighting"))
    local tint = look.Triple(own, "Sky")
    if (tint != null && "q_LevelEntities" in getroottable())
        ::q_LevelEntities.TintSky(tint[0].tofloat(), tint[1].tofloat(), tint[2].tofloat())
}

q_Level.AfterLoad.append(SetLevelLook)
