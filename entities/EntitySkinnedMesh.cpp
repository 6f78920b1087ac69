// The skinned mesh's life, its animation step, its transform update (the
// skeleton mapping, the skinning matrices, the bounds and their upload)
// and its answers as an entity.
#include "entities/EntitySkinnedMesh.h"

#include "entities/EntityContext.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsUserData.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "platform/anim/Pose.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/RigidBody.h"
#include "physics/PhysicsConversions.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/RenderServices.h"
#include "world/AnimatedSkeleton.h"
#include "world/DecalManager.h"
#include "world/TransformManager.h"
#include "world/World.h"
#include "world/WorldAnimation.h"
#include "world/WorldServices.h"

#include <algorithm>
#include <cstring>

namespace
{
// The smallest skinning buffer and upload, in bytes.
constexpr uint32_t kMinimumBufferBytes = 192;
constexpr uint32_t kModelMatrixBytes = 64;
constexpr uint32_t kSkinningMatrixBytes = 48;
// View distance of a mesh without mesh resource: never faded.
constexpr float kNoMeshViewDistance = -2.0f;
// Half the margin the bounds get around the bones.
constexpr float kBoundsMargin = 0.5f;

// S written as three rows of four: row k holds column k of S.
void WriteSkinningRows(const Matrix44& s, float* out)
{
    // The translation sits in row 3 of S, so it lands in the fourth float of each output row: (7,
    // 8, 9) goes to out[3], out[7] and out[11]. Column 3 of S is left out, as an affine matrix
    // holds (0, 0, 0, 1) there.
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 4; ++r)
            out[k * 4 + r] = s.m[r][k];
}
} // namespace

CEntitySkinnedMesh::CEntitySkinnedMesh(CWorld& world, CEntityContext& context)
    : CEntityMesh(world, context, TYPE_MESH | TYPE_SKINNEDMESH)
{
    SetFlags(GetFlags() | FLAG_SKINNED);
}

CEntitySkinnedMesh::~CEntitySkinnedMesh()
{
    if (m_constantBuffer != 0)
        if (IRenderServices* renderer = GetContext().GetSkinnedMeshServices().GetRenderer())
            renderer->ReleaseConstantBuffer(m_constantBuffer);
    m_skeleton.reset();
    if (m_ragdoll != nullptr)
    {
        // The instance is destroyed before the live ones are counted, so the mesh that brings the
        // count to zero deletes the ragdoll. The entity check leaves the instance alone when it
        // belongs to another mesh.
        if (m_ragdoll->FindInstance(m_partIndex) != nullptr &&
            m_ragdoll->GetInstance(m_partIndex).GetEntity() == this)
            m_ragdoll->DestroyInstance(m_partIndex);
        // The last part alive owns the ragdoll.
        if (m_ragdoll->GetLiveInstances() <= 0)
            delete m_ragdoll;
        m_ragdoll = nullptr;
    }
    for (SDisjoinedPart& part : m_parts)
        if (part.entity->GetId() != 0)
        {
            if (part.entity->IsAttached())
                part.entity->DetachFromWorld(GetWorld());
            GetWorld().RemoveEntity(*part.entity);
        }
    // A part made while its owner was out of the world was never attached:
    // its copied decals go here.
    if (CDecalManager* decals = GetWorld().GetServices().skinnedDecals)
        decals->OnMeshDeleted(this);
    if (m_mesh != nullptr)
        m_mesh->Release();
    FreeBlocks();
}

CEntitySkinnedMesh* CEntitySkinnedMesh::CreateMesh(CWorld& world, CEntityContext& context, const String& skeleton,
                                                   const String& mesh, const String& ragdoll,
                                                   const String& materialSet)
{
    auto* entity = new CEntitySkinnedMesh(world, context);
    if (!entity->Init(skeleton, mesh, ragdoll, materialSet))
    {
        // The constructor registered it: nobody would own it otherwise.
        world.RemoveEntity(*entity);
        return nullptr;
    }
    entity->AttachToWorld(world);
    return entity;
}

