// The CEntitySkinnedMesh natives: creation, skeleton and ragdoll queries,
// ragdoll controls and the methods that forward to the entity's members.
#include "script/api/ScriptApiEntitySkinnedMesh.h"

#include "entities/EntitySkinnedMesh.h"
#include "entities/SceneEntityKinds.h"
#include "physics/PhysicsContactInfo.h"
#include "physics/controller/PhysicsSystemController.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptSkinnedBoneMapObject.h"
#include "script/binding/ClassBinder.h"
#include "script/binding/ClassType.h"
#include "world/AnimatedSkeleton.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldServices.h"
#include "world/WorldSkinnedMesh.h"

namespace ScriptApiNatives
{
namespace
{
// Natives that scripts call on skinned meshes, plus those of the flamethrower and the bone map
// object. A call first checks that the entity, and the skeleton, ragdoll or ragdoll instance it
// depends on, is there; then it forwards to that object, or answers a neutral value. The guards
// come in three strengths: a non-null mesh, a mesh with a ragdoll (RagdollOf), and a mesh whose
// own instance is found in that ragdoll (OwnPart). Creation and the flamethrower also depend on
// shared context, the current script API state and the current world, which are fetched anew on
// each call.
constexpr int32_t kNoInstance = CEntitySkinnedMesh::NO_PART;

CScriptObject ScriptText(const String& text) { return CScriptObject::CreateString(text.GetText()); }
// Scripts may leave a name out, so a null pointer becomes an empty String here and the members
// always get a real object.
String Arg(const char* text) { return String(text ? text : ""); }

// The ragdoll a query reads; null (no call made) without one.
CRagdoll* RagdollOf(const CEntitySkinnedMesh* mesh) { return mesh ? mesh->GetRagdoll() : nullptr; }
// The mesh's own ragdoll part; null without one.
CRagdollInstance* OwnPart(const CEntitySkinnedMesh* mesh)
{
    // A non-null ragdoll also proves that mesh is non-null, so the next line, like the other
    // callers of RagdollOf, uses mesh without a test of its own.
    CRagdoll* ragdoll = RagdollOf(mesh);
    // A ragdoll can be present while it holds no instance under this mesh's part index. That is
    // why natives that act on bodies test OwnPart rather than RagdollOf.
    return ragdoll ? ragdoll->FindInstance(mesh->GetPartIndex()) : nullptr;
}

// The flamethrower the state names, else the world's scene kinds' one.
CFlamethrower* Flamethrower()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    // The state's flamethrower takes precedence; the world is consulted only when the state has
    // none.
    if (state && state->GetFlamethrower())
        return state->GetFlamethrower();
    CWorld* world = CurrentWorld();
    // The cast gives null when the world's kinds are of another class, and also when entityKinds
    // itself is null, so one test on kinds covers both.
    auto* kinds = world ? dynamic_cast<CSceneEntityKinds*>(world->GetServices().entityKinds) : nullptr;
    return kinds ? &kinds->GetFlamethrowers() : nullptr;
}
}

// Natives that accept any CEntity pass through this conversion first, and their null test on the
// result then covers entities of other kinds too.
CEntitySkinnedMesh* AsSkinnedMeshEntity(CEntity* entity) { return CSceneEntityKinds::AsSkinnedMesh(entity); }

// ---- Creation

CEntitySkinnedMesh* SkinnedMeshCreateMesh(const char* skeleton, const char* mesh, const char* ragdoll,
                                          const char* materialSet)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = CurrentWorld();
    IWorldEntityKinds* kinds = world ? world->GetServices().entityKinds : nullptr;
    IWorldSkinnedMesh* made = kinds ? kinds->NewSkinnedMesh(*world) : nullptr;
    if (!made)
        return nullptr;
    // A null result, meaning an entity of another class, takes the same refusal path as a failed
    // Init.
    auto* entity = dynamic_cast<CEntitySkinnedMesh*>(&made->GetEntity());
    // The constructor registered the entity: a refused one leaves the world
    // again, so no id reaches a half-built mesh.
    if (!entity || !entity->Init(Arg(skeleton), Arg(mesh), Arg(ragdoll), Arg(materialSet)))
    {
        // Removal goes through made, not entity, because entity is null when the cast was what
        // failed.
        world->RemoveEntity(made->GetEntity());
        ++state->skinnedCounts.refused;
        return nullptr;
    }
    // Attaching waits until Init has succeeded, so a refused mesh is never attached.
    entity->AttachToWorld(*world);
    ++state->skinnedCounts.meshes;
    // A mesh with a ragdoll raises both counters: two meshes, one of them with a ragdoll, add 2 to
    // meshes and 1 to ragdolls.
    if (entity->GetRagdoll())
        ++state->skinnedCounts.ragdolls;
    return entity;
}

