#pragma once
// CEntityStaticMesh: a placed mesh without skin. Every area of a level is
// one (its geometry is the area's mesh), and so are props, physics debris
// and its pieces, blockers and foliage templates. It binds a geometry and
// registers one visibility-scene object per drawn chunk (a part), so each
// chunk is culled and drawn on its own; the geometry's named meshes
// (ranges of chunks) are shown and hidden one by one. It may own a physics
// body, kept in step with its transform node both ways, and may delete
// itself automatically: after a delay it dissolves over a fade time and is
// then handed back to the physics-system controller of its agent id.
//
// Life: created detached, optionally loaded (geometry bound, parts listed,
// nothing registered), attached (parts registered while shown). Area
// geometry alternates between loaded and unloaded while attached.
//
// Threads: the thread that owns the world (main, or the loading thread);
// TransformTick on the transform jobs; AddToRenderList in the gather jobs
// (reads only).

#include "core/BitSet.h"
#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "entities/EntityMesh.h"
#include "resources/GeometryRes.h"
#include "world/WorldEntityKinds.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGeometryRes;
class CRenderList;
class IPhysicsBody;
class IPhysicsSystemController;
struct SChunkDrawRecord;

class CEntityStaticMesh : public CEntityMesh, public IWorldStaticMesh
{
public:
    // A chunk registered for drawing and its scene handle (0xFFFF none).
    struct StaticMeshPart
    {
        uint16_t chunk;
        uint16_t handle;
    };
    struct StaticAttachment
    {
        String name;
        uint32_t node = NO_NODE;
        Vec3 position;
        Quaternion rotation;
    };

    // Dissolve flags.
    static constexpr uint8_t DISSOLVING = 1;
    static constexpr uint8_t AUTO_DELETING = 2;

    CEntityStaticMesh(CWorld& world, CEntityContext& context);
    // Deletes the body (out of its physics world first) and releases the
    // geometry.
    ~CEntityStaticMesh() override;

    // ---- Loading

    // Stores path and material set; load now binds the geometry at once
    // (false, nothing kept, when it does not load), otherwise it is bound
    // later by LoadDeferredMesh. Sets the loaded flag to load now.
    bool LoadStaticMesh(const String& path, const String& visibleMesh, const String& materialSet, bool loadNow);
    // Binds a loaded geometry (one reference, taken over from the caller);
    // shows the meshes named visibleMesh ("*": all). False for null.
    bool BindGeometry(CGeometryRes* geometry, const String& visibleMesh);
    // Binds the stored path with "*" when not loaded; answers false.
    bool LoadDeferredMesh();
    // Registers every part while shown (view distance as stored).
    void RegisterParts();
    // Removes every part's scene object while shown.
    void UnregisterParts();
    // Releases the geometry, the parts and the blocks (unregister first);
    // false when nothing was loaded.
    bool UnloadStaticMesh();

    // ---- Parts and meshes

    // Appends the chunk (registered when attached and loaded) and fills its
    // block; a chunk that is a part already is skipped.
    void AddPart(uint32_t chunk);
    // Removes every part of the chunk (and its scene object).
    void RemovePart(uint32_t chunk);
    uint32_t GetPartTotal() const { return uint32_t(m_parts.size()); }
    const StaticMeshPart& GetPart(uint32_t i) const { return m_parts[i]; }
    // Every geometry mesh of that name ("*": all) shown or hidden.
    void SetMeshVisibleByName(bool show, const String& name);
    bool IsMeshNameVisible(const String& name);
    int32_t FindMeshIndex(const String& name);
    bool IsMeshIndexVisible(int32_t index);

    // ---- Scale, bounds, attachments