// Fails only for a skeleton of more than MAX_BONES bones or a ragdoll that ends up with no live
// instance. A skeleton, mesh resource, physics world or ragdoll asset that can't be had is no
// failure: the entity goes on without it.
bool CEntitySkinnedMesh::Init(const String& skeleton, const String& mesh, const String& ragdoll,
                              const String& materialSet)
{
    ISkinnedMeshServices& services = GetContext().GetSkinnedMeshServices();
    m_skeletonPath = skeleton;
    if (IWorldAnimation* animation = GetWorld().GetServices().animation)
        m_skeleton = animation->CreateSkeleton(skeleton);
    if (m_skeleton)
        m_skeleton->ApplyTransformProcedures(this, false);
    m_boneCount = m_skeleton ? m_skeleton->GetBoneCount() : 0;
    if (m_boneCount > MAX_BONES)
        return false;
    AllocateSkinningBuffers(nullptr);
    if (!mesh.IsEmpty())
    {
        m_mesh = services.GetSkinnedMesh(mesh);
        if (m_mesh != nullptr)
        {
            SelectMaterialSet(materialSet);
            SetShaderVariant(0);
            // Chunks carry no view distance of their own: the extent's.
            SetViewDistance(-1.0f);
        }
    }
    else
        SetViewDistance(kNoMeshViewDistance);
    if (ragdoll.IsEmpty())
        return true;
    CPhysicsWorld* physics = services.GetPhysicsWorld();
    CHavokRes* asset = physics != nullptr ? services.GetKitAsset(ragdoll) : nullptr;
    if (asset == nullptr)
        return true;
    anim::Pose* pose = GetAnimationPose();
    m_ragdoll = new CRagdoll(*physics, *asset, pose != nullptr ? &pose->GetSkeleton() : nullptr, this);
    asset->Release();
    return m_ragdoll->GetLiveInstances() > 0;
}

// Replaces both the matrix memory and the render buffer, sized by m_boneCount, which must be set
// before. A non-null initial must hold m_matrixBytes bytes, counted with the new size. Handle 0
// stands for no render buffer.
void CEntitySkinnedMesh::AllocateSkinningBuffers(const uint8_t* initial)
{
    IRenderServices* renderer = GetContext().GetSkinnedMeshServices().GetRenderer();
    if (m_constantBuffer != 0 && renderer != nullptr)
        renderer->ReleaseConstantBuffer(m_constantBuffer);
    m_constantBuffer = 0;
    // Sized at 64 bytes a bone, though only 48 are uploaded, because UpdateSkinning first receives
    // full model matrices here and then packs them in place. Fifty bones take 3200 bytes; two
    // would take 128 and get the minimum of 192.
    m_matrixBytes = std::max(kModelMatrixBytes * m_boneCount, kMinimumBufferBytes);
    m_matrices = std::make_unique<float[]>(m_matrixBytes / sizeof(float));
    if (initial != nullptr)
        std::memcpy(m_matrices.get(), initial, m_matrixBytes);
    if (renderer != nullptr)
        m_constantBuffer = renderer->CreateConstantBuffer(m_matrixBytes);
}

void CEntitySkinnedMesh::UploadSkinningMatrices()
{
    IRenderServices* renderer = GetContext().GetSkinnedMeshServices().GetRenderer();
    if (m_constantBuffer == 0 || renderer == nullptr)
        return;
    // Only the packed matrices at the front are sent: 50 bones make 2400 of the 3200 bytes. The
    // minimum can't read past the memory, which is allocated with the same minimum and more bytes
    // per bone.
    const uint32_t bytes = std::max(kSkinningMatrixBytes * m_boneCount, kMinimumBufferBytes);
    uint8_t header[6];
    std::memcpy(header, &m_constantBuffer, 2);
    std::memcpy(header + 2, &bytes, 4);
    renderer->BeginCommand(RENDER_COMMAND_CONSTANT_DATA, sizeof(header) + bytes);
    renderer->WriteCommandData(header, sizeof(header));
    renderer->WriteCommandData(m_matrices.get(), bytes);
    renderer->EndCommand();
    GetContext().GetSkinnedCounters().uploads.fetch_add(1, std::memory_order_relaxed);
}

