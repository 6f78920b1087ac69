// A hoist over the first ragdoll's body (q_LevelRagdolls), once the level
// stands: "Hoist" = { After, Height }. After s of physics time after the
// load a pulley block (a pinned crate) appears Height m above the body's
// main bone; the hoist pins that bone and draws it up towards the block at
// Speed m/s. A collision phantom on the bone tells when the body has left
// the ground; at the top the bone is hinged to the block and let go, so the
// body hangs from the block and swings. Phantoms at the body's "hat"
// attachment check what its head's shape touches when it is lifted and
// when it hangs.
//
// The "hoist" report line gives the body's masses, where the lift left the
// ground, the bone's pose against its animation pose while it hangs, and
// what the phantoms saw. The level's release removes the phantoms and drops
// the block (the hinge goes with the block's body). The block is a crate of
// the description's "Crates".

if (!("q_LevelRagdollHook" in getroottable()))
{
q_LevelRagdollHook <- {
    BlockId = 200700
    PhantomAgent = 200701
    Speed = 0.8
    Bone = 0
    Description = null
    // The level's crates' description: the block is one of them.
    Crate = null
    Body = null
    Block = null
    BonePhantom = null
    HatPhantom = null
    Time = 0.0
    // "waiting", "lifting", "hanging" or "none".
    State = "waiting"
    Start = null
    Top = 0.0
    Lifted = 0.0
    LeftGroundAt = -1.0
    HatLifted = null
    HatHanging = null
    HangRead = false
    HangAt = 0.0
    Text = ""

    Make = function(level)
    {
        Release()
        if (!("Hoist" in level) || !("Crates" in level) || ::q_LevelRagdolls.Ids.len() == 0)
            return
        Description = level.Hoist
        Crate = level.Crates
        Body = ::CEntity.GetById(::q_LevelRagdolls.Ids[0])
        if (::CEntity.IsNull(Body))
            Body = null
    }

    Begin = function()
    {
        local p = ::CEntity.GetMainBonePosition(Body)
        Start = [p.X, p.Y, p.Z]
        Top = p.Z + Description.Height
        local block = ::CPhysicsSystemController(BlockId)
        // A crate hung as the block: pinned, so nothing moves it.
        block.InitializePhysicSystem(Crate.Asset, Crate.Mesh, ::CPPVec(p.X, p.Y, Top + 0.1),
                                     ::CPPQuat(), 16, 32, 1.0, 4, 0, "", false, true)
        if (block.IsDead())
        {
            State = "none"
            return
        }
        block.Pin(true)
        ::CPhysicsSystemController.AttachToWorld(block)
        Block = block
        // Contacts of the bone's body with static meshes only.
        BonePhantom = ::CCollisionPhantom.Phantom_Create_FromBone(Body, Bone, PhantomAgent, Body.GetId(), true, true)
        local mesh = ::CEntitySkinnedMesh.GetById(Body.GetId())
        HatPhantom = ::CCollisionPhantom.Phantom_CreateFromAttachment(mesh, "head", "hat", Body.GetId(), PhantomAgent)
        Text = "body " + format("%.1f", ::CEntity.GetMassTotal(Body.GetId())) + " kg, its main bone " +
               format("%.1f", ::CEntity.GetMass(Body.GetId(), Bone)) + " kg, " +
               format("%.1f", ::CEntity.GetMass(Body.GetId(), -1)) + " kg in its bones"
        State = "lifting"
        Report()
    }

    Lift = function(deltaTime)
    {
        Lifted += Speed * deltaTime
        local z = Start[2] + Lifted
        if (z > Top - 0.35)
            z = Top - 0.35
        ::CEntity.PinBone(Body, true, Bone, Start[0], Start[1], z)
        if (LeftGroundAt < 0.0 && ::CCollisionPhantom.Phantom_UpdateAndCheckCollision_FromBone(BonePhantom, Body,
                                                                                                Bone) == 0)
        {
            LeftGroundAt = z - Start[2]
            HatLifted = HatTouches()
        }
        if (z < Top - 0.35)
            return
        // At the block: hinged to it about x, then let go to swing.
        local at = ::CEntity.GetPosition4Bone(Body, Bone)
        local hinged = ::CEntity.CreateConstrain(Body, Bone, Block.GetEntity(0), at.X, at.Y, at.Z + 0.3, 1.0, 0.0, 0.0,
                                                 0.0)
        ::CEntity.PinBone(Body, false, Bone, at.X, at.Y, at.Z)
        // A little sideways swing to start with, the bone upright.
        ::CEntity.SetOrientation4Bone(Body, Bone, 1.0, 0.0, 0.0, 0.0)
        ::CEntity.SetPosition4Bone(Body, Bone, at.X, at.Y + 0.2, at.Z)
        Text += ", off the ground after " + (LeftGroundAt < 0.0 ? "never" : format("%.2f", LeftGroundAt) + " m") +
                ", hinged " + (hinged ? "yes" : "no")
        State = "hanging"
        HangAt = Time
        Report()
    }

    HatTouches = function()
    {
        local mesh = ::CEntitySkinnedMesh.GetById(Body.GetId())
        return ::CCollisionPhantom.Phantom_UpdateAndCheckCollision(HatPhantom, mesh, "hat", 4) ? "touches" : "clear"
    }

    // A second into the hanging: the pose, its offset from the animation's
    // pose of the bone and the bone's centre of mass under the block.
    ReadHanging = function()
    {
        HangRead = true
        local p = ::CEntity.GetPosition4Bone(Body, Bone)
        local q = ::CEntity.GetRotation4Bone(Body, Bone)
        local c = ::CEntity.GetCenterOfMass4Bone(Body, Bone)
        local a = ::CEntity.GetAnimPosition4RagdollBone(Body, Bone)
        local r = ::CEntity.GetAnimOrientation4RagdollBone(Body, Bone)
        local up = ::CEntity.GetBonePositionWithMinDeviation(Body, p.X, p.Y, p.Z - 1.0, 0.0, 0.0, 1.0)
        local dx = a.X - p.X, dy = a.Y - p.Y, dz = a.Z - p.Z
        local dot = q.W * r.W + q.X * r.X + q.Y * r.Y + q.Z * r.Z
        local angle = 2.0 * acos(dot < 0.0 ? (-dot > 1.0 ? 1.0 : -dot) : (dot > 1.0 ? 1.0 : dot)) * 180.0 / PI
        HatHanging = HatTouches()
        Text += ", hanging " + format("%.2f", Top - p.Z) + " m under the block (centre of mass " +
                format("%.2f", Top - c.Z) + " m), " + format("%.2f", sqrt(dx * dx + dy * dy + dz * dz)) +
                " m and " + format("%.0f", angle) + " degrees from the animation's pose, highest bone at z " +
                format("%.2f", up.Z) + ", hat " + HatLifted + " when lifted and " + HatHanging + " hanging"
        Report()
    }

    PostPhysics = function()
    {
        if (Body == null || State == "none")
            return
        local deltaTime = ::QPhysic.GetPhysicsDelta()
        Time += deltaTime
        if (::CEntity.IsNull(Body))
            return
        if (State == "waiting" && Time >= Description.After)
            Begin()
        else if (State == "lifting")
            Lift(deltaTime)
        else if (State == "hanging" && !HangRead && Time >= HangAt + 1.0)
            ReadHanging()
    }

    Report = function()
    {
        ::q_LevelReport.Set("hoist", Text)
    }

    Release = function()
    {
        foreach (phantom in [BonePhantom, HatPhantom])
            if (phantom != null)
                ::CCollisionPhantom.Phantom_Remove(phantom)
        if (Block != null)
            ::CPhysicsSystemController.DetachFromWorld(Block)
        Description = null
        Crate = null
        Body = null
        Block = null
        BonePhantom = null
        HatPhantom = null
        Time = 0.0
        State = "waiting"
        Start = null
        Lifted = 0.0
        LeftGroundAt = -1.0
        HatLifted = null
        HatHanging = null
        HangRead = false
        Text = ""
    }
}

local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
q_World.PostPhysics <- function() : (step)
{
    if (step != null)
        step()
    ::q_LevelRagdollHook.PostPhysics()
}
// Before the ragdolls go, whose body the hoist holds.
q_Level.OnRelease.insert(0, function() { ::q_LevelRagdollHook.Release() })
}

function MakeLevelRagdollHook(level)
{
    q_LevelRagdollHook.Make(level)
}
