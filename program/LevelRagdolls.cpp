/*
 * Carries out the timed cuts and limb merges on the ragdolls a level script lists in
 * q_LevelRagdolls, takes them down at the end and reports on them. Follow copies the record into
 * m_ragdolls; the update, the shutdown and both reports call it before they walk the list, so they
 * work on the present level's ragdolls. PostPhysicsUpdate runs one clock per ragdoll, makes the
 * cut itself and hands a due limb to MergeLimb. Entries hold entity ids instead of pointers, and
 * Find and FindLimb answer null once a mesh is gone.
 */
#include "program/LevelRagdolls.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/MessageSink.h"
#include "entities/EntityContext.h"
#include "entities/EntitySkinnedMesh.h"
#include "entities/SceneEntityKinds.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsWorld.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/RigidBody.h"
#include "program/LevelScriptRecords.h"
#include "program/ProgramReport.h"
#include "script/ScriptObject.h"
#include "world/DecalState.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldSkinnedMesh.h"

#include <algorithm>
#include <bit>
#include <cfloat>

// The two functions are kept and asked again at each use, so a change of world or physics world is
// seen without telling this object.
CLevelRagdolls::CLevelRagdolls(CEntityContext& context, std::function<CWorld*()> world,
                               std::function<CPhysicsWorld*()> physics)
    : m_context(context), m_world(std::move(world)), m_physics(std::move(physics))
{
}

namespace
{
CEntitySkinnedMesh* FindWithRagdoll(CWorld& world, uint32_t id)
{
    // Id 0 stands for no mesh and is turned away before the lookup. A mesh without a ragdoll also
    // gives null, which is why callers use GetRagdoll() on the result without testing it.
    CEntitySkinnedMesh* mesh = id != 0 ? CSceneEntityKinds::AsSkinnedMesh(world.GetEntity(id)) : nullptr;
    return mesh != nullptr && mesh->GetRagdoll() != nullptr ? mesh : nullptr;
}

String Text(const CScriptObject& table, const char* key)
{
    // A missing string becomes an empty String, which the limb code reads as "none" for the asset.
    const char* text = table.GetString(key);
    return String(text != nullptr ? text : "");
}
} // namespace

CEntitySkinnedMesh* CLevelRagdolls::Find(CWorld& world, const SRagdoll& ragdoll) const
{
    return FindWithRagdoll(world, ragdoll.mesh);
}

CEntitySkinnedMesh* CLevelRagdolls::FindLimb(CWorld& world, const SRagdoll& ragdoll) const
{
    return FindWithRagdoll(world, ragdoll.limb);
}

// Rebuilds the list only when the Load count or the world differs from the last one followed. A
// rebuild starts the clocks, the counts and the pending work afresh, so it must not happen in the
// middle of a level.
void CLevelRagdolls::Follow(CWorld& world)
{
    const CScriptObject record = GetLevelScriptRecord("q_LevelRagdolls");
    const int64_t load = GetLevelScriptCount("q_LevelRagdolls", "Load", -1);
    // Both are compared: m_load starts at -1, the same value a missing count gives, and it is the
    // null m_followedIn that still makes the first call read the record.
    if (load == m_load && &world == m_followedIn)
        return;
    m_load = load;
    m_followedIn = &world;
    m_ragdolls.clear();
    const CScriptObject ids = record.GetValue("Ids");
    const CScriptObject cut = record.GetValue("Cut");
    const CScriptObject limb = record.GetValue("Limb");
    for (int64_t i = 0; ids.IsArray() && i < ids.GetSize(); ++i)
    {
        const CScriptObject id = ids.GetValue(CScriptKey(i));
        SRagdoll taken;
        // Anything but a positive integer becomes 0, which Find answers with null, so the entry is
        // dropped below.
        taken.mesh = id.GetKind() == CScriptObject::KIND_INTEGER && id.ToInteger() > 0 ? uint32_t(id.ToInteger()) : 0;
        CEntitySkinnedMesh* mesh = Find(world, taken);
        // A dropped entry is not tried again until the next rebuild. From here on positions in
        // m_ragdolls can differ from those in Ids; the message below uses the script's index.
        if (mesh == nullptr)
            continue;
        if (cut.IsTable())
        {
            const char* bone = cut.GetString("Bone");
            const int32_t index = mesh->GetRagdoll()->GetBoneByName(String(bone != nullptr ? bone : ""));
            // Bone 0 is the root and a negative index means the name was not found. Either way
            // cutBone stays -1, so no cut is pending, but the ragdoll is still listed and can
            // still get a limb.
            if (index > 0)
            {
                taken.cutBone = index;
                taken.cutAfter = cut.GetFloat("After");
            }
            else
                ReportMessage("Level ragdoll %lld: no bone %s to cut", static_cast<long long>(i),
                              bone != nullptr ? bone : "?");
        }
        if (limb.IsTable())
        {
            const CScriptObject chain = limb.GetValue("Chain");
            taken.limbAsset = Text(limb, "Asset");
            taken.limbBone = Text(limb, "Bone");
            taken.limbAfter = limb.GetFloat("After");
            // Both ends are taken or neither: with any other array size the two chain names stay
            // empty.
            if (chain.IsArray() && chain.GetSize() == 2)
            {
                const char* start = chain.GetValue(CScriptKey(int64_t(0))).ToString();
                const char* end = chain.GetValue(CScriptKey(int64_t(1))).ToString();
                taken.chainStart = String(start != nullptr ? start : "");
                taken.chainEnd = String(end != nullptr ? end : "");
            }
        }
        m_ragdolls.push_back(taken);
    }
}

