#pragma once
// CEntitySkinnedMesh: a placed skeletally animated mesh (a character, a
// creature, a piece cut off a dead body). It owns an animated skeleton made
// through the world's animation part, shares a skinned mesh resource and
// may own one part (instance) of a ragdoll shared with the entities split
// off it. Each frame it steps the skeleton (late pre-tick), exchanges the
// pose with its ragdoll part (transform-preparation jobs), turns the pose
// into one 3 x 4 skinning matrix per bone and sends them in one constant
// buffer (transform jobs), and draws its visible chunks, merging chunks
// whose index ranges follow each other into one draw record.
//
// A new mesh (or split part) shows no chunk until ShowAllChunks or
// SetChunkVisible*; chunks dissolve one by one or together
// (EntitySkinnedMesh_chunks.cpp). Ragdoll drive modes, splits, parts and
// the ragdoll state table are in EntitySkinnedMesh_ragdoll.cpp; skinned
// decals (the world's decal manager) in EntitySkinnedMesh_decals.cpp.
//
// Ownership: created through CreateMesh, owned by the world like every
// entity. The ragdoll is shared by the entity and its parts; the last one
// destroyed destroys it. Parts are entities of their own, removed from the
// world with their owner.
//
// Bad input: chunk indices at or past the chunk count, bones outside the
// ragdoll and calls that need a ragdoll on a mesh without one change
// nothing and answer the none values (script-facing calls print the call
// stack); a damaged ragdoll state table is refused whole.
//
// Threads: main thread, except TransformPrepare and TransformTick (their
// transform jobs: each touches only this entity's skeleton pose, ragdoll
// part, matrix buffer and bounds, plus the renderer's command stream under
// its lock) and AddToRenderList/AddShadowRenderItem (gather jobs, reading).

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "entities/EntityMesh.h"
#include "platform/anim/QsTransform.h"
#include "world/WorldSkinnedMesh.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnimSkinnedMeshRes;
struct CDecalInfo;
struct CForceInfo;
class CRagdoll;
class CRagdollInstance;
class CRenderList;
class CScriptObject;
class IAnimatedSkeleton;
namespace kit
{
class RigidBody;
}

class CEntitySkinnedMesh : public CEntityMesh, public IWorldSkinnedMesh
{
public:
    // The bone limit of the skinning constant buffer.
    static constexpr uint32_t MAX_BONES = 114;
    // The entity flag that marks a whole skinned mesh (cleared on split
    // parts and their owner).
    static constexpr uint32_t FLAG_SKINNED = 8;
    static constexpr uint8_t NO_PART = 255;

    // A part split off this entity.
    struct SDisjoinedPart
    {
        CEntitySkinnedMesh* entity = nullptr;
        uint32_t bone = 0;
        // Split at the middle: the second bone; at a bone: the reattach
        // flag (low byte).
        uint32_t second = 0;
        // 1 split at the middle, 0 at a bone.
        uint8_t type = 0;
        // 1 while the part belongs in the world with its owner.
        uint8_t attached = 1;
    };

    // Fields at their initial values; the entity flag FLAG_SKINNED set.
    // context: not owned, must outlive the mesh.
    CEntitySkinnedMesh(CWorld& world, CEntityContext& context);
    // Releases the matrix buffer and constant buffer, the skeleton, this
    // part of the ragdoll (the ragdoll itself with its last part), every
    // disjoined part (removed from the world) and the mesh resource. The
    // entity must be detached first.
    ~CEntitySkinnedMesh() override;