CEntitySkinnedMesh* EntityAsSkinnedMesh(CEntity* entity) { return AsSkinnedMeshEntity(entity); }

void EntitySetOutlineAllChunksRendered(CEntity* entity, bool on)
{
    if (CEntitySkinnedMesh* mesh = AsSkinnedMeshEntity(entity))
        mesh->SetOutlineAllChunksRendered(on);
}

// ---- Queries

CScriptObject SkinnedMeshGetResourceName(CEntitySkinnedMesh* mesh)
{
    // The name is asked for only while a mesh resource is set. The temporary String lives until
    // the whole expression ends, so the text pointer stays valid while the script string is made.
    return ScriptText(mesh && mesh->GetMesh() ? mesh->GetResourceName() : String());
}

CScriptObject SkinnedMeshGetRagdollResourceName(CEntitySkinnedMesh* mesh)
{
    return ScriptText(RagdollOf(mesh) ? mesh->GetRagdollResourceName() : String());
}

void SkinnedMeshPauseAnim(CEntity* entity, bool paused)
{
    if (CEntitySkinnedMesh* mesh = AsSkinnedMeshEntity(entity))
        mesh->PauseAnim(paused);
}

int32_t SkinnedMeshGetSkeletonNumBones(CEntitySkinnedMesh* mesh)
{
    return mesh && mesh->GetSkeleton() ? int32_t(mesh->GetSkeleton()->GetBoneCount()) : 0;
}

int32_t SkinnedMeshGetAnimBoneByName(CEntitySkinnedMesh* mesh, const char* name)
{
    // This index counts the skeleton's bones, while SkinnedMeshGetBoneByName answers from the
    // ragdoll. The two are not interchangeable; SkinnedMeshGetRagdollBoneForAnimBone translates
    // from this one to the other.
    return mesh && mesh->GetSkeleton() ? mesh->GetSkeleton()->GetBoneIndex(name ? name : "") : -1;
}

int32_t SkinnedMeshGetAttachmentBoneIndex(CEntitySkinnedMesh* mesh, const char* name)
{
    return mesh && mesh->GetSkeleton() ? mesh->GetSkeleton()->GetAttachmentBoneIndex(Arg(name)) : -1;
}

int32_t SkinnedMeshGetRagdollNumBones(CEntitySkinnedMesh* mesh)
{
    // Answers 0 without a ragdoll, whereas SkinnedMeshGetNumBones puts the same question to any
    // non-null mesh.
    return RagdollOf(mesh) ? int32_t(mesh->GetNumBones()) : 0;
}

CScriptObject SkinnedMeshGetBoneNameById(CEntitySkinnedMesh* mesh, int32_t bone)
{
    return ScriptText(RagdollOf(mesh) ? mesh->GetBoneNameById(bone) : String());
}

int32_t SkinnedMeshGetBoneByName(CEntitySkinnedMesh* mesh, const char* name)
{
    CRagdoll* ragdoll = RagdollOf(mesh);
    return ragdoll ? ragdoll->GetBoneByName(Arg(name)) : -1;
}

int32_t SkinnedMeshGetRootBone(CEntitySkinnedMesh* mesh, int32_t bone)
{
    return RagdollOf(mesh) ? mesh->GetRootBone(bone) : -1;
}

uint32_t SkinnedMeshGetRagdollBoneForAnimBone(CEntitySkinnedMesh* mesh, int32_t animBone)
{
    // The return type is unsigned, so the -1 for a missing ragdoll leaves this function as
    // 4294967295. Compare with that value, not with "less than 0".
    return RagdollOf(mesh) ? mesh->GetRagdollBoneForAnimBone(animBone) : -1;
}

bool SkinnedMeshIsBoneDisabled(CEntitySkinnedMesh* mesh, int32_t bone)
{
    // False covers two cases: the bone is enabled, or there is no ragdoll to ask.
    return RagdollOf(mesh) && mesh->IsBoneDisabled(bone);
}