    void SetScale(const Vec3& scale);
    const Vec3& GetScale() const { return m_scale; }
    // The node's world matrix, its first three rows scaled when the scale
    // is not 1.
    Matrix44 GetScaledWorldMatrix();
    // The local box of a chunk under the scaled world matrix.
    AABB GetChunkWorldBox(uint32_t chunk);
    // The union of the local boxes of every mesh; +-0.1 without any.
    AABB GetLocalMeshBounds();
    // Replaces the attachment list from a table of { Position, Orientation }
    // by name (nothing for an empty or invalid table).
    void ReadStaticAttachments(const CScriptObject& table);
    void CreateAttachmentNodes();
    void ReleaseAttachmentNodes();
    uint32_t GetStaticAttachmentCount() const { return uint32_t(m_attachments.size()); }
    // "Material" and "Diffuse" of the chunk's material record (empty when
    // absent); false without geometry or chunk.
    bool GetChunkSurfaceNames(uint32_t chunk, String& material, String& diffuse);

    // ---- Drawing

    // Records of pass p of chunk c under M with fade f; false when the
    // chunk is not drawn in that pass.
    bool SubmitChunk(CRenderList& list, uint32_t pass, uint32_t chunk, const Matrix44& world, const AABB& box,
                     float fade, uint32_t viewMask);
    // Instances [first, first + count) of the instance buffer; the
    // variant falls back to 2 when the chunk lacks it; no fade, no
    // ObjectToWorld (the instances carry their transforms).
    bool SubmitInstancedChunk(CRenderList& list, uint32_t pass, uint32_t firstInstance, uint32_t instanceCount,
                              uint16_t instanceBuffer, uint32_t chunk, uint8_t variant, const AABB& box);
    // Shadow mode 2: true; mode 0: as the geometry says; otherwise false.
    bool CastsShadowsByMode();
    bool WasVisible();

    // ---- Physics and automatic deletion

    // Takes ownership of the body (null: none); the mesh then has no
    // pre-tick work.
    bool SetPhysicsBody(IPhysicsBody* body);
    IPhysicsBody* GetBody() const { return m_body.get(); }
    // A linear impulse at a world point on the body; nothing without one.
    void ApplyImpulse(const Vec3& impulse, const Vec3& point);
    // The decal system's triangles: the body's triangles of geometry chunk
    // `chunk` under the box centred on `centre` (world space) with the unit
    // axes and full sizes given, appended to out in the mesh's frame, three
    // per triangle. False without a body.
    bool QueryDecalGeometry(int32_t chunk, const Vec3& centre, const Vec3 axes[3], const Vec3& sizes,
                            TDynArray<Vec3>& out) const;
    void DissolveOn();
    void DissolveOff();
    uint8_t GetDissolveFlags() const { return m_dissolveFlags; }
    float GetRemainingTime() const { return m_remainingTime; }
    float GetFadeTime() const { return m_fadeTime; }

    // ---- CEntity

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
    void OnTransformChanged() override;
    void TransformTick(uint32_t changedPosition, uint32_t node) override;
    void AddToRenderList(CRenderList& list, uint16_t item, uint32_t flags, const AABB& bounds) override;
    // Chunk `item` drawn into the local-light shadow pass under the scaled
    // world matrix, its view mask the light's face bits: 1 record, or 0
    // when the chunk has no such pass (or no record).
    uint32_t AddShadowRenderItem(CRenderList& list, uint16_t item, uint32_t faceBits, float fade) override;
    // CastsShadowsByMode for every chunk; the owner is the mesh itself.
    bool CastsShadows(uint16_t sceneItem, CEntity*& entity, uint32_t& itemIndex) override;
    // The geometry's chunk record and the chunk's material in the mesh's
    // material set; null without geometry or out of range.
    const SGeometryChunk* GetRenderItemChunk(uint32_t chunk) override;
    const SChunkMaterial* GetRenderItemMaterial(uint32_t chunk) override;
    uint32_t GetRenderItemCount() override { return IsShown() ? uint32_t(m_parts.size()) : 0; }
    uint16_t GetRenderItem(uint32_t index) override { return m_parts[index].chunk; }
    uint16_t GetRenderItemSceneHandle(uint32_t index) override { return m_parts[index].handle; }
    void StartDissolving(float delay, float fadeTime) override;
    int32_t GetAgent() override { return m_agentCopy; }
    void SetAgent(int32_t agent) override;
    void SetVisible(bool visible) override;
    // The body's centre of mass (in the world; in the mesh's frame);
    // without a body the position, zero.
    Vec3 GetCenterOfMass() override;
    Vec3 GetLocalCenterOfMass() override;
    float GetMass() override;
    AABB GetBoundingBox() override;

