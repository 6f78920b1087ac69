#pragma once
// CEntity: the base of every placed object of the world (cameras, meshes,
// lights, emitters, decals, mirrors ...). It carries what the world needs
// to register, tick, place and draw it: its id in the world's registry, its
// position in each of the world's ten lists, its transform node, its
// visibility-scene handle, its type flags, a flags word, its render layer
// and the id of the agent that owns it. Position and rotation live in the
// world's transform hierarchy; the entity keeps only its node index.
//
// Life: constructed (registered with the world, id given, no node, in no
// list) -> attached (AttachToWorld: node created, listed by its flags) ->
// detached (DetachFromWorld: children detached, node released) -> removed
// (CWorld::RemoveEntity: id 0, queued) -> deleted by the world at the end
// of the frame, or by the world's own destruction. Attach and detach may
// repeat while registered. An entity is never deleted directly while its
// world lives.
//
// Rules for kinds:
// - GetPreTickFlags, WantsPostPhysicsTick and GetPostTickFlags answer 0 or
//   false while the entity is not attached; after any change of their
//   answers a kind calls the matching CWorld list update (or, while the
//   world walks a list, CWorld::QueueListUpdate).
// - PreTickJob, PostTickJob, TransformPrepare and TransformTick run on job
//   threads concurrently for different entities and touch only the entity
//   itself (a PostTickJob may update its own pre-tick membership).
//
// Threads: created, attached, detached and removed on the main thread (or
// the loading thread while the main thread does no world work).

#include "core/AABB.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <cstddef>
#include <cstdint>

class CRenderList;
class IAnimatedSkeleton;
class CTransformManager;
class CWorld;
// Records of the renderer's draw preparation, defined by the renderer; the
// base operations never look into them.
struct SFrameRenderData;
struct SRenderItemRecord;
// A mesh's chunk record and its material for the drawn material set,
// defined by the resources.
struct SGeometryChunk;
struct SChunkMaterial;

enum EEntityTypeFlags : uint32_t
{
    TYPE_DUMMY = 0,
    TYPE_CAMERA = 1,
    TYPE_OCCLUDER = 2,
    TYPE_MESH = 4,
    TYPE_STATICMESH = 8,
    TYPE_SKINNEDMESH = 16,
    TYPE_PARTICLE_EMITTER = 32,
    TYPE_LIGHT = 64,
    TYPE_ANIMATIX = 128,
    TYPE_LIGHTNING = 256,
    TYPE_DECAL = 512,
    TYPE_FLARE = 1024,
    TYPE_CABLE = 2048,
    TYPE_RAIN_BOX = 4096,
    TYPE_FOG_VOLUME = 8192,
    TYPE_PROXY = 16384,
    TYPE_MIRROR = 32768,
    TYPE_ENVMAP = 65536,
};

// The world's ten entity lists, in the world's member order.
enum EWorldList : uint32_t
{
    WL_ATTACHED,        // every attached entity
    WL_RENDERABLES,     // attached entities whose IsRenderable answers true
    WL_PRE_TICK_LATE,   // pre-tick flag 4: main thread after the jobs
    WL_PRE_TICK_JOB,    // pre-tick flag 2: in the pre-tick jobs
    WL_PRE_TICK_MAIN,   // pre-tick flag 1: main thread before the jobs
    WL_POST_PHYSICS,    // WantsPostPhysicsTick
    WL_POST_TICK_LATE,  // post-tick flag 4
    WL_POST_TICK_JOB,   // post-tick flag 2
    WL_POST_TICK_MAIN,  // post-tick flag 1
    WL_RENDER_LAYER_2,  // attached with render layer 2: run while paused
    WL_COUNT
};

// The tick-flag bits of GetPreTickFlags and GetPostTickFlags.
enum ETickFlags : uint32_t
{
    TICK_MAIN = 1,
    TICK_JOB = 2,
    TICK_LATE = 4,
};

// What CWorld::QueueDelete takes: anything the world may delete at the end
// of the frame through its virtual destructor.
class IQueuedDelete
{
public:
    virtual ~IQueuedDelete() = default;
};

class CEntity : public IQueuedDelete
{
public:
    static constexpr uint32_t NO_NODE = 0xFFFFFFFFu;
    static constexpr uint32_t NO_SCENE_HANDLE = 0xFFFFFFFFu;
    // Bit of the flags word set and cleared by SetEnabled.
    static constexpr uint32_t FLAG_ENABLED = 4;