void CEntitySkinnedMesh::UpdateSkinning(const Matrix44& world)
{
    m_bounds = AABB::Empty();
    if (m_skeleton && m_boneCount > 0)
        m_skeleton->GetModelSpaceMatrices(reinterpret_cast<Matrix44*>(m_matrices.get()), m_boneCount);
    const std::vector<Matrix44>* inverseBinds = m_mesh != nullptr ? &m_mesh->GetData().boneMatrices : nullptr;
    float* buffer = m_matrices.get();
    for (uint32_t i = 0; i < m_boneCount; ++i)
    {
        // Bone i's 64 source bytes are read before its 48 are written; the
        // writes never reach a later bone's source.
        Matrix44 bone;
        // Bone 2, for example, is read from floats 32 to 47 and written to floats 24 to 35. Its
        // output overlaps its own source, hence the local copy, but ends before bone 3 starts at
        // float 48.
        std::memcpy(bone.m, buffer + 16 * i, sizeof(bone.m));
        Matrix44 placed;
        Matrix44::MultiplyAffine(bone, world, placed);
        // The transforms apply in the order inverse bind, bone, world. A bone past the end of the
        // inverse bind list, or a mesh without resource, uses the placed bone itself.
        const Matrix44 skin = inverseBinds != nullptr && i < inverseBinds->size()
                                  ? MatrixMultiply((*inverseBinds)[i], placed)
                                  : placed;
        WriteSkinningRows(skin, buffer + 12 * i);
        // The bounds take the placed bone's origin; the skinning matrix has the inverse bind mixed
        // in, so its translation is not where the bone is.
        m_bounds.AddPoint(placed.GetTranslation());
    }
    GetContext().GetSkinnedCounters().skinningUpdates.fetch_add(1, std::memory_order_relaxed);
}

String CEntitySkinnedMesh::GetResourceName() const
{
    return m_mesh != nullptr ? m_mesh->GetPathText() : String();
}

CGeometryBaseRes* CEntitySkinnedMesh::GetGeometry() { return m_mesh; }

anim::Pose* CEntitySkinnedMesh::GetAnimationPose() { return m_skeleton ? m_skeleton->GetPose() : nullptr; }

Matrix44 CEntitySkinnedMesh::GetWorldMatrix() { return CurrentWorldMatrix(); }

// For a root node the local transform is the world transform, so the matrix is built from its
// position and rotation and shows a placement just set, without relying on the node's stored world
// matrix. A node with a parent uses the stored matrix.
Matrix44 CEntitySkinnedMesh::CurrentWorldMatrix()
{
    if (GetTransformNode() == NO_NODE)
        return Matrix44();
    Matrix44 world = Transforms().GetWorldMatrix(GetTransformNode());
    if (Transforms().GetParent(GetTransformNode()) == NO_NODE)
    {
        Vec3 position;
        Quaternion rotation;
        GetLocalTransform(position, rotation);
        world = QuaternionToMatrix(rotation);
        world.SetTranslation(position);
    }
    return world;
}

// ---- Animation

void CEntitySkinnedMesh::UpdateTickLists()
{
    if (IsAttached())
        GetWorld().UpdatePreTickLists(*this);
}

void CEntitySkinnedMesh::PauseAnim(bool paused)
{
    if (m_animPaused == paused)
        return;
    m_animPaused = paused;
    UpdateTickLists();
}

void CEntitySkinnedMesh::SetSkeletonUpdateForced(bool forced)
{
    if (m_updateForced == forced)
        return;
    m_updateForced = forced;
    UpdateTickLists();
}

// Decides whether PreTickLate is due, so the setters that change its inputs refresh the tick
// lists. A pause beats all other reasons. A limp ragdoll, enabled without motor, cancels the
// animation reasons, yet a mesh with a ragdoll still ticks by the last test.
uint32_t CEntitySkinnedMesh::GetPreTickFlags()
{
    if (!IsAttached() || m_animPaused)
        return 0;
    const bool limp = m_ragdollEnabled && !m_ragdollMotor;
    if (!limp && (m_parentChanged || m_updateForced || (m_skeleton && m_skeleton->IsAnimating())))
        return TICK_LATE;
    if (HasPenetrationControl())
        return TICK_LATE;
    if (!m_ragdollEnabled && m_blendWeight > 0.0f)
        return TICK_LATE;
    // The ragdoll is driven before every step it takes part in.
    if (m_ragdoll != nullptr)
        return TICK_LATE;
    return 0;
}

