#pragma once
// CSceneEntityKinds: the scene entities as the world, the physics and the
// resources see them. It makes the static meshes of areas, props and
// physics pieces, the skinned meshes and the proxies of physics-system
// controllers (and sends skinned meshes' bones again on demand), steps the
// world's outline set each tick (running or paused) and hands its group
// intensities to the frame, answers the decal and visibility questions
// about meshes, and lets the material-parameter updaters reach meshes by
// world index. It owns the entity context of its world (outline set,
// drawing queries).
//
// Threads: main thread (the loading thread while a level loads); the mesh
// queries of decals also from their post-tick jobs (read-only).

#include "entities/EntityContext.h"
#include "entities/EntityProxy.h"
#include "entities/Flamethrower.h"
#include "entities/ParticleEmitterEvents.h"
#include "resources/MaterialParamUpdater.h"
#include "world/WorldEntityKinds.h"

#include <functional>

class CEntityMesh;
class CEntitySkinnedMesh;

class CSceneEntityKinds : public IWorldEntityKinds, public IMaterialParamMeshes
{
public:
    // queries: the drawing queries, not owned (null: the world's, without
    // shader programs). The kinds must outlive the world they serve. Makes
    // p_debug_ragdoll enable skinned meshes' ragdolls as the scripts'
    // EnableRagdoll does.
    explicit CSceneEntityKinds(IEntityDrawQueries* queries = nullptr);
    // Where the updaters' ids are looked up (answering null while there is
    // no world).
    void SetWorldSource(std::function<CWorld*()> world) { m_world = std::move(world); }

    CEntityContext& GetContext() { return m_context; }
    // How the proxies made from now on make their voice players (empty:
    // proxies have none).
    void SetVoicePlayerFactory(TVoicePlayerFactory voices) { m_voices = std::move(voices); }
    // The particle emitters' death queue and finished list of the world.
    CParticleEmitterEvents& GetEmitterEvents() { return m_emitterEvents; }
    // The mesh behind an entity; null for any other kind.
    static CEntityMesh* AsMesh(CEntity* entity);
    // The program's one flamethrower (the script class's methods act on
    // it; the world tick updates it).
    CFlamethrower& GetFlamethrowers() { return m_flamethrower; }
    // The skinned mesh behind an entity; null for any other kind.
    static CEntitySkinnedMesh* AsSkinnedMesh(CEntity* entity);

    // ---- IWorldEntityKinds
    IWorldStaticMesh* NewStaticMesh(CWorld& world) override;
    IWorldSkinnedMesh* NewSkinnedMesh(CWorld& world) override;
    // The skinned mesh's matrices again (the renderer recreated its device).
    void ResendBones(CEntity& skinnedMesh) override;
    void UpdateFlamethrowers() override { m_flamethrower.Update(); }
    // The emitters' deaths (event 21) and their finished list (event 20).
    void DeliverEmitterEvents() override { m_emitterEvents.ProcessParticleEvents(); }
    void ClearEmitterAgentHits() override { m_emitterEvents.ClearFinished(); }
    void GetEmitterAgentHits(TDynArray<uint32_t>& agentIds) override { m_emitterEvents.GetFinished(agentIds); }
    void StepStaticMeshDissolve(float delta) override;
    void GetDissolveMaxima(float maxima[3]) override;
    // A static mesh's body triangles under a decal's box (QueryDecalGeometry).
    bool CollectDecalTriangles(CEntity& entity, int32_t chunk, const Vec3& centre, const Vec3 axes[3],
                               const Vec3& sizes, TDynArray<Vec3>& positions) override;
    int32_t FindMeshByName(CEntity& entity, const String& name) override;
    bool IsMeshIndexVisible(CEntity& entity, int32_t mesh) override;
    bool IsShown(CEntity& entity) override;
    IWorldStaticMesh* AsStaticMesh(CEntity& entity) override;
    // The body name of a static mesh's physics object when that is a part
    // of a physics system.
    String GetDynamicBodyName(CEntity& entity) override;
    // A skinned mesh's attachments (CEntitySkinnedMesh::GetAttachmentName,
    // DetachAttachment); nothing for any other entity.
    String GetAttachmentName(CEntity& skinnedMesh, int32_t index) override;
    bool DetachAttachment(CEntity& skinnedMesh, const String& name, Vec3& position, Quaternion& rotation) override;
    CEntity* NewProxy(CWorld& world, IPhysicsSystemController* controller) override;
    IPhysicsSystemController* GetProxyController(CEntity& proxy) override;
    IAgentVoicePlayer* GetProxyVoicePlayer(CEntity& entity) override;
    // A static mesh's chunk material in its current set; decals may lie on
    // it unless its geometry was loaded "(nodecals)".
    bool GetChunkMaterial(CEntity& entity, int32_t chunk, String& material, String& diffuse,
                          bool& allowsDecals) override;

    // ---- IMaterialParamMeshes (false for an id without a mesh)
    bool MeshExists(uint32_t entityId) override;
    bool SetMaterialParamAll(uint32_t entityId, uint8_t paramIndex, const Vec4& value, bool scaleByMaterial) override;
    bool SetMaterialParamChunk(uint32_t entityId, uint8_t paramIndex, const Vec4& value, int32_t chunk,
                               bool scaleByMaterial) override;

private:
    CEntityMesh* FindMesh(uint32_t entityId);

    std::function<CWorld*()> m_world;
    CEntityContext m_context;
    CParticleEmitterEvents m_emitterEvents;
    CFlamethrower m_flamethrower{m_context};
    TVoicePlayerFactory m_voices;
};