    // Registers the entity with world (CWorld::AddEntity gives the id): not
    // attached, in no list, no node, no scene handle, flags word and render
    // layer 0, agent id -1. The world must outlive the entity.
    CEntity(CWorld& world, uint32_t typeFlags);
    // Does nothing beyond freeing: the entity must be detached and removed
    // first, or be deleted by the world's destruction.
    ~CEntity() override;
    CEntity(const CEntity&) = delete;
    CEntity& operator=(const CEntity&) = delete;

    // Entities are allocated under the "entity" memory tag.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // A new plain entity (TYPE_DUMMY), not attached.
    static CEntity* NewDummy(CWorld& world);

    // ---- Virtual operations, in the order of the virtual table (the
    // destructor above is the first). Base behaviour in the comments.

    // -1.
    virtual uint32_t GetBoneTransformNode(uint32_t bone);
    // -1.
    virtual uint32_t GetAttachmentNode(const String& attachment);
    // -1; kinds bring the node's world transform up to date first.
    virtual uint32_t GetUpdatedAttachmentNode(const String& attachment);
    // Nothing.
    virtual void OnParentSet();
    // False (CEntityRenderable: true).
    virtual bool IsRenderable();
    // The node's world position and rotation. The position accessors need a
    // node: they must not be used on an entity that is not attached.
    virtual void GetWorldPositionRotation(Vec3& position, Quaternion& rotation);
    // Row 3 of the node's world matrix.
    virtual Vec3 GetWorldPosition();
    // The rotation of the node's normalised world basis.
    virtual Quaternion GetWorldOrientation();
    // Write the local pose and mark the node and its subtree dirty. World
    // values read before the next recomputation are the old ones.
    virtual void SetLocalTransform(const Vec3& position, const Quaternion& rotation);
    virtual void SetLocalPosition(const Vec3& position);
    virtual void SetLocalRotation(const Quaternion& rotation);
    // The node's local position and rotation.
    virtual void GetLocalTransform(Vec3& position, Quaternion& rotation);
    virtual Vec3 GetPosition();
    virtual Quaternion GetOrientation();
    // CWorld::AttachEntity (world must be the entity's own world).
    virtual void AttachToWorld(CWorld& world);
    // Detaches the owned children (each with its own DetachFromWorld),
    // unparents the node and calls CWorld::DetachEntity; nothing for an
    // entity without a node.
    virtual void DetachFromWorld(CWorld& world);
    // 0: in no pre-tick list.
    virtual uint32_t GetPreTickFlags();
    virtual void PreTick();
    virtual void PreTickJob();
    virtual void PreTickLate();
    // False; only the low byte counts.
    virtual bool WantsPostPhysicsTick();
    // True when the entity's active ragdoll penetrates the level's
    // geometry; false for every kind without one (skinned meshes answer).
    virtual bool IsRagdollPenetrating() { return false; }
    virtual void PostPhysicsTick();
    // 0: in no post-tick list.
    virtual uint32_t GetPostTickFlags();
    virtual void PostTick();
    virtual void PostTickJob();
    // Nothing; called on the active camera and mirror every frame.
    virtual void UpdateView();
    // Nothing; main thread, after the world transform changed.
    virtual void OnTransformChanged();
    // Nothing; job threads (position in the changed list, node).
    virtual void TransformPrepare(uint32_t changedPosition, uint32_t node);
    virtual void TransformTick(uint32_t changedPosition, uint32_t node);
    virtual void OnBecameVisible();
    virtual void OnRenderItemVisible(uint16_t item, uint16_t view, const AABB& bounds);
    virtual void SubmitRenderItem(uint16_t item, uint32_t passFlags, const AABB& bounds);
    virtual void AddRenderItem(SFrameRenderData& frame, uint16_t item, uint32_t passFlags, const AABB& bounds);
    // 0 records added. A caster of a light's shadow appends the records of
    // scene object `item` to the gather job's list for the cube faces in
    // faceBits (bit i face i; 0 for a spot shadow or no face) at fade, and
    // answers how many it appended. Gather jobs: reads the entity only.
    virtual uint32_t AddShadowRenderItem(CRenderList& list, uint16_t item, uint32_t faceBits, float fade);
    // 1.0.
    virtual float GetDistanceFade(const SRenderItemRecord* item, const AABB& bounds, uint32_t view);
    // 1.
    virtual uint32_t GetRenderItemCount();
    // 0.
    virtual uint16_t GetRenderItem(uint32_t index);
    // 0xFFFF.
    virtual uint16_t GetRenderItemSceneHandle(uint32_t index);
    // Null. A mesh answers the chunk record of render item `index` (its
    // local box) and the chunk's material in the drawn set (its passes).
    virtual const SGeometryChunk* GetRenderItemChunk(uint32_t index);
    virtual const SChunkMaterial* GetRenderItemMaterial(uint32_t index);
    // False.
    virtual bool CastsShadows(uint16_t sceneItem, CEntity*& entity, uint32_t& itemIndex);
    // Nothing; 0 or less takes the kind's default (the world passes -1).
    virtual void StartDissolving(float delay, float fadeTime);
    // The agent id field (scripts: SetSquirellId sets it).
    virtual int32_t GetAgent();
    virtual void SetAgent(int32_t agent);
    // The skeleton a skinned kind animates with; null (the base, and
    // kinds without one).
    virtual IAnimatedSkeleton* GetAnimatedSkeleton() { return nullptr; }
    virtual void SetVisible(bool visible);
    // GetWorldPosition.
    virtual Vec3 GetCenterOfMass();
    // (0, 0, 0).
    virtual Vec3 GetLocalCenterOfMass();
    // 0.
    virtual float GetMass();
    // GetCenterOfMass +- 0.5 on each axis.
    virtual AABB GetBoundingBox();
    // Nothing. The drawn kinds append the draw records of scene object
    // `item` (their sub-index) for the view flags (1 main view, 2 sun
    // shadow, 4 mirror) to a gather job's render list; the world box is the
    // scene's. Gather jobs, several entities at once: reads the entity only.
    virtual void AddToRenderList(CRenderList& list, uint16_t item, uint32_t flags, const AABB& bounds);