    // Makes, initialises and attaches a mesh; null when Init fails, the
    // entity then removed from the world again.
    static CEntitySkinnedMesh* CreateMesh(CWorld& world, CEntityContext& context, const String& skeleton,
                                          const String& mesh, const String& ragdoll, const String& materialSet);
    // The skeleton from its resource path (its reference pose sampled), at
    // most MAX_BONES bones; the buffers; the mesh (empty name: none, view
    // distance -2) with its material set and shader variant 0; the ragdoll
    // (empty name or an asset that does not load: none). False for too many
    // bones or a ragdoll built without an instance.
    bool Init(const String& skeleton, const String& mesh, const String& ragdoll, const String& materialSet);
    // Frees the buffers and allocates max(64 x bones, 192) bytes and a
    // constant buffer of that size; initial: that many bytes to copy, or
    // null.
    void AllocateSkinningBuffers(const uint8_t* initial);
    // Render command 17 with the first max(48 x bones, 192) bytes; nothing
    // without a constant buffer.
    void UploadSkinningMatrices();
    // The bone matrices into the buffer as 3 x 4 skinning matrices, and the
    // bounds (what the transform update does; tests and benchmarks call it).
    void UpdateSkinning(const Matrix44& world);

    // ---- Fields

    IAnimatedSkeleton* GetSkeleton() const { return m_skeleton.get(); }
    IAnimatedSkeleton* GetAnimatedSkeleton() override { return m_skeleton.get(); }
    CAnimSkinnedMeshRes* GetMesh() const { return m_mesh; }
    CRagdoll* GetRagdoll() const { return m_ragdoll; }
    uint8_t GetPartIndex() const { return m_partIndex; }
    uint32_t GetBoneCount() const { return m_boneCount; }
    uint32_t GetSkinningBufferSize() const { return m_matrixBytes; }
    const float* GetSkinningMatrices() const { return m_matrices.get(); }
    uint16_t GetConstantBuffer() const { return m_constantBuffer; }
    const TDynArray<uint16_t>& GetVisibleChunks() const { return m_visibleChunks; }
    const std::vector<SDisjoinedPart>& GetDisjoinedParts() const { return m_parts; }
    bool IsRagdollEnabled() const { return m_ragdollEnabled; }
    bool IsRagdollPinned() const { return m_ragdollPinned; }
    bool IsRagdollMotorOn() const { return m_ragdollMotor; }
    // The scripts' mark that every chunk of the mesh is drawn in its
    // outline (kept for the outline's drawing; nothing else reads it).
    void SetOutlineAllChunksRendered(bool on) { m_outlineAllChunksRendered = on; }
    bool IsOutlineAllChunksRendered() const { return m_outlineAllChunksRendered; }
    float GetRagdollBlendWeight() const { return m_blendWeight; }
    bool IsDissolveStarted() const { return m_dissolveStarted; }
    bool AreChunksDissolving() const { return m_chunksDissolving; }
    bool IsAnimPaused() const { return m_animPaused; }
    uint32_t GetMappingSource() const { return m_mappingSource; }
    int32_t GetMappingSourceBone() const { return m_mappingSourceBone; }
    uint32_t GetMappingPairCount() const { return uint32_t(m_boneMapping.size()); }
    // The mesh resource's path as text; "" without a mesh.
    String GetResourceName() const;

    // ---- Animation (script methods)

    void PauseAnim(bool paused);
    void SetSkeletonUpdateForced(bool forced);
    // Copies the source's local bone transforms for the bones both
    // skeletons name ("Root" and "Trajectory" aside) every transform update.
    void CreateSkeletonMapping(CEntitySkinnedMesh& source);
    // Places the node without teleporting the ragdoll part.
    void SetLocalTransformNoRagdoll(const Vec3& position, const Quaternion& rotation);

    // ---- Chunks and dissolve (EntitySkinnedMesh_chunks.cpp)

    // Out-of-range chunks change nothing and print the call stack.
    void SetChunkVisibleByIndex(bool visible, int32_t chunk);
    void SetChunkVisible(bool visible, const String& name);
    void ShowAllChunks();
    void HideAllChunks(bool includeParts);
    void SetAutoDelete(float delay);
    void StartDissolvingChunkByIndex(int32_t chunk, float time);
    void ManualDissolve(float amount);
    void ManualDissolveChunk(int32_t chunk, float amount);
    // The chunk's remaining opacity; 1 while no dissolve touched it.
    float GetChunkDissolve(uint32_t chunk) const;

