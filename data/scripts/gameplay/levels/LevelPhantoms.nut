// Collision phantoms that watch the yard, once the level stands:
//
// - The crate plate: a box phantom over the floor where the loose crates
//   (q_LevelCrates) lie, asked four times a second what touches it. Every
//   crate on it is reported through DirectAgentEvent; once the crates that
//   lay on it are all gone from it (pushed off or broken by the player's
//   shots), the way is clear and the crates objective is completed.
// - The debris ring: a disc phantom round the foot of the breakable box
//   (q_LevelPhysics' first controller), asked DebrisAfter s after the load
//   how many of the box's pieces lie within its radius.
//
// The "collision phantoms" report line says what they saw. The level's
// release removes them.

if (!("q_LevelPhantoms" in getroottable()))
{
q_LevelPhantoms <- {
    PlateAgent = 200500
    DebrisAgent = 200501
    Plate = null
    PlateCentre = [-3.25, -3.25, 0.65]
    PlateHalf = [1.6, 1.6, 0.6]
    Debris = null
    DebrisCentre = null
    DebrisRadius = 3.0
    DebrisAfter = 3.0
    Time = 0.0
    NextCheck = 0.0
    Checks = 0
    // Crate entity ids seen on the plate in the last check; the most seen.
    OnPlate = {}
    MostOnPlate = 0
    Cleared = false
    // Pieces of the box within the ring, and the pieces in all (-1: not
    // asked yet).
    DebrisNear = {}
    DebrisPieces = -1

    Make = function(level)
    {
        Release()
        if (::q_LevelCrates.Controllers.len() > 0)
        {
            local c = PlateCentre, h = PlateHalf
            Plate = ::CCollisionPhantom.Phantom_CreateBox(c[0], c[1], c[2], 1.0, 0.0, 0.0, 0.0, h[0], h[1], h[2], -1,
                                                          PlateAgent)
        }
        if ("Breakable" in level && ::q_LevelPhysics.Controllers.len() > 0)
        {
            local p = level.Breakable.Position
            DebrisCentre = [p[0], p[1], p[2] + 0.1]
            Debris = ::CCollisionPhantom.Phantom_CreateDisc(p[0], p[1], p[2] + 0.1, DebrisRadius, -1, DebrisAgent)
        }
        Report()
    }

    IsCrate = function(entityId)
    {
        foreach (controller in ::q_LevelCrates.Controllers)
        {
            local crate = controller.GetEntity(0)
            if (!::CEntity.IsNull(crate) && crate.GetId() == entityId)
                return true
        }
        return false
    }

    IsPiece = function(entityId)
    {
        local box = ::q_LevelPhysics.Controllers[0]
        for (local i = 0; i < box.GetEntitiesCount(); ++i)
        {
            local piece = box.GetEntity(i)
            if (!::CEntity.IsNull(piece) && piece.GetId() == entityId)
                return true
        }
        return false
    }

    // A body touching one of the phantoms (DirectAgentEvent), by its
    // entity's id.
    OnContact = function(agentId, entityId)
    {
        if (agentId == PlateAgent && IsCrate(entityId))
            OnPlate[entityId] <- true
        else if (agentId == DebrisAgent && IsPiece(entityId))
            DebrisNear[entityId] <- true
    }

    CheckPlate = function()
    {
        OnPlate = {}
        local c = PlateCentre
        ::CCollisionPhantom.Phantom_UpdateAndCheckCollisionsAt(Plate, c[0], c[1], c[2], 1.0, 0.0, 0.0, 0.0)
        Checks++
        local count = OnPlate.len()
        local changed = count > MostOnPlate
        if (changed)
            MostOnPlate = count
        if (!Cleared && MostOnPlate > 0 && count == 0)
        {
            Cleared = true
            changed = true
            ::q_LevelMission.Complete("crates", false)
        }
        return changed
    }

    CheckDebris = function()
    {
        DebrisNear = {}
        local c = DebrisCentre
        ::CCollisionPhantom.Phantom_UpdateAndCheckCollisionsAt(Debris, c[0], c[1], c[2], 1.0, 0.0, 0.0, 0.0)
        DebrisPieces = ::q_LevelPhysics.Controllers[0].GetEntitiesCount()
    }

    PostPhysics = function()
    {
        if (Plate == null && Debris == null)
            return
        Time += ::QPhysic.GetPhysicsDelta()
        local changed = false
        if (Plate != null && Time >= NextCheck)
        {
            NextCheck = Time + 0.25
            changed = CheckPlate()
        }
        if (Debris != null && DebrisPieces < 0 && Time >= DebrisAfter)
        {
            CheckDebris()
            changed = true
        }
        if (changed)
            Report()
    }

    Report = function()
    {
        local text = Plate == null ? "no crate plate" : "crate plate: checks " + Checks + ", crates on it " +
                     OnPlate.len() + " (at most " + MostOnPlate + "), way " + (Cleared ? "clear" : "blocked")
        if (Debris != null)
            text += "; debris ring: " + (DebrisPieces < 0 ? "not asked yet" : DebrisNear.len() + " of " +
                    DebrisPieces + " pieces within " + format("%.0f", DebrisRadius) + " m")
        ::q_LevelReport.Set("collision phantoms", text)
    }

    Release = function()
    {
        if (Plate != null)
            ::CCollisionPhantom.Phantom_Remove(Plate)
        if (Debris != null)
            ::CCollisionPhantom.Phantom_Remove(Debris)
        Plate = null
        Debris = null
        Time = 0.0
        NextCheck = 0.0
        Checks = 0
        OnPlate = {}
        MostOnPlate = 0
        Cleared = false
        DebrisNear = {}
        DebrisPieces = -1
    }
}

local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
q_World.PostPhysics <- function() : (step)
{
    if (step != null)
        step()
    ::q_LevelPhantoms.PostPhysics()
}
// Before the crates and the breakable box go, which the phantoms ask after.
q_Level.OnRelease.insert(0, function() { ::q_LevelPhantoms.Release() })
}

// What a collision phantom touches, one call per body: the phantom's agent
// id, the agent id of the body's entity, the contact's position and normal,
// its bone and the entity's id. The level's phantoms take theirs.
function DirectAgentEvent(agentId, ownerAgentId, x, y, z, nx, ny, nz, bone, entityId)
{
    ::q_LevelPhantoms.OnContact(agentId, entityId)
}

function MakeLevelPhantoms(level)
{
    q_LevelPhantoms.Make(level)
}