void CLevelRagdolls::PostPhysicsUpdate()
{
    CWorld* world = m_world();
    CPhysicsWorld* physics = m_physics();
    // Frames without a physics step are passed over, so the delays below count simulated time and
    // not frames.
    if (world == nullptr || physics == nullptr || !physics->SteppedThisFrame())
        return;
    Follow(*world);
    for (SRagdoll& ragdoll : m_ragdolls)
    {
        // True while a limb is still wanted, not yet when its time has come; the time is tested
        // further down.
        const bool limbDue = !ragdoll.limbAsset.IsEmpty() && ragdoll.limb == 0;
        // The lookup is made only while a cut or a limb is pending. Once both are settled the
        // ragdoll costs nothing here and its clock stands still.
        CEntitySkinnedMesh* mesh = ragdoll.cutBone > 0 || limbDue ? Find(*world, ragdoll) : nullptr;
        if (mesh == nullptr)
            continue;
        // One clock serves both delays. With After 1.0 for the cut, 2.5 for the limb and 0.5
        // simulated per frame, the cut comes on the second frame and the limb on the fifth.
        ragdoll.physicsTime += physics->GetSimulatedTime();
        if (limbDue && ragdoll.physicsTime >= ragdoll.limbAfter)
            MergeLimb(*world, *mesh, ragdoll);
        if (ragdoll.cutBone <= 0 || ragdoll.physicsTime < ragdoll.cutAfter)
            continue;
        // The wound first, so the decal is cut from the whole mesh.
        // The wound lies on top of the bone's body, facing up.
        CDecalInfo wound;
        wound.m_sizeX = wound.m_sizeY = 0.4f;
        const AABB bone = mesh->GetRagdollBoneBounds(ragdoll.cutBone);
        // The middle of the box in x and y, at its highest z: a box from (1, 2, 0.5) to (3, 4,
        // 1.5) gives (2, 3, 1.5).
        const Vec3 at((bone.min.x + bone.max.x) * 0.5f, (bone.min.y + bone.max.y) * 0.5f, bone.max.z);
        if (mesh->SpawnDecal(wound, at, Vec3(0.0f, 0.0f, 1.0f), ragdoll.cutBone) >= 0)
            ++ragdoll.decals;
        if (mesh->SplitRagdollAtBone(ragdoll.cutBone, true) != CEntitySkinnedMesh::NO_PART)
            ++ragdoll.cuts;
        // Cleared whether or not the split worked, so a bone that cannot be split is tried once
        // and not at every step.
        ragdoll.cutBone = -1;
    }
}