    // ---- Non-virtual operations

    // Parents the node to parent's node (null or an unattached parent: no
    // parent). An entity without a node prints the script call stack and
    // changes nothing; the answer says whether it was parented.
    bool SetParent(CEntity* parent);
    // Parents to the parent's named attachment and answers the entity's
    // node; an attachment the parent lacks parents to the parent itself and
    // answers -1. An entity without a node prints the call stack, -1.
    uint32_t SetParentAttachment(CEntity& parent, const String& attachment);
    // Parents to the parent's bone node and answers the entity's node; a
    // bone the parent lacks (or an entity without a node) changes nothing, -1.
    uint32_t SetParentAttachmentForBone(CEntity& parent, uint32_t bone);
    // The owner of the parent node; null without a parent or owner.
    CEntity* GetParentEntity() const;
    bool IsInPreTickList() const;
    // Game time and the frame's game delta; for an entity in the
    // render-layer-2 list, real time and the real delta (they run on while
    // the game is paused).
    float GetTime() const;
    float GetFrameTime() const;
    // Sets or clears FLAG_ENABLED; changes no list.
    void SetEnabled(bool enabled);

    // ---- Fields

    CWorld& GetWorld() const { return m_world; }
    // The id in the world's registry (0 once removed).
    uint32_t GetId() const { return m_id; }
    uint32_t GetTransformNode() const { return m_transformNode; }
    bool IsAttached() const { return m_listPositions[0] != -1; }
    // Position in one of the world's lists, -1 when absent (the renderables
    // position keeps its last value after a detach).
    int32_t GetListPosition(EWorldList list) const { return m_listPositions[kPositionSlot[list]]; }
    uint32_t GetTypeFlags() const { return m_typeFlags; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetRenderLayer() const { return m_renderLayer; }
    // Kinds call CWorld::UpdateVisibleList after a change.
    void SetRenderLayer(uint32_t layer) { m_renderLayer = layer; }
    uint32_t GetSceneHandle() const { return m_sceneHandle; }
    void SetSceneHandle(uint32_t handle) { m_sceneHandle = handle; }

protected:
    CTransformManager& Transforms() const;

private:
    friend class CWorld;

    // The entity's ten positions, in its own field order: attached,
    // renderables, pre-tick main, job, late, post-physics, post-tick late,
    // job, main, render layer 2. kPositionSlot maps the world's list order.
    static constexpr uint32_t kPositionSlot[] = {0, 1, 4, 3, 2, 5, 6, 7, 8, 9};
    static_assert(sizeof(kPositionSlot) / sizeof(kPositionSlot[0]) == WL_COUNT, "one slot per world list");

    int32_t& ListPosition(EWorldList list) { return m_listPositions[kPositionSlot[list]]; }

    CWorld& m_world;
    uint32_t m_id = 0;
    int32_t m_listPositions[WL_COUNT];
    uint32_t m_transformNode = NO_NODE;
    uint32_t m_sceneHandle = NO_SCENE_HANDLE;
    uint32_t m_typeFlags;
    uint32_t m_flags = 0;
    uint32_t m_renderLayer = 0;
    int32_t m_agent = -1;
};