int32_t SkinnedMeshGetRagdollId(CEntitySkinnedMesh* mesh)
{
    return RagdollOf(mesh) ? mesh->GetPartIndex() : kNoInstance;
}

uint32_t SkinnedMeshGetRagdollIdByBoneId(CEntitySkinnedMesh* mesh, int32_t bone)
{
    // Only the mesh is tested here, so for a mesh without a ragdoll the answer is whatever the
    // entity gives.
    return mesh ? mesh->GetRagdollIdByBoneId(bone) : kNoInstance;
}

int32_t SkinnedMeshGetRagdollBonesMask(CEntitySkinnedMesh* mesh)
{
    // The cast keeps the low 32 bits, so a mask with bit 31 set arrives as a negative number. Test
    // single bits rather than the sign; the two mask natives below behave alike.
    return mesh ? int32_t(mesh->GetRagdollBonesMask()) : 0;
}

int32_t SkinnedMeshGetPhantomBonesMask(CEntitySkinnedMesh* mesh)
{
    return mesh ? int32_t(mesh->GetPhantomBonesMask()) : 0;
}

int32_t SkinnedMeshGetAttachmentBonesMask(CEntitySkinnedMesh* mesh)
{
    return mesh ? int32_t(mesh->GetAttachmentBonesMask()) : 0;
}

// ---- Ragdoll controls

void SkinnedMeshSetRagdollMassMultiplier(CEntitySkinnedMesh* mesh, float multiplier)
{
    if (mesh)
        mesh->SetRagdollMassMultiplier(multiplier);
}

void SkinnedMeshApplyImpulseToRagdollBone(CEntitySkinnedMesh* mesh, CForceInfo* force)
{
    if (OwnPart(mesh) && force)
        mesh->ApplyImpulseToRagdollBone(*force);
}

CScriptObject SkinnedMeshSerializeRagdollState(CEntity* entity)
{
    CEntitySkinnedMesh* mesh = AsSkinnedMeshEntity(entity);
    CScriptObject table;
    // On failure a fresh object is returned instead of table, so a partly filled table never
    // reaches the script.
    if (!mesh || !mesh->SerializeRagdollState(table))
        return CScriptObject();
    return table;
}

bool SkinnedMeshUnserializeRagdollState(CEntity* entity, CScriptObject table)
{
    CEntitySkinnedMesh* mesh = AsSkinnedMeshEntity(entity);
    // The table test comes before the call, so a value of another type answers false without the
    // mesh seeing it.
    return mesh && table.IsTable() && mesh->UnserializeRagdollState(table);
}

void SkinnedMeshEnableRollEvents(CEntitySkinnedMesh* mesh, int32_t bone, float minDistance, float secondThreshold,
                                 float minAngularSpeed, const char* axis)
{
    // The angular speed loses its fraction on the way: 2.9 reaches the mesh as 2, and 0.9 as 0.
    if (OwnPart(mesh))
        mesh->EnableRollEvents(bone, minDistance, secondThreshold, int32_t(minAngularSpeed), Arg(axis));
}

void SkinnedMeshDisableRollEvents(CEntitySkinnedMesh* mesh, int32_t bone)
{
    if (OwnPart(mesh))
        mesh->DisableRollEvents(bone);
}

// ---- Forwarding methods

void SkinnedMeshMergeRagdolls(CEntitySkinnedMesh* mesh, CEntitySkinnedMesh* other, const char* bone, int32_t type)
{
    // Both meshes must exist and differ, so a mesh is never merged with itself.
    if (mesh && other && mesh != other)
        mesh->MergeRagdolls(*other, Arg(bone), type);
}

void SkinnedMeshCreateRagdollChain(CEntitySkinnedMesh* mesh, const char* start, const char* end)
{
    // A ragdoll is enough here; the mesh's own instance is not looked up.
    if (RagdollOf(mesh))
        mesh->CreateRagdollChain(Arg(start), Arg(end));
}

void SkinnedMeshCreateSkeletonMapping(CEntitySkinnedMesh* mesh, CEntitySkinnedMesh* source)
{
    if (mesh && source && mesh != source)
        mesh->CreateSkeletonMapping(*source);
}

void SkinnedMeshPinRagdollBone(CEntitySkinnedMesh* mesh, int32_t bone, bool pinned)
{
    CRagdollInstance* part = OwnPart(mesh);
    if (!part)
        return;
    // Pinning goes through the mesh, while releasing goes straight to the ragdoll instance with
    // the flag off. A change to one path does not affect the other.
    if (pinned)
        mesh->PinRagdollBone(bone);
    else
        part->PinBone(bone, false);
}