    // ---- Drawing (EntitySkinnedMesh_render.cpp)

    // Draw records of every visible chunk for pass p; the count added.
    uint32_t SubmitChunks(CRenderList& list, uint32_t pass, const AABB& box, float fade, uint32_t value);

    // ---- Skinned decals (EntitySkinnedMesh_decals.cpp)

    // Queues the build of a decal cut from the visible chunks around the
    // ragdoll bone (its animation bones and its neighbours') at the hit and
    // answers its id (0 .. 65535); -1, nothing changed, without a decal
    // manager or mesh, for a mesh that takes no decals, with no visible
    // chunk, when the manager is full of decals still being built, or for a
    // bone that maps to no animation bone (or no ragdoll: the call stack is
    // printed).
    int32_t SpawnDecal(const CDecalInfo& info, const Vec3& position, const Vec3& direction, int32_t bone);
    // The mesh's built decals into the frame's list (main view, when
    // r_draw_decals_skinned is on), handed with the mesh's bones (its
    // constant buffer) as their pass-through value.
    void AddRenderItem(SFrameRenderData& frame, uint16_t item, uint32_t passFlags, const AABB& bounds) override;

    // ---- Ragdoll (EntitySkinnedMesh_ragdoll.cpp). Calls that need a
    // ragdoll do nothing (and answer the none value) without one.

    void EnableRagdoll();
    void DisableRagdoll();
    void EnableRagdollMotor();
    void DisableRagdollMotor();
    void PinRagdoll(bool pinned);
    void PinRagdollBone(int32_t bone);
    // The new part's index; NO_PART when nothing was split.
    uint8_t SplitRagdollAtBone(int32_t bone, bool reattach);
    uint8_t SplitRagdollAtMiddle(int32_t firstBone, int32_t secondBone);
    // This entity or one of its parts (depth first) by world index; null.
    CEntitySkinnedMesh* GetPart(uint32_t worldIndex);
    // The owner entity of the part that owns the bone; null.
    CEntitySkinnedMesh* GetPartForBone(int32_t bone);
    // Takes a part (searched depth first) out of the world, after agent
    // event 30 to the agents hung on its attachment nodes; false when no
    // part has that index.
    bool DetachDisjoinedPart(uint32_t worldIndex);
    // The union of the world boxes of the bodies of the bone's part; the
    // inverted empty box without ragdoll or owning part.
    AABB GetRagdollBoneBounds(int32_t bone) const;
    bool HasPenetrationControl() const;
    // Impulses on this part's bodies (a bone without a body in the part:
    // nothing).
    void RagdollImpulse(const Vec3& impulse);
    void RagdollImpulseToBone(int32_t bone, const Vec3& impulse, float spread);
    // The force's hit bone, when it has a dynamic body in this part, gets
    // force x (its mass x 0.3333) at the hit position.
    void ApplyImpulseToRagdollBone(const CForceInfo& force);
    // Removes the joint of the bone's body to its parent in this part
    // (queued with the physics world); nothing when there is none.
    void DisableJointForBone(int32_t bone);
    // Rolling contact reports (agent event 25) for the bone's body in this
    // part: axis by its first letter ('x' 1, 'y' 2, 'z' 3, else 0). False
    // without a body or when the contact listener refuses.
    bool EnableRollEvents(int32_t bone, float minDistance, float secondThreshold, int32_t minAngularSpeed,
                          const String& axis);
    void DisableRollEvents(int32_t bone);
    // Collision layers of this part and, recursively (unless withParts is
    // false), of its parts, for a drive mode (0 to 2), each part's current
    // mode (CURRENT_MODE) or every mode (ALL_MODES); bone -1: every bone.
    static constexpr int32_t CURRENT_MODE = -1;
    static constexpr int32_t ALL_MODES = -2;
    void OverrideRagdollCollisionGroup(uint32_t layerMask, int32_t mode, int32_t bone = -1, bool withParts = true);
    // Hangs the other mesh's ragdoll on this one's bone of that name; false
    // without ragdolls on both or when the merge is refused.
    bool MergeRagdolls(CEntitySkinnedMesh& other, const String& boneName, int32_t type);
    void CreateRagdollChain(const String& startBone, const String& endBone);
    // Penetration control of this part (the pre-tick lists follow).
    void EnableRagdollPenetrationControl();
    void DisableRagdollPenetrationControl();
    bool IsRagdollPenetrating() override;
    void SetSlowMotion(float intensity, float weight);
    // This part's bodies and, through them, the ragdolls merged onto it.
    void SetRagdollMassMultiplier(float multiplier);
    // Queries (0, "", 255 or false without ragdoll).
    uint32_t GetNumBones() const;
    String GetRagdollResourceName() const;
    String GetBoneNameById(int32_t bone) const;
    uint8_t GetRagdollIdByBoneId(int32_t bone) const;
    // This part's bones with bodies, without its reattached bones; its
    // phantom bones; its reattached bones.
    uint32_t GetRagdollBonesMask() const;
    uint32_t GetPhantomBonesMask() const;
    uint32_t GetAttachmentBonesMask() const;
    // The speed of the first body of part 0.
    float GetRootBoneVelocity() const;
    // The root bone of the part that owns the bone; -1 for none.
    int32_t GetRootBone(int32_t bone) const;
    // The ragdoll bone an animation bone follows (0 past the root); -1
    // without ragdoll.
    int32_t GetRagdollBoneForAnimBone(int32_t animBone) const;
    // Whether the ragdoll was cut at the bone (its bit, index modulo 32, in
    // the ragdoll's split-bones mask).
    bool IsBoneDisabled(int32_t bone) const;
    // Destroys the ragdoll now, with every part's instance (detached meshes
    // only): a level going away gives its kit assets back at once, not at
    // the frame's end. The meshes stay, without ragdoll.
    void DropRagdoll();
    // Save data: the part, its transform, its bones, its parts, its flags.
    // Unserialize refuses (false, nothing changed) a part id outside 0 ..
    // 254 and arrays of other sizes than it reads.
    bool SerializeRagdollState(CScriptObject& table);
    bool UnserializeRagdollState(const CScriptObject& table);