// Makes the limb entity, lays it over the body of limbBone and joins the two ragdolls. When the
// merge itself is refused the limb stays in the world with its id kept, so it is still found and
// removed at shutdown.
void CLevelRagdolls::MergeLimb(CWorld& world, CEntitySkinnedMesh& mesh, SRagdoll& ragdoll)
{
    // Copied before the member is cleared, because Init and the messages below still need the
    // name.
    const String asset = ragdoll.limbAsset;
    // Said once: the limb is not tried again.
    ragdoll.limbAsset = String();
    const CRagdoll* body = mesh.GetRagdoll();
    const int32_t bone = body->GetBoneByName(ragdoll.limbBone);
    // An unknown bone leaves this null, and then no entity is made at all, so the failure branch
    // has nothing to remove.
    const kit::RigidBody* at = bone >= 0 ? body->GetBoneRigidBody(bone) : nullptr;
    IWorldEntityKinds* kinds = world.GetServices().entityKinds;
    IWorldSkinnedMesh* made = kinds != nullptr && at != nullptr ? kinds->NewSkinnedMesh(world) : nullptr;
    auto* limb = made != nullptr ? dynamic_cast<CEntitySkinnedMesh*>(&made->GetEntity()) : nullptr;
    if (limb == nullptr || !limb->Init(asset, asset, asset, String()) || limb->GetRagdoll() == nullptr)
    {
        // The entity has not been attached yet at this point, so it is removed without detaching.
        if (made != nullptr)
            world.RemoveEntity(made->GetEntity());
        ReportMessage("Level ragdoll: the limb %s makes no ragdoll to hang on %s", asset.c_str(),
                      ragdoll.limbBone.c_str());
        return;
    }
    limb->AttachToWorld(world);
    ragdoll.limb = limb->GetId();
    // The script removes the limb with the level.
    CScriptObject ids = GetLevelScriptRecord("q_LevelRagdolls").GetValue("LimbIds");
    // The id is appended to the script's own array, which is how the script learns of a mesh it
    // did not make.
    if (ids.IsArray())
        ids.ArrayAppend(CScriptObject(int64_t(ragdoll.limb)));
    // Laid over the ragdoll's body of the bone: the limb's root body (its
    // place in the limb's model frame read as it stands unmoved) on it.
    const kit::RigidBody* root = limb->GetRagdoll()->GetBoneRigidBody(0);
    const Vec3 rootInModel = root != nullptr ? HkToVec3(root->GetPosition()) : Vec3(0.0f, 0.0f, 0.0f);
    const Quaternion rotation = HkToQuaternion(at->GetRotation());
    limb->SetLocalRotation(rotation);
    // Solves placement + rotation * rootInModel = body position. With no rotation, a root at (0,
    // 0, 1) in the model and the body at (5, 0, 2), the limb is placed at (5, 0, 1) and its root
    // lands on the body.
    limb->SetLocalPosition(HkToVec3(at->GetPosition()) - rotation.Rotate(rootInModel));
    // Its chunks stay hidden: the merged limb's mesh is drawn off its
    // bodies (in its own pose at its placement), so only its physics shows.
    limb->EnableRagdoll();
    limb->CreateRagdollChain(ragdoll.chainStart, ragdoll.chainEnd);
    // Its bodies join the ragdoll's collision system.
    if (!mesh.MergeRagdolls(*limb, ragdoll.limbBone, RMT_SYSTEM_EXPAND))
        ReportMessage("Level ragdoll: the limb %s does not merge on %s", asset.c_str(), ragdoll.limbBone.c_str());
}

void CLevelRagdolls::RemoveAtShutdown()
{
    CWorld* world = m_world();
    if (world != nullptr)
    {
        Follow(*world);
        // Detaching takes the instances out of the physics world; the world
        // deletes the meshes at the frame's end, but a ragdoll holds its kit
        // asset: it goes now. A limb goes before the ragdoll it hangs on.
        const auto remove = [world](CEntitySkinnedMesh* mesh) {
            // The scripts may have removed the mesh already, or no limb was ever made.
            if (mesh == nullptr)
                return;
            if (mesh->IsAttached())
                mesh->DetachFromWorld(*world);
            mesh->DropRagdoll();
            world->RemoveEntity(*mesh);
        };
        // Two full passes, so that every limb is gone before the first main ragdoll is touched.
        for (const SRagdoll& ragdoll : m_ragdolls)
            remove(FindLimb(*world, ragdoll));
        for (const SRagdoll& ragdoll : m_ragdolls)
            remove(Find(*world, ragdoll));
    }
    m_ragdolls.clear();
    // With no world followed, a later Follow reads the record again even if its Load count is
    // unchanged.
    m_followedIn = nullptr;
}