bool SkinnedMeshDetachDisjoinedPart(CEntitySkinnedMesh* mesh, int32_t worldIndex)
{
    // Zero and negative indices stop here, before the unsigned cast would turn -1 into 4294967295.
    return mesh && worldIndex > 0 && mesh->DetachDisjoinedPart(uint32_t(worldIndex));
}

void SkinnedMeshRagdollImpulse(CEntitySkinnedMesh* mesh, Vec3& impulse)
{
    if (OwnPart(mesh))
        mesh->RagdollImpulse(impulse);
}

void SkinnedMeshRagdollImpulseToBone(CEntitySkinnedMesh* mesh, int32_t bone, Vec3& impulse, float spread)
{
    if (OwnPart(mesh))
        mesh->RagdollImpulseToBone(bone, impulse, spread);
}

int32_t SkinnedMeshSplitRagdollAtMiddle(CEntitySkinnedMesh* mesh, int32_t first, int32_t second)
{
    // The sentinel matters because 0 can be a real part index; callers must compare with NO_PART,
    // not test for zero.
    return OwnPart(mesh) ? mesh->SplitRagdollAtMiddle(first, second) : kNoInstance;
}

int32_t SkinnedMeshSplitRagdollAtBone(CEntitySkinnedMesh* mesh, int32_t bone, bool reattach)
{
    return OwnPart(mesh) ? mesh->SplitRagdollAtBone(bone, reattach) : kNoInstance;
}

int32_t SkinnedMeshGetNumBones(CEntitySkinnedMesh* mesh) { return mesh ? int32_t(mesh->GetNumBones()) : 0; }

void SkinnedMeshSetChunkVisible(CEntitySkinnedMesh* mesh, bool visible, const char* name)
{
    if (mesh)
        mesh->SetChunkVisible(visible, Arg(name));
}

CEntitySkinnedMesh* SkinnedMeshGetDisjoinedPart(CEntitySkinnedMesh* mesh, int32_t index)
{
    // The index is a position in the list: with two parts, 0 and 1 are valid and 2 gives null.
    // SkinnedMeshGetPart takes a world index instead.
    if (!mesh || index < 0 || size_t(index) >= mesh->GetDisjoinedParts().size())
        return nullptr;
    return mesh->GetDisjoinedParts()[size_t(index)].entity;
}

CEntitySkinnedMesh* SkinnedMeshGetPart(CEntitySkinnedMesh* mesh, int32_t worldIndex)
{
    return mesh && worldIndex > 0 ? mesh->GetPart(uint32_t(worldIndex)) : nullptr;
}

namespace
{
// Common end of the six collision group natives, which differ only in mode, bone and withParts.
// Bone -1 stands for every bone, and withParts decides whether split-off parts follow the change.
void OverrideLayers(CEntitySkinnedMesh* mesh, int32_t mask, int32_t mode, int32_t bone, bool withParts = true)
{
    // Modes outside the three drive modes and the two selectors are no
    // mode at all.
    const bool known = (mode >= 0 && mode <= 2) || mode == CEntitySkinnedMesh::CURRENT_MODE ||
                       mode == CEntitySkinnedMesh::ALL_MODES;
    // The cast to unsigned keeps the mask's bits, so a negative script integer still carries bit
    // 31.
    if (OwnPart(mesh) && known)
        mesh->OverrideRagdollCollisionGroup(uint32_t(mask), mode, bone, withParts);
}
}

void SkinnedMeshOverrideCollisionGroup(CEntitySkinnedMesh* mesh, int32_t mask)
{
    OverrideLayers(mesh, mask, CEntitySkinnedMesh::CURRENT_MODE, -1);
}

void SkinnedMeshOverrideCollisionGroupAtAllStates(CEntitySkinnedMesh* mesh, int32_t mask)
{
    OverrideLayers(mesh, mask, CEntitySkinnedMesh::ALL_MODES, -1);
}

void SkinnedMeshOverrideCollisionGroupAtState(CEntitySkinnedMesh* mesh, int32_t mask, int32_t mode)
{
    // A negative mode is not passed on as it stands: -1 becomes 3, which lies outside the drive
    // modes 0 to 2.
    OverrideLayers(mesh, mask, mode < 0 ? 3 : mode, -1);
}