    // ---- Attachments as physics system controllers take them over

    // The name of the skeleton's attachment at index; empty out of range or
    // without a skeleton.
    String GetAttachmentName(int32_t index) const;
    // The named attachment's world position and rotation (its node brought
    // up to date), then every entity hung on its node leaves the world: a
    // physics piece takes the attachment's place. False, outputs untouched,
    // when there is no such attachment or it has no node (the mesh is not
    // in a world).
    bool DetachAttachment(const String& name, Vec3& position, Quaternion& rotation);

    // ---- CEntity
    uint32_t GetBoneTransformNode(uint32_t bone) override;
    uint32_t GetAttachmentNode(const String& attachment) override;
    uint32_t GetUpdatedAttachmentNode(const String& attachment) override;
    void OnParentSet() override;
    void SetLocalTransform(const Vec3& position, const Quaternion& rotation) override;
    void SetLocalPosition(const Vec3& position) override;
    void SetLocalRotation(const Quaternion& rotation) override;
    void AttachToWorld(CWorld& world) override;
    void DetachFromWorld(CWorld& world) override;
    uint32_t GetPreTickFlags() override;
    void PreTickLate() override;
    bool WantsPostPhysicsTick() override;
    void PostPhysicsTick() override;
    uint32_t GetPostTickFlags() override;
    void PostTickJob() override;
    void OnTransformChanged() override;
    void TransformPrepare(uint32_t changedPosition, uint32_t node) override;
    void TransformTick(uint32_t changedPosition, uint32_t node) override;
    void AddToRenderList(CRenderList& list, uint16_t item, uint32_t flags, const AABB& bounds) override;
    uint32_t AddShadowRenderItem(CRenderList& list, uint16_t item, uint32_t faceBits, float fade) override;
    uint32_t GetRenderItemCount() override;
    void StartDissolving(float delay, float fadeTime) override;
    int32_t GetAgent() override { return m_agentId; }
    void SetAgent(int32_t agent) override;
    Vec3 GetCenterOfMass() override;
    Vec3 GetLocalCenterOfMass() override;
    float GetMass() override;
    AABB GetBoundingBox() override;

