// A second breakable box, once the level stands: "CrackedBox" = { Asset,
// Mesh, Position = [x, y, z], CrackAfter, Ruin = [x, y, z] }. CrackAfter s
// of physics time after the load the shock of the first box's blast cracks
// it: a passive break (no impulse), after which the top piece is given a
// shove so that the broken box tumbles. The break's history then rebuilds
// it as a ruin at Ruin: a copy of the box whose history is pushed before
// its system is made, so it stands broken from the start.
//
// The "cracked box" report line says what the break did, what the pieces
// are (their body names, masses and pinned state, the centre of their
// bounding box), how fast the shoved piece went and what the ruin holds.
// The level's release detaches and drops both controllers.

if (!("q_LevelCrackedBox" in getroottable()))
{
q_LevelCrackedBox <- {
    BoxId = 200600
    RuinId = 200601
    Box = null
    Ruin = null
    Description = null
    Time = 0.0
    Cracked = false
    Text = ""
    // The shoved piece, read a step after its shove.
    Shoved = null
    ShoveRead = false

    MakeController = function(id, position, history)
    {
        local d = Description
        local controller = ::CPhysicsSystemController(id)
        foreach (pair in history)
            controller.HistoryPush(pair[0], pair[1])
        // Collision groups 16 / 32, no mass scaling, debris quality (2),
        // render layer 0.
        controller.InitializePhysicSystem(d.Asset, d.Mesh, ::CPPVec(position[0], position[1], position[2]),
                                          ::CPPQuat(), 16, 32, 1.0, 2, 0, "", false, true)
        if (controller.IsDead())
        {
            print("level cracked box: " + d.Asset + " with " + d.Mesh + " makes no object\n")
            return null
        }
        ::CPhysicsSystemController.AttachToWorld(controller)
        return controller
    }

    Make = function(level)
    {
        Release()
        if (!("CrackedBox" in level))
            return
        Description = level.CrackedBox
        Box = MakeController(BoxId, Description.Position, [])
        Text = Box == null ? "no box" : "standing"
        Report()
    }

    Crack = function()
    {
        Cracked = true
        local whole = Box.GetEntity(0)
        local info = Box.BreakPassive(whole)
        local count = Box.GetEntitiesCount()
        local history = []
        for (local i = 0; i < Box.HistoryBreaksCount(); ++i)
            history.append([Box.HistoryBreakParentIdx(i), Box.HistoryBreakChildIdx(i)])
        // The pieces the break made, the highest shoved over.
        local names = []
        local mass = 0.0
        local pinned = 0
        local top = null
        for (local i = info.NewEntitiesIndex(); i >= 0 && i < count; ++i)
        {
            local piece = Box.GetEntity(i)
            if (::CEntity.IsNull(piece))
                continue
            names.append(::CEntity.GetPhysicName(piece))
            mass += ::CEntity.GetMassTotal(piece.GetId())
            if (::CEntity.GetIsPinned(piece))
                pinned++
            if (top == null || piece.GetWorldPosition().Z > top.GetWorldPosition().Z)
                top = piece
        }
        if (top != null && ::CEntity.SetVelocity(top, 0.0, 2.0, 0.5))
            Shoved = top
        local centre = Box.GetCenterOfBoundingBox(names)
        Text = "cracked " + (info.ChangedSomething() ? "yes" : "no") + ", pieces " + names.len() + " of " + count +
               " (" + format("%.1f", mass) + " kg, pinned " + pinned + "), their box centred at (" +
               format("%.2f, %.2f, %.2f", centre.X, centre.Y, centre.Z) + "), history " + history.len()
        if (("Ruin" in Description))
        {
            Ruin = MakeController(RuinId, Description.Ruin, history)
            if (Ruin != null)
                Text += ", ruin of " + Ruin.GetEntitiesCount() + " entities"
        }
        Report()
    }

    PostPhysics = function()
    {
        if (Box == null)
            return
        Time += ::QPhysic.GetPhysicsDelta()
        if (Shoved != null && !ShoveRead)
        {
            ShoveRead = true
            local v = ::CEntity.GetVelocity(Shoved)
            Text += ", shoved at " + format("%.1f", sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z)) + " m/s"
            Report()
        }
        if (!Cracked && Time >= Description.CrackAfter)
            Crack()
    }

    Report = function()
    {
        ::q_LevelReport.Set("cracked box", Text)
    }

    Release = function()
    {
        foreach (controller in [Box, Ruin])
            if (controller != null)
                ::CPhysicsSystemController.DetachFromWorld(controller)
        Box = null
        Ruin = null
        Description = null
        Time = 0.0
        Cracked = false
        Text = ""
        Shoved = null
        ShoveRead = false
    }
}

local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
q_World.PostPhysics <- function() : (step)
{
    if (step != null)
        step()
    ::q_LevelCrackedBox.PostPhysics()
}
q_Level.OnRelease.append(function() { ::q_LevelCrackedBox.Release() })
}

function MakeLevelCrackedBox(level)
{
    q_LevelCrackedBox.Make(level)
}