    // ---- CEntityMesh

    CGeometryRes* GetGeometry() override { return m_geometry; }
    void SetMaterialParamAll(uint8_t param, const Vec4& value, bool multiply) override;
    bool SerializeParams(CScriptObject& table) override;
    bool DeserializeParams(const CScriptObject& table) override;

    // ---- IWorldStaticMesh (the world's and the physics controllers' face)

    CEntity& GetEntity() override { return *this; }
    bool LoadMesh(const String& path, const String& materialSet, const String& subMesh, bool active) override;
    bool LoadNow() override;
    void UnloadMesh() override;
    void AddToScene() override { RegisterParts(); }
    void RemoveFromScene() override { UnregisterParts(); }
    void SetPhysicsObject(IPhysicsBody* body) override { SetPhysicsBody(body); }
    IPhysicsBody* GetPhysicsObject() override { return m_body.get(); }
    void SetMeshVisible(bool visible, const String& name) override;
    bool IsMeshVisible(const String& name) override { return IsMeshNameVisible(name); }
    void ScheduleAutoDelete(bool now) override;
    float GetAutoDeleteCountdown() override { return m_remainingTime; }
    void ManualDissolve(float amount) override;
    // The surface velocity the material of the first drawn part gives, in
    // the current material set (zero without parts or material).
    Vec3 GetMaterialSurfaceVelocity() override;
    void SetMapObject(CEntityMapObject* object) override { m_mapObject = object; }
    CEntityMapObject* GetMapObject() override { return m_mapObject; }

private:
    struct SChunkDraw
    {
        int32_t technique = 0;
        uint8_t variant = 0;
        const Matrix44* world = nullptr;
        float dissolve = 0.0f;
        uint32_t viewMask = 1;
        uint32_t firstInstance = 0;
        uint32_t instanceCount = 0;
        uint16_t instanceBuffer = 0;
    };
    const SChunkDrawRecord* FindDrawRecord(uint32_t chunk, uint32_t pass);
    void DrawChunk(CRenderList& list, uint32_t pass, uint32_t chunk, const SChunkDrawRecord& source, const AABB& box,
                   const SChunkDraw& draw);
    bool IsLoaded() const { return (GetFlags() & FLAG_ENABLED) != 0; }
    uint16_t RegisterPart(uint32_t chunk, bool effective);
    void RemovePartObject(StaticMeshPart& part);
    float GetChunkViewDistance(uint32_t chunk) const { return -1.0f; }
    // Body sync after a local change (what: 1 position, 2 rotation, 3 both).
    void SyncBody(uint32_t what);
    void ChildrenFollow(uint32_t node, uint32_t what);
    void BodyTakesNode(IPhysicsBody& body, uint32_t node, uint32_t what);
    // The controller of the mesh's agent id (physics-system controllers
    // give their meshes their own id); null for none.
    IPhysicsSystemController* BodyController() const;
    // The body moves on its own: not pinned, or no animation of its
    // controller's skeleton keeps it so. m_body must be set.
    bool IsBodyFree() const;
    void SetDissolveAmount(float t);
    void Countdown();
    bool FadeHasBegun() const;

    std::vector<StaticMeshPart> m_parts;
    CGeometryRes* m_geometry = nullptr;
    std::unique_ptr<IPhysicsBody> m_body;
    bool m_bodyInWorld = false;
    bool m_wantsLateSync = false;
    String m_meshPath;
    String m_materialSetName;
    int32_t m_agentCopy = -1;
    CBitSet m_meshVisibility;
    Vec3 m_scale{1.0f, 1.0f, 1.0f};
    float m_remainingTime = -1.0f;
    float m_fadeTime = 0.0f;
    uint8_t m_dissolveFlags = 0;
    std::vector<StaticAttachment> m_attachments;
    CEntityMapObject* m_mapObject = nullptr;
};