    // ---- CEntityMesh
    CGeometryBaseRes* GetGeometry() override;

    // ---- IWorldSkinnedMesh (the ragdoll's view)
    CEntity& GetEntity() override { return *this; }
    anim::Pose* GetAnimationPose() override;
    Matrix44 GetWorldMatrix() override;
    float GetClockDelta() override { return GetFrameTime(); }

private:
    struct SChunkDissolve
    {
        float rate = 0.0f;
        float remaining = 1.0f;
    };
    struct SBonePair
    {
        uint16_t target;
        uint16_t source;
    };

    // The dissolve list sized to the chunk parameter blocks, new entries
    // {0, 1}, when it is empty.
    void PrepareDissolveList();
    void SetChunkDissolveParam(uint32_t chunk);
    void SetVariantUnlessAlready(uint8_t variant);
    bool IsChunkInRange(int32_t chunk) const;
    // The node's world matrix; without a parent its translation is the
    // local position (current before the hierarchy's next update).
    Matrix44 CurrentWorldMatrix();
    void TeleportRagdollPart();
    void UpdateTickLists();
    // The mapping copy of the transform update (see CreateSkeletonMapping).
    void CopyMappedPose();
    // The local bone transforms the mapping targets read, published at the
    // end of TransformPrepare.
    void PublishMappedPose();
    CEntitySkinnedMesh* CloneForPart(uint8_t part);
    // Agent event 30 to the agents of the entities hung directly on this
    // mesh's attachment nodes.
    void SendDetachEvents();
    // The split's new part entity made, recorded, attached with this one
    // and given the attachment children of its bones.
    void AdoptPart(uint8_t index, uint32_t bone, uint32_t second, uint8_t type);
    void ReparentAttachmentChildren(CEntitySkinnedMesh& part);
    void SetEnabledMergedRagdolls(bool enabled);
    void ForgetRagdoll();
    CRagdollInstance* Instance() const;
    // The bone's body in this part; null (after printing the call stack
    // when there is no ragdoll) for none.
    kit::RigidBody* PartBody(int32_t bone) const;
    void SetDriveModeFromFlags();
    bool ReadRagdollState(const CScriptObject& table, bool apply);

    CAnimSkinnedMeshRes* m_mesh = nullptr;
    uint32_t m_boneCount = 0;
    std::unique_ptr<float[]> m_matrices;
    uint32_t m_matrixBytes = 0;
    uint16_t m_constantBuffer = 0;
    TDynArray<uint16_t> m_visibleChunks;
    TDynArray<SChunkDissolve> m_dissolve;
    bool m_chunksDissolving = false;
    CRagdoll* m_ragdoll = nullptr;
    float m_blendWeight = 0.0f;
    float m_blendOutTime = 0.0f;
    uint8_t m_partIndex = 0;
    bool m_ragdollEnabled = false;
    bool m_ragdollPinned = false;
    bool m_ragdollMotor = false;
    bool m_outlineAllChunksRendered = false;
    bool m_parentChanged = false;
    std::vector<SDisjoinedPart> m_parts;
    std::unique_ptr<IAnimatedSkeleton> m_skeleton;
    String m_skeletonPath;
    uint32_t m_mappingSource = 0;
    int32_t m_mappingSourceBone = -1;
    std::vector<SBonePair> m_boneMapping;
    // What this entity publishes for the mappings that read it (written in
    // its TransformPrepare, read in the targets' TransformTick).
    std::vector<anim::QsTransform> m_publishedLocals;
    int32_t m_agentId = -1;
    AABB m_bounds = AABB::Empty();
    bool m_dissolveStarted = false;
    bool m_animPaused = false;
    bool m_updateForced = false;
};