// Steps the animation by frame time, then drives the ragdoll by the physics world's simulated
// time. The skeleton goes first so that DriveInstance gets this frame's pose.
void CEntitySkinnedMesh::PreTickLate()
{
    const float dt = GetFrameTime();
    if (m_skeleton && !(m_ragdollEnabled && !m_ragdollMotor))
    {
        // The order counts: the constraints act on the stepped pose after its procedures, and the
        // attachments are taken from the end result.
        m_skeleton->Step(dt);
        m_skeleton->ApplyTransformProcedures(this, true);
        m_skeleton->ApplyConstraints();
        m_skeleton->UpdateAttachmentTransforms();
    }
    if (m_ragdoll == nullptr)
        return;
    // Without simulated time this frame the rest is put off: m_parentChanged stays set and the
    // blend weight holds until a step takes place.
    const float step = m_ragdoll->GetPhysics().GetSimulatedTime();
    if (step <= 0.0f)
        return;
    const Matrix44 world = CurrentWorldMatrix();
    bool changed = m_parentChanged;
    m_parentChanged = false;
    if (!m_ragdollEnabled && m_blendWeight > 0.0f)
    {
        // Fades linearly over m_blendOutTime of simulated time: a weight of 0.5, a step of 0.02
        // and a time of 0.2 give 0.5 - 0.1 = 0.4. A time of zero or less ends the blend at once.
        m_blendWeight = m_blendOutTime > 0.0f ? std::max(0.0f, m_blendWeight - step / m_blendOutTime) : 0.0f;
        if (m_blendWeight == 0.0f)
            changed = true;
    }
    if (m_ragdoll->FindInstance(m_partIndex) != nullptr)
        m_ragdoll->DriveInstance(step, m_blendWeight, GetAnimationPose(), world, m_partIndex);
    // GetPreTickFlags reads both m_parentChanged and the blend weight, so the lists need another
    // look once either has been reset.
    if (changed)
        GetWorld().QueueListUpdate(*this, LUR_PRE_TICK);
}

uint32_t CEntitySkinnedMesh::GetPostTickFlags() { return IsAttached() ? uint32_t(TICK_JOB) : 0u; }

void CEntitySkinnedMesh::PostTickJob()
{
    // Detached from the world (its level unloading while the world still
    // ticks): the node is gone, there is nothing to recompute.
    if (GetTransformNode() == NO_NODE)
        return;
    // A limp or powered ragdoll moves the pose every step: the node is
    // recomputed so the transform jobs read the bodies back.
    const bool bodiesMove = m_ragdoll != nullptr && m_ragdollEnabled && !m_ragdollPinned;
    // A pose can change while the node stands still, and the matrices are rebuilt in
    // TransformTick, which a dirty node brings about. Animation counts only while the ragdoll is
    // off; a forced update counts in either state.
    if (m_updateForced || bodiesMove || (!m_ragdollEnabled && m_skeleton && m_skeleton->IsAnimating()))
        Transforms().MarkDirty(GetTransformNode());
}

void CEntitySkinnedMesh::OnTransformChanged()
{
    if (GetTransformNode() == NO_NODE || Transforms().GetParent(GetTransformNode()) == NO_NODE)
        return;
    m_parentChanged = true;
    UpdateTickLists();
}

void CEntitySkinnedMesh::OnParentSet()
{
    UpdateTickLists();
    TeleportRagdollPart();
    if (GetTransformNode() != NO_NODE)
        Transforms().UpdateIfDirty(GetTransformNode());
}

// ---- Placement

void CEntitySkinnedMesh::TeleportRagdollPart()
{
    if (m_ragdoll == nullptr || m_ragdoll->FindInstance(m_partIndex) == nullptr)
        return;
    // The part's bodies jump to the pose at the new place.
    CRagdollInstance& part = m_ragdoll->GetInstance(m_partIndex);
    if (anim::Pose* pose = GetAnimationPose())
        part.SetPoseFromAnimation(*pose, MatrixToHkQsTransform(CurrentWorldMatrix()), false);
}

void CEntitySkinnedMesh::SetLocalTransform(const Vec3& position, const Quaternion& rotation)
{
    // The base setter has to run first: the teleport reads the new place back through
    // CurrentWorldMatrix.
    CEntityMesh::SetLocalTransform(position, rotation);
    TeleportRagdollPart();
}

void CEntitySkinnedMesh::SetLocalPosition(const Vec3& position)
{
    CEntityMesh::SetLocalPosition(position);
    TeleportRagdollPart();
}

void CEntitySkinnedMesh::SetLocalRotation(const Quaternion& rotation)
{
    CEntityMesh::SetLocalRotation(rotation);
    TeleportRagdollPart();
}