void SkinnedMeshOverrideCollisionGroupOfBone(CEntitySkinnedMesh* mesh, int32_t mask, int32_t bone)
{
    // The one bone belongs to this part: its split-off parts keep theirs.
    OverrideLayers(mesh, mask, CEntitySkinnedMesh::CURRENT_MODE, bone < 0 ? -1 : bone, false);
}

void SkinnedMeshOverrideCollisionGroupOfBoneAtAllStates(CEntitySkinnedMesh* mesh, int32_t mask, int32_t bone)
{
    // Any negative bone is folded to -1, so -5 also means every bone. withParts keeps its default
    // of true, unlike in the current-mode variant above.
    OverrideLayers(mesh, mask, CEntitySkinnedMesh::ALL_MODES, bone < 0 ? -1 : bone);
}

void SkinnedMeshOverrideCollisionGroupOfBoneAtState(CEntitySkinnedMesh* mesh, int32_t mask, int32_t mode,
                                                    int32_t bone)
{
    OverrideLayers(mesh, mask, mode < 0 ? 3 : mode, bone < 0 ? -1 : bone);
}

void SkinnedMeshProceduralCreateRotation(CEntitySkinnedMesh* mesh, int32_t bone, Vec3& axis, float angle,
                                         float speed)
{
    // No handle comes back. The setters and SkinnedMeshProceduralClear find a procedure again by
    // its bone index, so the script has to remember the bone.
    if (mesh && mesh->GetSkeleton())
        mesh->GetSkeleton()->CreateRotationProcedure(bone, axis, angle, speed);
}

void SkinnedMeshProceduralCreateLookAt(CEntitySkinnedMesh* mesh, int32_t bone, int32_t target,
                                       const char* attachment, Vec3& up, int32_t aimAxis, int32_t upAxis,
                                       float speed)
{
    if (mesh && mesh->GetSkeleton())
        mesh->GetSkeleton()->CreateLookAtProcedure(bone, target, Arg(attachment), up, aimAxis, upAxis, speed);
}

void SkinnedMeshProceduralCreateLocalSpace(CEntitySkinnedMesh* mesh, int32_t bone)
{
    if (mesh && mesh->GetSkeleton())
        mesh->GetSkeleton()->CreateLocalSpaceProcedure(bone);
}

bool SkinnedMeshProceduralSetFloat(CEntitySkinnedMesh* mesh, int32_t bone, const char* name, float value)
{
    return mesh && mesh->GetSkeleton() && mesh->GetSkeleton()->SetProcedureFloat(bone, name ? name : "", value);
}

bool SkinnedMeshProceduralSetVec4(CEntitySkinnedMesh* mesh, int32_t bone, const char* name, float x, float y,
                                  float z, float w)
{
    // False means either that there is no skeleton or that the skeleton did not accept the value;
    // the script cannot tell which.
    return mesh && mesh->GetSkeleton() &&
           mesh->GetSkeleton()->SetProcedureVec4(bone, name ? name : "", Vec4(x, y, z, w));
}

bool SkinnedMeshProceduralClear(CEntitySkinnedMesh* mesh, int32_t bone)
{
    return mesh && mesh->GetSkeleton() && mesh->GetSkeleton()->RemoveProcedure(bone);
}

void SkinnedMeshIKEnable(CEntitySkinnedMesh* mesh, bool enable)
{
    // Run one of the two solver set-ups below first, since they make the IK state that this switch
    // and the filter parameters act on.
    if (mesh && mesh->GetSkeleton())
        mesh->GetSkeleton()->SetIKEnabled(enable);
}

bool SkinnedMeshIsIKEnable(CEntitySkinnedMesh* mesh)
{
    return mesh && mesh->GetSkeleton() && mesh->GetSkeleton()->IsIKEnabled();
}

void SkinnedMeshIKSetFilterParams(CEntitySkinnedMesh* mesh, float rate, float limit)
{
    if (mesh && mesh->GetSkeleton())
        mesh->GetSkeleton()->SetIKFilterParams(rate, limit);
}

void SkinnedMeshIKCreateFootPlacementSolver(CEntitySkinnedMesh* mesh, CScriptObject table)
{
    // The table's layout is a matter between script and skeleton; nothing in it is read here.
    if (mesh && mesh->GetSkeleton())
        mesh->GetSkeleton()->CreateFootPlacementSolver(table);
}

