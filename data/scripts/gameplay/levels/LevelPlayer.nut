// The level's player, once the level stands: a PLAYER_CREATURE agent at the
// description's
//
//   SpawnPoint = { Position = [x, y, z], Heading (optional, degrees about z,
//                  clockwise from north) }
//
// with its player movement behaviour and physics character, made the agent
// the player's input controls. Its id is the first from q_LevelPlayer.FirstId
// up that no agent of the world has (above the entities', the physics
// objects' and the system agents' ids). A malformed spawn point is printed
// and makes no player. The level's release hands the input to no agent and
// deletes the player. q_LevelPlayer.Id is the player's id (0 without one);
// the engine's report reads it. EAgentBehaviorType PLAYER_CREATURE is written out (3):
// the scripts are compiled before the engine's constants exist.
//
// The camera is the player's eyes: after every physics step it stands
// EyeHeight above the player's feet (CrouchEyeHeight while crouching),
// turned by the player's yaw and aim pitch, and the mouse is captured for
// looking (the benchmark's flight keeps the camera to itself). Firing
// (qm_User.PCFire, the "+attack" action) traces a shot along the view: a
// decal where it hits the level (LevelDecals.nut), a skinned decal where it
// hits a ragdoll, a push on a crate it hits (which breaks at its last hit,
// LevelCrates.nut), ShotDamage taken from a creature it meets before
// anything else (LevelCreatureCombat.nut); the player's
// first-person body (q_LevelPlayer.Body, LevelPlayerBody.nut) plays its fire
// animation, and its weapon with it. Reloading (qm_User.PCReloadWeapon,
// the "+weapon_reload" action) plays the body's and the weapon's reload.
// Shots and their hits are counted for the engine's report (Shots,
// Decals, Pushes, and Highest: the highest the feet rose above the spawn
// point).