// Writes straight to the node and leaves the bodies where they are, unlike SetLocalTransform,
// which makes them jump along. Does nothing without a node.
void CEntitySkinnedMesh::SetLocalTransformNoRagdoll(const Vec3& position, const Quaternion& rotation)
{
    if (GetTransformNode() != NO_NODE)
        Transforms().SetLocalTransform(GetTransformNode(), position, rotation);
}

// ---- Life in the world

void CEntitySkinnedMesh::AttachToWorld(CWorld& world)
{
    // The base attach comes first because the skeleton is added under this mesh's transform node.
    // The tick lists come last, since the tick flags are 0 until the mesh is attached.
    CEntityMesh::AttachToWorld(world);
    if (m_ragdoll != nullptr && m_ragdoll->FindInstance(m_partIndex) != nullptr)
        m_ragdoll->AddInstanceToWorld(m_partIndex);
    for (SDisjoinedPart& part : m_parts)
        if (part.attached && !part.entity->IsAttached())
            part.entity->AttachToWorld(world);
    if (m_skeleton && GetTransformNode() != NO_NODE)
        m_skeleton->AddToWorld(world, GetTransformNode());
    world.UpdatePreTickLists(*this);
    world.UpdatePostTickLists(*this);
}

void CEntitySkinnedMesh::DetachFromWorld(CWorld& world)
{
    world.RemoveFromAutoDelete(*this);
    // The skeleton, the ragdoll instance and the parts leave before the base detach, after which
    // the transform node is gone.
    if (m_skeleton)
        m_skeleton->RemoveFromWorld(world);
    if (m_ragdoll != nullptr && m_ragdoll->FindInstance(m_partIndex) != nullptr)
        m_ragdoll->RemoveInstanceFromWorld(m_partIndex);
    for (SDisjoinedPart& part : m_parts)
        if (part.entity->IsAttached())
            part.entity->DetachFromWorld(world);
    if (CDecalManager* decals = world.GetServices().skinnedDecals)
        decals->OnMeshDeleted(this);
    ClearOutline();
    CEntityMesh::DetachFromWorld(world);
}

// ---- Transform update

void CEntitySkinnedMesh::TransformPrepare(uint32_t changedPosition, uint32_t node)
{
    if (m_ragdoll != nullptr && m_ragdoll->FindInstance(m_partIndex) != nullptr)
    {
        const Matrix44& world = Transforms().GetWorldMatrix(node);
        anim::Pose* pose = GetAnimationPose();
        // With the ragdoll off and the blend done, the bodies follow the animation. Otherwise,
        // also while blending out, the bodies are read back into the pose, and constraints and
        // attachments are worked out again because the pose has changed under them.
        if (!m_ragdollEnabled && m_blendWeight <= 0.0f)
            m_ragdoll->FollowAnimation(pose, world, m_partIndex);
        else
        {
            m_ragdoll->ReadBackInstance(pose, world, m_partIndex);
            if (m_skeleton)
            {
                m_skeleton->ApplyConstraints();
                m_skeleton->UpdateAttachmentTransforms();
            }
        }
    }
    // Comes after the read back, so meshes mapped to this one copy a pose with the ragdoll's
    // result in it.
    PublishMappedPose();
}

void CEntitySkinnedMesh::TransformTick(uint32_t changedPosition, uint32_t node)
{
    if (m_animPaused)
        return;
    // The mapped bones must be in the pose before UpdateSkinning takes the model matrices from the
    // skeleton.
    CopyMappedPose();
    const Matrix44 world = Transforms().GetWorldMatrix(node);
    UpdateSkinning(world);
    UploadSkinningMatrices();
    m_bounds.min = m_bounds.min - Vec3(kBoundsMargin, kBoundsMargin, kBoundsMargin);
    m_bounds.max = m_bounds.max + Vec3(kBoundsMargin, kBoundsMargin, kBoundsMargin);
    // These points are added after the margin and get none; they follow the node, not the bones.
    if (m_mesh != nullptr)
        for (const Vec3& point : m_mesh->GetData().boundingPoints)
            m_bounds.AddPoint(world.TransformPoint(point));
    CEntityMesh::TransformTick(changedPosition, node);
}

AABB CEntitySkinnedMesh::GetBoundingBox()
{
    if (m_bounds.min.x == kFloatLargest || m_bounds.min.y == kFloatLargest || m_bounds.min.z == kFloatLargest)
        return AABB(Vec3(-1.0f, -1.0f, -1.0f), Vec3(1.0f, 1.0f, 1.0f));
    return m_bounds;
}