void SkinnedMeshIKCreateThreeJointsSolver(CEntitySkinnedMesh* mesh, CScriptObject table)
{
    if (mesh && mesh->GetSkeleton())
        mesh->GetSkeleton()->CreateThreeJointsSolver(table);
}

uint32_t SkinnedMeshGetChunkByName(CEntitySkinnedMesh* mesh, const char* name)
{
    // The result is unsigned, so a null mesh gives 4294967295, while 0 can be a real chunk.
    return mesh ? mesh->FindChunkByName(String(name ? name : "")) : -1;
}

// ---- CFlamethrower

void FlamethrowerInitialize(CEntitySkinnedMesh* mesh, CEntityParticleEmitter* emitter, int32_t count, float length,
                            float falloff, float exponent)
{
    CFlamethrower* flame = Flamethrower();
    CWorld* world = CurrentWorld();
    // Flamethrower() can succeed through the state alone, so the world needs its own test before
    // it is dereferenced below.
    if (!flame || !world)
        return;
    // A missing mesh or emitter is index 0, which the flamethrower takes as
    // its Shutdown.
    const uint32_t meshId = mesh ? mesh->GetId() : 0;
    const uint32_t emitterId = emitter ? emitter->GetId() : 0;
    flame->Initialize(*world, meshId, emitterId, count, length, falloff, exponent);
}

void FlamethrowerShutdown()
{
    if (CFlamethrower* flame = Flamethrower())
        flame->Shutdown();
}

Vec3 FlamethrowerStartPos()
{
    CFlamethrower* flame = Flamethrower();
    // An empty chain has no first point to read, so the size is tested before StartPos.
    return flame && flame->GetSize() > 0 ? flame->StartPos() : Vec3();
}

int32_t FlamethrowerGetSize()
{
    CFlamethrower* flame = Flamethrower();
    return flame ? flame->GetSize() : 0;
}

Vec3 FlamethrowerGetPositionGlobal(int32_t index)
{
    CFlamethrower* flame = Flamethrower();
    // Valid indices run from 0 to size - 1: with 8 points, 7 is the last and 8 gives the default
    // vector.
    return flame && index >= 0 && index < flame->GetSize() ? flame->GetPositionGlobal(index) : Vec3();
}

CPhysicsContactInfo FlamethrowerTrace(Vec3& position, Vec3& direction)
{
    // Trace writes into this record; without a flamethrower it goes back as constructed.
    CPhysicsContactInfo contact;
    if (CFlamethrower* flame = Flamethrower())
        flame->Trace(position, direction, contact);
    return contact;
}

// ---- CSkinnedBoneMapObject

SQInteger SkinnedBoneMapObjectConstructor(HSQUIRRELVM vm)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (!state)
        return 0;
    // Slot 1 holds the instance under construction, so script arguments start at slot 2. For
    // (mesh, 5) the top is 3, with the mesh in slot 2 and the 5 in slot 3.
    CEntitySkinnedMesh* mesh = sq_gettop(vm) >= 2 ? AsSkinnedMeshEntity(SqPlus::GetInstance<CEntity>(vm, 2)) : nullptr;
    // Stays 0 when the script passes no bone.
    SQInteger bone = 0;
    if (sq_gettop(vm) >= 3)
        sq_getinteger(vm, 3, &bone);
    // The object gets the mesh's entity id rather than a pointer, with 0 standing for no mesh.
    auto* object = new CScriptSkinnedBoneMapObject(*state, mesh ? mesh->GetId() : 0, int32_t(bone));
    sq_setinstanceup(vm, 1, object);
    // The hook ties the object's lifetime to the script instance: it is deleted when the instance
    // is released. Without it, each instance would leak its object.
    sq_setreleasehook(vm, 1, &SqPlus::ReleaseHook<CScriptSkinnedBoneMapObject>);
    return 0;
}

// This and the three natives below forward straight to the object the constructor attached, so
// object must not be null.
void SkinnedBoneMapObjectRegister(CScriptSkinnedBoneMapObject* object) { object->Register(); }
void SkinnedBoneMapObjectUnregister(CScriptSkinnedBoneMapObject* object) { object->Unregister(); }
void SkinnedBoneMapObjectUpdate(CScriptSkinnedBoneMapObject* object) { object->Update(); }
uint32_t SkinnedBoneMapObjectGetBoneId(CScriptSkinnedBoneMapObject* object) { return object->GetBoneId(); }
}