q_LevelPlayer <- {
    FirstId = 300000
    Agent = null
    Id = 0
    EyeHeight = 1.6
    CrouchEyeHeight = 0.95
    // How far a shot reaches, and the impulse it gives a crate it hits (kg m/s).
    ShotRange = 60.0
    ShotImpulse = 40.0
    // The size (m) and picture of the mark a shot leaves.
    ShotDecalSize = 0.25
    ShotDecalName = "sample_shot_mark"
    // The layers the shot meets, as bits: the level's static layer (1 << 3),
    // the loose physics systems' (1 << 4: the crates, the broken box's
    // pieces) and the ragdolls' (1 << 1); not the player's own (1 << 8),
    // whose capsule the shot starts in.
    ShotFilter = 26
    // The characters' layer (1 << 10), whose capsules the shot meets
    // apart, and what a shot takes from a creature.
    CharacterFilter = 1024
    ShotDamage = 25.0
    // The speed a jump leaves the floor with (m/s): about 1.3 m high.
    JumpStrength = 5.0
    Shots = 0
    Decals = 0
    Pushes = 0
    // The spawn point's height, and the highest the player's feet rose
    // above it (a jump shows).
    Ground = 0.0
    Highest = 0.0
    // { Position = [x, y, z], Yaw, Pitch (radians) } where a developer's
    // probe holds the camera instead (debug/camera_probe.nut), or null.
    HeldCamera = null
    // The mouse is yet to be captured for looking.
    LockPending = false

    Make = function(level)
    {
        if (!("SpawnPoint" in level))
            return
        local spawn = level.SpawnPoint
        if (typeof spawn != "table" || !("Position" in spawn) || typeof spawn.Position != "array" ||
            spawn.Position.len() != 3)
        {
            print("level spawn point: it needs a Position of three numbers\n")
            return
        }
        local id = FirstId
        while (!::CAgent.IsNull(::CAgent.GetById(id)))
            ++id
        local agent = ::CAgent.Create(id, 3)
        if (::CAgent.IsNull(agent))
            return
        local p = spawn.Position
        local half = (("Heading" in spawn) ? spawn.Heading.tofloat() : 0.0) * PI / 360.0
        agent.SetOrientation(cos(half), 0.0, 0.0, sin(half))
        ::CAgent.Add2World(agent, p[0], p[1], p[2])
        agent.GetCreatureBehavior().SetJumpStrength(JumpStrength)
        ::CAgent.MakePlayerControlable(agent, true)
        Agent = agent
        Id = id
        Shots = 0
        Decals = 0
        Pushes = 0
        Ground = p[2].tofloat()
        Highest = 0.0
        if (Sees())
        {
            if (Body() != null)
                Body().Make(agent)
            // Captured for looking on the level's first step: capturing holds
            // the player's input for a frame, which would drop the commands
            // given with the load (a command file's "+move_forward").
            LockPending = true
            PlaceCamera()
        }
    }

    // The first-person body (LevelPlayerBody.nut), or null without one.
    Body = function()
    {
        return ("q_LevelPlayerBody" in getroottable()) ? ::q_LevelPlayerBody : null
    }

    // Whether the camera is the player's (not the benchmark's flight).
    Sees = function()
    {
        return Agent != null && !::QSystem.IsBenchmarkMode()
    }

    // The camera at the eyes, looking along the view, or where a probe
    // holds it (also before a level has a player). The engine's turn of a
    // quaternion (w, x, y, z) is the conjugate of the usual one, and the
    // camera looks down its -z axis with +y up: its orientation is the
    // conjugate of (turn about z by -yaw) (turn about x by 90 degrees -
    // pitch).
    PlaceCamera = function()
    {
        local camera = ::CEntity.GetCamera()
        if (::CEntity.IsNull(camera) || (HeldCamera == null && Agent == null))
            return
        local crouching = Agent != null && ::CAgent.IsPlayerCrouching(Agent)
        local at, yaw, pitch
        if (HeldCamera != null)
        {
            at = HeldCamera.Position
            yaw = HeldCamera.Yaw
            pitch = HeldCamera.Pitch
        }
        else
        {
            local p = Agent.GetPosition()
            at = [p.X, p.Y, p.Z + (crouching ? CrouchEyeHeight : EyeHeight)]
            yaw = Agent.GetYaw()
            pitch = Pitch()
        }
        local a = -yaw * 0.5
        local b = (0.5 * PI - pitch) * 0.5
        local ca = cos(a), sa = sin(a), cb = cos(b), sb = sin(b)
        ::CEntity.SetPositionAndOrientation(camera.GetId(), at[0], at[1], at[2], ca * cb, -ca * sb, -sa * sb, -sa * cb)
        if (Agent != null && Body() != null)
            Body().Follow(crouching)
    }

    // The aim pitch (positive looks down), read back from the agent's pitch
    // turn (cos(pitch / 2), sin(pitch / 2), 0, 0).
    Pitch = function()
    {
        local q = Agent.GetPitchOrientation()
        return 2.0 * atan2(q.X, q.W)
    }

    // The view's direction in the world: yaw clockwise from north, pitch
    // down from level.
    View = function()
    {
        local yaw = Agent.GetYaw()
        local pitch = Pitch()
        return [sin(yaw) * cos(pitch), cos(yaw) * cos(pitch), -sin(pitch)]
    }

    // One shot along the view from the eyes.
    Fire = function()
    {
        if (Agent == null)
            return
        Shots++
        if (Body() != null)
            Body().Fire()
        local p = Agent.GetPosition()
        local eye = ::CAgent.IsPlayerCrouching(Agent) ? CrouchEyeHeight : EyeHeight
        local d = View()
        local from = [p.X, p.Y, p.Z + eye]
        local to = [from[0] + d[0] * ShotRange, from[1] + d[1] * ShotRange, from[2] + d[2] * ShotRange]
        local hit = ::QPhysic.Trace(from[0], from[1], from[2], to[0], to[1], to[2], ShotFilter, true)
        if (HitsCreature(from, to, hit))
            return
        if (!hit.Hit)
        {
            print("level player: shot " + Shots + " hits nothing\n")
            return
        }
        local at = ::CPhysicsContactInfo.HitPos(hit)
        local entity = ::CPhysicsContactInfo.EntityIdHit(hit)
        local crate = CrateOf(entity)
        local broke = false
        if (crate != null)
        {
            local force = ::CForceInfo()
            force.m_type = 0
            force.ForceHitEntity(::CEntity.GetById(entity))
            local point = force.GetHitPos()
            point.X = at.X
            point.Y = at.Y
            point.Z = at.Z
            force.SetForce(d[0] * ShotImpulse, d[1] * ShotImpulse, d[2] * ShotImpulse)
            crate.ApplyForce(force)
            Pushes++
            broke = ::q_LevelCrates.Hit(::q_LevelCrates.IndexOf(entity))
        }
        // A ragdoll's bone: a skinned decal on its mesh, facing back along
        // the shot, which bends with the body.
        local bone = ::CPhysicsContactInfo.BoneHit(hit)
        local mesh = bone >= 0 ? ::CEntitySkinnedMesh.GetById(entity) : null
        if (mesh != null && !::CEntitySkinnedMesh.IsNull(mesh))
        {
            local key = ::q_LevelDecals.OnMesh(mesh, at, ::CPPVec(-d[0], -d[1], -d[2]), bone, ShotDecalSize,
                                              ShotDecalName)
            print("level player: shot " + Shots + " hits the ragdoll " + entity + " on bone " + bone + " at " +
                  format("%.2f, %.2f, %.2f", at.X, at.Y, at.Z) + ", skinned decal " + key + "\n")
            return
        }
        local decal = ::q_LevelDecals.OnHit(hit, ShotDecalSize, ShotDecalName)
        if (decal != 0)
            Decals++
        print("level player: shot " + Shots + " hits entity " + entity + " at " + format("%.2f, %.2f, %.2f", at.X, at.Y,
              at.Z) + (crate != null ? (broke ? ", a crate broken" : ", a crate pushed") : "") +
              (decal != 0 ? ", decal " + decal : "") + "\n")
    }

    // Whether the shot from from to to meets a creature's capsule before
    // the level's hit (or with none): the creature takes the shot's damage.
    HitsCreature = function(from, to, levelHit)
    {
        if (!("q_LevelCreatureCombat" in getroottable()))
            return false
        local hit = ::QPhysic.Trace(from[0], from[1], from[2], to[0], to[1], to[2], CharacterFilter, true)
        if (!hit.Hit || (levelHit.Hit && ::CPhysicsContactInfo.HitFraction(levelHit) < ::CPhysicsContactInfo.HitFraction(hit)))
            return false
        local at = ::CPhysicsContactInfo.HitPos(hit)
        local fighter = ::q_LevelCreatureCombat.At(at)
        if (fighter == null)
            return false
        print("level player: shot " + Shots + " hits the creature " + fighter.Made.Agent + " at " +
              format("%.2f, %.2f, %.2f", at.X, at.Y, at.Z) + "\n")
        ::q_LevelCreatureCombat.Hurt(fighter, ShotDamage, true, false)
        return true
    }

    Reload = function()
    {
        if (Agent != null && Body() != null)
            Body().Reload()
    }

    // The crate controller whose body is the entity, or null.
    CrateOf = function(entity)
    {
        if (!("q_LevelCrates" in getroottable()))
            return null
        foreach (controller in ::q_LevelCrates.Controllers)
        {
            local body = controller.GetEntity(0)
            if (!::CEntity.IsNull(body) && body.GetId() == entity)
                return controller
        }
        return null
    }

    Release = function()
    {
        if (Agent == null)
            return
        LockPending = false
        if (!::QSystem.IsBenchmarkMode())
            ::QInput.SetCursorLocked(false)
        ::CAgent.MakePlayerControlable(Agent, false)
        ::CAgent.Delete(Agent)
        Agent = null
        Id = 0
        // The body's mesh goes once the agent that moves it has.
        if (Body() != null)
            Body().Release()
    }
}