// ---- Skeleton mapping

void CEntitySkinnedMesh::CreateSkeletonMapping(CEntitySkinnedMesh& source)
{
    // A repeated call with the same source keeps the table. A mapping that comes out empty resets
    // the id to 0 below, so the same source can be tried again later.
    if (source.GetId() == m_mappingSource)
        return;
    m_mappingSource = source.GetId();
    m_mappingSourceBone = -1;
    m_boneMapping.clear();
    bool first = true;
    IAnimatedSkeleton* from = source.GetSkeleton();
    for (uint32_t bone = 0; m_skeleton && from != nullptr && bone < m_boneCount; ++bone)
    {
        const char* name = m_skeleton->GetBoneName(bone);
        if (std::strcmp(name, "Trajectory") == 0 || std::strcmp(name, "Root") == 0)
            continue;
        const int32_t sourceBone = from->GetBoneIndex(name);
        if (sourceBone < 0)
            continue;
        // The first shared bone only picks the part and gets no pair: shared bones Spine, Neck and
        // Head leave pairs for Neck and Head. A single shared bone therefore leaves the table
        // empty, and the mapping is dropped.
        if (first)
        {
            // The first shared bone selects the source's part.
            first = false;
            if (source.GetRagdoll() != nullptr)
                m_mappingSourceBone = source.GetRagdoll()->MapAnimBoneToRagdollBone(sourceBone);
            continue;
        }
        m_boneMapping.push_back({uint16_t(bone), uint16_t(sourceBone)});
    }
    if (m_boneMapping.empty())
    {
        m_mappingSource = 0;
        m_mappingSourceBone = -1;
    }
}

void CEntitySkinnedMesh::PublishMappedPose()
{
    anim::Pose* pose = GetAnimationPose();
    if (pose == nullptr)
        return;
    // Only entities something maps from publish; the copy is cheap next to
    // the skinning, so every skeleton-bearing mesh keeps one.
    m_publishedLocals = pose->GetSyncedLocal();
}

void CEntitySkinnedMesh::CopyMappedPose()
{
    if (m_mappingSource == 0)
        return;
    // The source is kept by id and looked up on each update, so no pointer to it can go stale.
    // Once it can't be found, the mapping is cleared until CreateSkeletonMapping is called again.
    CEntity* found = GetWorld().GetEntity(m_mappingSource);
    auto* source = found != nullptr && (found->GetTypeFlags() & (TYPE_MESH | TYPE_SKINNEDMESH)) ==
                                           (TYPE_MESH | TYPE_SKINNEDMESH)
                       ? dynamic_cast<CEntitySkinnedMesh*>(found)
                       : nullptr;
    // The mapped ragdoll bone may by now belong to another part's mesh, so the pose is taken from
    // the mesh that holds it. With -1, or without a ragdoll, the source itself is used.
    if (source != nullptr && m_mappingSourceBone != -1 && source->GetRagdoll() != nullptr)
        source = source->GetPartForBone(m_mappingSourceBone);
    if (source == nullptr)
    {
        m_mappingSource = 0;
        m_mappingSourceBone = -1;
        m_boneMapping.clear();
        return;
    }
    anim::Pose* pose = GetAnimationPose();
    const std::vector<anim::QsTransform>& locals = source->m_publishedLocals;
    if (pose == nullptr || locals.empty())
        return;
    std::vector<anim::QsTransform>& target = pose->AccessSyncedLocal();
    for (const SBonePair& pair : m_boneMapping)
        if (pair.source < locals.size() && pair.target < target.size())
            target[pair.target] = locals[pair.source];
}

// ---- Attachments and bones

uint32_t CEntitySkinnedMesh::GetBoneTransformNode(uint32_t bone)
{
    if (m_ragdoll == nullptr)
        return NO_NODE;
    CEntitySkinnedMesh* part = GetPartForBone(int32_t(bone));
    if (part == nullptr || !part->m_skeleton)
        return NO_NODE;
    std::vector<int32_t> animBones;
    m_ragdoll->GetAnimBonesOfRagdollBone(int32_t(bone), animBones);
    // A ragdoll bone with no animation bone borrows those of its parent, one level up and no
    // further. Of several the last is taken: 7, 8 and 9 give the node of bone 9.
    if (animBones.empty())
    {
        const int32_t parent = m_ragdoll->GetBoneParent(int32_t(bone));
        if (parent >= 0)
            m_ragdoll->GetAnimBonesOfRagdollBone(parent, animBones);
    }
    if (animBones.empty())
        return NO_NODE;
    return part->m_skeleton->UpdateAttachmentTransform(uint32_t(animBones.back()));
}

