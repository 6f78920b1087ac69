// "sqrun api_probe": calls one function of every script class of the
// engine and prints each answer (or the error it raised), then how many
// classes answered. A class whose functions all need an instance it cannot
// make here is reached through the instance-type error of its dispatch.

local probes = [
    ["CPPVec", "GetRotationTo", function() { return ::CPPVec.GetRotationTo(0.0, 0.0, 0.0) }],
    ["CPPQuat", "QuaternionFromNormal", function() { return ::CPPQuat.QuaternionFromNormal(0.0, 0.0, 0.0) }],
    ["CAgent", "GetBehaviorType", function() { return ::CAgent.GetBehaviorType(0) }],
    ["CBehavior", "GetLockedTarget", function() { return ::CBehavior.GetLockedTarget() }],
    ["CBehaviorCreature", "GetLockedTarget", function() { return ::CBehaviorCreature.GetLockedTarget() }],
    ["CBehaviorFlyer", "GetSteeringForce", function() { return ::CBehaviorFlyer.GetSteeringForce() }],
    ["CEntity", "SetPositionAndOrientation", function() { return ::CEntity.SetPositionAndOrientation(0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0) }],
    ["CEntityLight", "GetById", function() { return ::CEntityLight.GetById(0) }],
    ["CEntitySkinnedMesh", "GetById", function() { return ::CEntitySkinnedMesh.GetById(0) }],
    ["CAnimAnimatedSkeleton", "SetBlendTreeActive", function() { return ::CAnimAnimatedSkeleton.SetBlendTreeActive(false) }],
    ["CVar", "GetVar", function() { return ::CVar.GetVar("") }],
    ["CSoundInstance", "ForcedTick", function() { return ::CSoundInstance.ForcedTick() }],
    ["CCurvesManager", "CreateCurve2D", function() { return ::CCurvesManager.CreateCurve2D("") }],
    ["CSoundEngine", "LoadSoundBank", function() { return ::CSoundEngine.LoadSoundBank("", false) }],
    ["CAnimNode", "GetAnimationLengthStatic", function() { return ::CAnimNode.GetAnimationLengthStatic("") }],
    ["CAnimNodeAnimation", "GetChildren", function() { return ::CAnimNodeAnimation.GetChildren(0) }],
    ["CAnimNodeBlend", "GetChildren", function() { return ::CAnimNodeBlend.GetChildren(0) }],
    ["CAnimNodeOverride", "SetBalance", function() { return ::CAnimNodeOverride.SetBalance(0.0, 0.0) }],
    ["CAnimNodeSelect", "GetChildren", function() { return ::CAnimNodeSelect.GetChildren(0) }],
    ["CAnimPathManager", "CreateFromTemplate", function() { return ::CAnimPathManager.CreateFromTemplate(null, 0, null) }],
    ["CBlendTreeFactory", "BeginCacheing", function() { return ::CBlendTreeFactory.BeginCacheing() }],
    ["CAnimConstraintCache", "BeginCacheing", function() { return ::CAnimConstraintCache.BeginCacheing() }],
    ["CCustomAnimationCache", "BeginCacheing", function() { return ::CCustomAnimationCache.BeginCacheing() }],
    ["QBigBuffer", "Write", function() { return ::QBigBuffer(0).Write("") }],
    ["QFileWriter", "IsInvalid", function() { return ::QFileWriter("").IsInvalid() }],
    ["QFileList", "FindFiles", function() { return ::QFileList().FindFiles("", "") }],
    ["QFileSystem", "LoadFrom", function() { return ::QFileSystem.LoadFrom("") }],
    ["QRandom", "Hash", function() { return ::QRandom.Hash() }],
    ["QSaveGameSystem", "CanSaveGame", function() { return ::QSaveGameSystem.CanSaveGame() }],
    ["QDecal", "Destroy", function() { return ::QDecal.Destroy(0, 0.0) }],
    ["CSteeringAgent", "SetPathWeight", function() { return ::CSteeringAgent.SetPathWeight(0.0) }],
    ["CBehaviorCustom", "MoveInLocalSpace", function() { return ::CBehaviorCustom.MoveInLocalSpace(0.0, 0.0, 0.0) }],
    ["CSoundInstanceProperties", "nMode", function() { return ::CSoundInstanceProperties().nMode }],
    ["CDecalInfo", "GetName", function() { return ::CDecalInfo().GetName() }],
    ["CForceInfo", "Serialize", function() { return ::CForceInfo().Serialize() }],
    ["CBreakInfo", "IsSuccess", function() { return ::CBreakInfo().IsSuccess() }],
    ["CPhysicsSystemController", "IsDead", function() { return ::CPhysicsSystemController(0).IsDead() }],
    ["CTriggerZone", "CreateNew", function() { return ::CTriggerZone.CreateNew(0, 0) }],
    ["CPhysicsWater", "CreatePhantom", function() { return ::CPhysicsWater.CreatePhantom(CPPVec(), CPPQuat(), CPPVec(), CPPVec(), false, 0.0, 0.0, 0.0, 0) }],
    ["CCollisionPhantom", "Phantom_CreateDisc", function() { return ::CCollisionPhantom.Phantom_CreateDisc(0.0, 0.0, 0.0, 0.0, 0, 0) }],
    ["CMoveableTriggerZone", "SetPosition", function() {
        local zone = ::CTriggerZone.CreateNew(1, 0)
        local moveable = zone.AsMoveable()
        foreach (p in [[-1, -2], [1, -2], [1, 2], [-1, 2]])
            moveable.ComputePoint(CPPVec(p[0], p[1], 0))
        moveable.SetPosition(10.0, 0.0, 0.0)
        local distance = zone.PointDistance2D(0.0, 0.0)
        ::CTriggerZone.Destroy(zone.GetId())
        return distance
    }],
    ["CAudioVolume", "Create", function() { return ::CAudioVolume.Create(0.0) }],
    ["QInput", "GetButtonState", function() { return ::QInput.GetButtonState(0) }],
    ["Console", "Execute", function() { return ::Console.Execute("") }],
    ["QVisualDebug", "Clear", function() { return ::QVisualDebug.Clear() }],
    ["QIKBlockersManager", "AddBlocker", function() { return ::QIKBlockersManager.AddBlocker(0, CPPVec(), CPPQuat(), 0.0, 0.0) }],
    ["QPhysicsTrigger", "CreateNewPhysicsTrigger", function() { return ::QPhysicsTrigger.CreateNewPhysicsTrigger(0, CPPVec(), CPPQuat(), CPPVec()) }],
    ["QSystem", "SetPaused", function() { return ::QSystem.SetPaused(false) }],
    ["QMenu", "Start", function() { return ::QMenu.Start("", 0) }],
    ["QRender", "GetViewportHeight", function() { return ::QRender.GetViewportHeight() }],
    ["Debug", "ProjectPointToScreen", function() { return ::Debug.ProjectPointToScreen(0.0, 0.0, 0.0) }],
    ["CAnimatix", "CountUsedTextures", function() { return ::CAnimatix.CountUsedTextures("") }],
    ["CAnimatixObject", "GetById", function() { return ::CAnimatixObject.GetById(0) }],
    ["CCurve2D", "AddNode", function() { return ::CCurve2D.AddNode(0.0, 0.0, false) }],
    ["CGeometryRes", "CreateMesh", function() { return ::CGeometryRes.CreateMesh("") }],
    ["CAnimSkinnedMeshRes", "CreateMesh", function() { return ::CAnimSkinnedMeshRes.CreateMesh("") }],
    ["CHavokRes", "CreateRes", function() { return ::CHavokRes.CreateRes("") }],
    ["CPhysicsShapeRes", "CreateMopp", function() { return ::CPhysicsShapeRes.CreateMopp("") }],
    ["CTextureRes", "CreateTexture", function() { return ::CTextureRes.CreateTexture("") }],
    ["QAreaLoader", "LoadAreaGeometry", function() { return ::QAreaLoader.LoadAreaGeometry("") }],
    ["CPhysicsContactInfo", "Hit", function() { return ::CPhysicsContactInfo().Hit }],
    ["QPhysic", "GetWorldPosition", function() { return ::QPhysic.GetWorldPosition(0) }],
    ["CSkinnedBoneMapObject", "Register", function() { return ::CSkinnedBoneMapObject.Register() }],
    ["QMathCPP", "AngleBetweenVectors", function() { return ::QMathCPP.AngleBetweenVectors(0.0, 0.0, 0.0, 0.0) }],
    ["QTimer", "GetTime_us", function() { return ::QTimer.GetTime_us() }],
    ["CSquirrelTreeWindow", "AddRootItem", function() { return ::CSquirrelTreeWindow("").AddRootItem("") }],
    ["CFlamethrower", "Shutdown", function() { return ::CFlamethrower.Shutdown() }],
    ["QAlienFx", "DisableAllLights", function() { return ::QAlienFx.DisableAllLights() }],
    ["QGamePad", "SetLight", function() { return ::QGamePad.SetLight(0, 0, 0) }],
    ["CEntityLightning", "GetRandFromCone", function() { return ::CEntityLightning.GetRandFromCone(0.0, 0.0, 0.0, 0.0, 0.0) }],
    ["CEntityParticleEmitter", "GetById", function() { return ::CEntityParticleEmitter.GetById(0) }],
    ["CEntityCable", "GetById", function() { return ::CEntityCable.GetById(0) }],
    ["CEntityFogVolume", "GetById", function() { return ::CEntityFogVolume.GetById(0) }],
    ["CEntityRainBox", "GetById", function() { return ::CEntityRainBox.GetById(0) }],
    ["CEntityOccluder", "GetById", function() { return ::CEntityOccluder.GetById(0) }],
    ["CEntityMirror", "GetById", function() { return ::CEntityMirror.GetById(0) }],
    ["CEntityEnvMap", "GetById", function() { return ::CEntityEnvMap.GetById(0) }],
    ["CEntityAnimatix", "GetById", function() { return ::CEntityAnimatix.GetById(0) }],
    ["CEntityFlare", "GetById", function() { return ::CEntityFlare.GetById(0) }],
]

local function Describe(value)
{
    if (value == null)
        return "null"
    local kind = typeof value
    if (kind == "instance")
    {
        if (value instanceof ::CPPVec)
            return "CPPVec(" + value.X + ", " + value.Y + ", " + value.Z + ")"
        if (value instanceof ::CPPQuat)
            return "CPPQuat(" + value.W + ", " + value.X + ", " + value.Y + ", " + value.Z + ")"
        return "instance"
    }
    return kind + " " + value
}

local reached = 0
foreach (probe in probes)
{
    local answer
    try
    {
        answer = Describe(probe[2]())
        ++reached
    }
    catch (error)
    {
        answer = "error " + error
        if (error == "Invalid Instance Type")
            ++reached
    }
    print("api_probe: " + probe[0] + "." + probe[1] + " -> " + answer + "\n")
}
print("api_probe: reached " + reached + " of " + probes.len() + " classes\n")