q_Level.AfterLoad.append(function(level) { ::q_LevelPlayer.Make(level) })
q_Level.OnRelease.append(function() { ::q_LevelPlayer.Release() })

// After each physics step the camera follows the player (where the world
// object stands: a test may run this file alone).
if ("q_World" in getroottable())
{
local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
q_World.PostPhysics <- function() : (step)
{
    if (step != null)
        step()
    local player = ::q_LevelPlayer
    if (player.Agent == null)
        return
    local rise = player.Agent.GetPosition().Z - player.Ground
    if (rise > player.Highest)
        player.Highest = rise
    if (!player.Sees())
        return
    if (player.LockPending)
    {
        ::QInput.SetCursorLocked(true)
        player.LockPending = false
    }
    player.PlaceCamera()
}
}

// The "+attack" action: mode 1 fires.
if ("qm_User" in getroottable())
{
    qm_User.PCFire <- function(mode)
    {
        if (mode == 1)
            ::q_LevelPlayer.Fire()
    }
    qm_User.PCFireStop <- function(mode) {}
    // The gameplay recorder's snapshot, one record: where the player's feet
    // are and how many shots it fired ("player=none" without a player).
    qm_User.GetRecordingData <- function()
    {
        local agent = ::q_LevelPlayer.Agent
        if (agent == null)
            return "player=none"
        local p = agent.GetPosition()
        return format("player=%.2f,%.2f,%.2f;shots=%d", p.X, p.Y, p.Z, ::q_LevelPlayer.Shots)
    }
    // The "+weapon_reload" action: its press reloads.
    qm_User.PCReloadWeapon <- function(pressed)
    {
        if (pressed)
            ::q_LevelPlayer.Reload()
    }
}