uint32_t CEntitySkinnedMesh::GetAttachmentNode(const String& attachment)
{
    return m_skeleton ? m_skeleton->GetAttachmentNode(attachment) : NO_NODE;
}

uint32_t CEntitySkinnedMesh::GetUpdatedAttachmentNode(const String& attachment)
{
    return GetAttachmentNode(attachment);
}

String CEntitySkinnedMesh::GetAttachmentName(int32_t index) const
{
    return m_skeleton && index >= 0 ? m_skeleton->GetAttachmentName(uint32_t(index)) : String();
}

// Reports where the attachment is, then detaches the owners of the nodes directly under it. True
// means the attachment was found and the mesh is in the world, even if nothing hung there; on
// false, position and rotation are left as they were.
bool CEntitySkinnedMesh::DetachAttachment(const String& name, Vec3& position, Quaternion& rotation)
{
    const uint32_t node = GetAttachmentNode(name);
    if (node == NO_NODE || !IsAttached())
        return false;
    CWorld& world = GetWorld();
    CTransformManager& transforms = world.GetTransformManager();
    transforms.GetWorldPositionRotation(node, position, rotation);
    for (uint32_t child = transforms.GetFirstChild(node); child != NO_NODE;)
    {
        // Read first: the owner's detach unlinks its node.
        const uint32_t next = transforms.GetNextSibling(child);
        if (CEntity* owner = transforms.GetOwner(child))
            owner->DetachFromWorld(world);
        child = next;
    }
    return true;
}

// ---- Agent and mass

void CEntitySkinnedMesh::SetAgent(int32_t agent)
{
    CEntityMesh::SetAgent(agent);
    // Contact reports are keyed by the owner's agent id: the subscribed
    // bodies of this part follow the change.
    const CRagdollInstance* part = Instance();
    CPhysicsContactListener* contacts = m_ragdoll != nullptr ? m_ragdoll->GetPhysics().GetContactListener() : nullptr;
    if (part != nullptr && part->GetKitRagdoll() != nullptr && contacts != nullptr)
        for (kit::RigidBody* body : part->GetKitRagdoll()->GetRigidBodies())
        {
            const CPhysicsEntityInfo* info = GetEntityInfo(body->GetUserData());
            if (info != nullptr && info->contactSubscription != nullptr)
                contacts->ChangeEntityId(*body, m_agentId, agent);
        }
    // Set only after the loop above, which needs the old id: going from 4 to 9, each subscribed
    // body is changed from 4 to 9.
    m_agentId = agent;
    if (m_skeleton)
        m_skeleton->SetOwnerAgentId(agent);
    for (SDisjoinedPart& part : m_parts)
        part.entity->SetAgent(agent);
}

namespace
{
// The first body of the part (the first of its own when merged).
const kit::RigidBody* FirstBody(const CRagdollInstance* part)
{
    if (part == nullptr || part->GetKitRagdoll() == nullptr)
        return nullptr;
    const std::vector<kit::RigidBody*>& bodies = part->GetKitRagdoll()->GetRigidBodies();
    // In a merged part the body list does not start with the part's own, so the index is that of
    // its first own bone; past the end the answer is null.
    const size_t first = size_t(part->FirstOwnBone());
    return first < bodies.size() ? bodies[first] : nullptr;
}
} // namespace

Vec3 CEntitySkinnedMesh::GetCenterOfMass()
{
    // Bodies are placed at their centres of mass.
    const kit::RigidBody* body = FirstBody(Instance());
    // Taken from the first body alone, not averaged over the part; without a body the entity's own
    // position stands in.
    return body != nullptr ? HkToVec3(body->GetPosition()) : GetWorldPosition();
}

Vec3 CEntitySkinnedMesh::GetLocalCenterOfMass() { return Vec3(0.0f, 0.0f, 0.0f); }

float CEntitySkinnedMesh::GetMass()
{
    CRagdollInstance* part = Instance();
    return part != nullptr ? part->GetMass() : 0.0f;
}

CRagdollInstance* CEntitySkinnedMesh::Instance() const
{
    return m_ragdoll != nullptr ? m_ragdoll->FindInstance(m_partIndex) : nullptr;
}