void CLevelRagdolls::Report(CReportWriter& out)
{
    CWorld* world = m_world();
    if (world != nullptr)
        Follow(*world);
    uint32_t bodies = 0, resting = 0, instances = 0, stumps = 0, cuts = 0, parts = 0, chunks = 0, decals = 0;
    float lowest = FLT_MAX;
    for (const SRagdoll& ragdoll : m_ragdolls)
    {
        CEntitySkinnedMesh* mesh = world != nullptr ? Find(*world, ragdoll) : nullptr;
        // Cuts and decals of a ragdoll whose mesh is gone are left out of these totals, while
        // ReportLevel counts its cuts all the same.
        if (mesh == nullptr)
            continue;
        parts += uint32_t(mesh->GetDisjoinedParts().size());
        chunks += mesh->GetVisibleChunks().Count();
        const CRagdoll* physicsSkeleton = mesh->GetRagdoll();
        if (physicsSkeleton == nullptr)
            continue;
        cuts += ragdoll.cuts;
        decals += ragdoll.decals;
        // One bit of the mask per stump: a mask of binary 101 adds 2.
        stumps += uint32_t(std::popcount(physicsSkeleton->GetAttachmentMask()));
        for (uint32_t slot = 0; slot < physicsSkeleton->GetInstanceSlotCount(); ++slot)
        {
            const CRagdollInstance* instance = physicsSkeleton->FindInstance(slot);
            // Slots can be empty, so the slot count is not the number of instances.
            if (instance == nullptr)
                continue;
            ++instances;
            for (const kit::RigidBody* body : instance->GetKitRagdoll()->GetRigidBodies())
            {
                ++bodies;
                resting += body->IsActive() ? 0 : 1;
                lowest = std::min(lowest, body->GetPosition().z);
            }
        }
    }
    // Without bodies the lowest height is still FLT_MAX, so 0 is printed in its place.
    out.Line("ragdolls %u, bodies %u, resting %u, lowest ragdoll body at z %.3f", uint32_t(m_ragdolls.size()), bodies,
             resting, double(bodies > 0 ? lowest : 0.0f));
    out.Line("ragdoll instances %u, stumps %u, cuts %u", instances, stumps, cuts);
    // While a ragdoll drives the pose its skeleton runs only its last two
    // phases (after the read-back), never its step and procedures.
    CAnimAnimatedSkeleton::SPhaseCounts phases;
    for (const SRagdoll& ragdoll : m_ragdolls)
        if (CEntitySkinnedMesh* mesh = world != nullptr ? Find(*world, ragdoll) : nullptr)
            if (const CAnimAnimatedSkeleton* skeleton = AsAnimAnimatedSkeleton(mesh->GetAnimatedSkeleton()))
            {
                phases.steps += skeleton->GetPhaseCounts().steps;
                phases.procedures += skeleton->GetPhaseCounts().procedures;
                phases.constraints += skeleton->GetPhaseCounts().constraints;
                phases.attachments += skeleton->GetPhaseCounts().attachments;
            }
    out.Line("ragdoll skeleton phases: steps %u, procedures %u, constraints %u, attachments %u", phases.steps,
             phases.procedures, phases.constraints, phases.attachments);
    out.Line("ragdoll decals spawned %u", decals);
    SSkinnedMeshCounters& counters = m_context.GetSkinnedCounters();
    out.Line("ragdoll skinned meshes %u, parts %u, chunks shown %u, skinning updates %llu, uploads %llu, draw "
             "records %llu, merged %llu",
             uint32_t(m_ragdolls.size()), parts, chunks,
             static_cast<unsigned long long>(counters.skinningUpdates.load()),
             static_cast<unsigned long long>(counters.uploads.load()),
             static_cast<unsigned long long>(counters.draws.load()),
             static_cast<unsigned long long>(counters.mergedDraws.load()));
}

void CLevelRagdolls::ReportLevel(CReportWriter& out)
{
    CWorld* world = m_world();
    if (world == nullptr)
        return;
    Follow(*world);
    uint32_t cuts = 0, merged = 0, chains = 0;
    bool limbs = false;
    for (const SRagdoll& ragdoll : m_ragdolls)
    {
        cuts += ragdoll.cuts;
        // A limb counts whether it is made or still waiting. After a failed attempt the asset is
        // empty and the id 0, so that ragdoll alone does not bring out the line.
        limbs = limbs || ragdoll.limb != 0 || !ragdoll.limbAsset.IsEmpty();
        if (const CEntitySkinnedMesh* mesh = Find(*world, ragdoll))
            chains += uint32_t(mesh->GetRagdoll()->GetChains().size());
        if (CEntitySkinnedMesh* limb = FindLimb(*world, ragdoll))
        {
            merged += limb->GetRagdoll()->IsMerged() ? 1 : 0;
            chains += uint32_t(limb->GetRagdoll()->GetChains().size());
        }
    }
    // A level whose ragdolls lose and regain nothing has no line.
    if (cuts == 0 && !limbs)
        return;
    out.Line("ragdoll: limb split %u, merged %u, chains %u", cuts, merged, chains);
}
