/*
 * Copies decals into the renderer's input structs and submits them to the frame's render list.
 * Both draw methods reject empty geometry, fill in the placement, let ReadState copy the looks,
 * call the renderer and then count. For a placed decal the environment is looked up here
 * beforehand; for a skinned one the renderer gets an adapter, CSkinnedMeshDecals, through which it
 * asks the mesh for position, fades and environment map.
 */
#include "program/DecalDrawing.h"

#include "entities/EntitySkinnedMesh.h"
#include "program/ProgramReport.h"
#include "render/RenderList.h"
#include "render/passes/DecalRenderer.h"
#include "resources/RenderingRes.h"
#include "resources/TextureRes.h"
#include "world/DecalManager.h"
#include "world/EntityDecal.h"
#include "world/FrameRenderData.h"
#include "world/SceneObjects.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <cstring>

namespace
{
// The state's looks, shared by placed and skinned decals.
template <class TInputs>
void ReadState(const SDecalState& state, TInputs& inputs)
{
    inputs.type = state.envSource;
    // Types outside 0 to 2 fall back to mode 0: 2 stays 2, while 3 and -1 both give 0. Without the
    // lower test the cast would turn -1 into 4294967295.
    inputs.mode = state.type >= 0 && state.type <= 2 ? uint32_t(state.type) : 0;
    inputs.displacement = state.displacement;
    inputs.textures[0] = RenderHandleOf(state.textures[DT_DIFFUSE]);
    inputs.textures[1] = RenderHandleOf(state.textures[DT_SPECULAR]);
    inputs.textures[2] = RenderHandleOf(state.textures[DT_EMISSIVE]);
    inputs.normalMap = RenderHandleOf(state.textures[DT_NORMAL]);
    inputs.environment = RenderHandleOf(state.textures[DT_ENVIRONMENT]);
    // The order of the four floats is what the shaders read, here and in parameters below. Each
    // memcpy copies 16 bytes, so the target fields must hold at least four floats.
    const float scroll[4] = {state.uvScale.x, state.uvScale.y, state.uvOffset.x, state.uvOffset.y};
    std::memcpy(inputs.scroll, scroll, sizeof(scroll));
    const float parameters[4] = {state.emissive, state.visibility, state.envMultiplier, state.alphaTestRef};
    std::memcpy(inputs.parameters, parameters, sizeof(parameters));
}

// The skinned mesh as the decal renderer asks it.
class CSkinnedMeshDecals : public ISkinnedDecalMesh
{
public:
    // Holds a reference to the mesh and is built on the stack for a single draw call, so the
    // renderer must not keep it after that call.
    CSkinnedMeshDecals(CEntitySkinnedMesh& mesh, uint32_t list) : m_mesh(mesh), m_list(list) {}
    Vec3 GetWorldPosition() override { return m_mesh.GetWorldPosition(); }
    uint32_t GetEntityId() override { return m_mesh.GetId(); }
    float GetPartValue(uint16_t part) override { return m_mesh.GetChunkDissolve(part); }
    float GetVisibility(const Vec3& boxMin, const Vec3& boxMax) override
    {
        return m_mesh.GetDistanceFade(nullptr, AABB(boxMin, boxMax), 0);
    }
    uint16_t GetEnvironmentMap(const Vec3& boxMin, const Vec3& boxMax) override
    {
        return RenderHandleOf(m_mesh.GetWorld().GetEnvMapForBounds(m_list, AABB(boxMin, boxMax), 0));
    }

private:
    CEntitySkinnedMesh& m_mesh;
    uint32_t m_list;
};
} // namespace

void CDecalDrawing::DrawStaticDecal(SFrameRenderData& frame, CEntityDecal& decal, float distanceFade)
{
    // The transform node is needed for the world matrix lookup below, so a decal without one is
    // skipped just like one without triangles.
    if (decal.GetTriangleCount() == 0 || decal.GetTransformNode() == CEntity::NO_NODE)
        return;
    SStaticDecal inputs;
    // Points into the decal's own vertex array; no copy is made here, so the array must stay
    // unchanged while the decal is being drawn.
    inputs.triangles = reinterpret_cast<const uint8_t*>(decal.GetVertices().Data());
    inputs.triangleCount = decal.GetTriangleCount();
    inputs.localMin = decal.GetLocalBounds().min;
    inputs.localMax = decal.GetLocalBounds().max;
    inputs.world = decal.GetWorld().GetTransformManager().GetWorldMatrix(decal.GetTransformNode());
    inputs.projection = decal.GetProjection();
    inputs.companion = decal.GetTangentFrame();
    inputs.entityId = decal.GetId();
    ReadState(decal.GetState(), inputs);

    CWorld& world = decal.GetWorld();
    SDecalEnvironment environment;
    const AABB box = decal.GetBoundingBox();
    if (world.IsMirrorActive())
        if (IWorldMirror* mirror = world.GetActiveMirror())
        {
            // The plane's w changes sign: (0, 1, 0, -2) gives the normal (0, 1, 0) and the
            // distance 2, the plane's offset along its normal when points on it satisfy n.p + w =
            // 0.
            const Vec4 plane = mirror->GetMirrorPlane();
            environment.mirror = true;
            environment.mirrorNormal = Vec3(plane.x, plane.y, plane.z);
            environment.mirrorDistance = -plane.w;
        }
    // Environment sources other than 1 and 3 skip the lookup and keep the struct's default.
    // inputs.type is set by ReadState, so this must come after that call.
    if (inputs.type == 1 || inputs.type == 3)
        environment.environmentMap = RenderHandleOf(world.GetEnvMapForBounds(frame.list.GetIndex(), box, 0));
    if (IWorldRenderer* scene = world.GetServices().sceneRenderer)
        environment.blackCube = RenderHandleOf(scene->GetDefaultEnvTexture());
    m_decals.DrawStaticDecal(frame.list, inputs, distanceFade, environment);
    m_static.fetch_add(1, std::memory_order_relaxed);
    if (inputs.textures[0] != 0)
        m_textured.fetch_add(1, std::memory_order_relaxed);
}

void CDecalDrawing::DrawSkinnedDecals(SFrameRenderData& frame, CEntity& mesh, const SDecal& decal,
                                      uint32_t passThrough)
{
    auto* skinned = dynamic_cast<CEntitySkinnedMesh*>(&mesh);
    if (skinned == nullptr || decal.vertices == nullptr || decal.vertexCount == 0)
        return;
    SSkinnedDecalMaterial material;
    material.vertices = decal.vertices;
    material.vertexCount = decal.vertexCount;
    material.partStarts = decal.chunkStarts.Data();
    material.partCount = decal.chunkStarts.Count();
    material.halfSize = decal.radius * 0.5f;
    // Keeps the low 16 bits of the id: 65537 gives 1, so decals whose ids lie 65536 apart share a
    // sort value.
    material.sortValue = decal.id & 0xFFFFu;
    ReadState(decal.state, material);
    const TDynArray<uint16_t>& parts = skinned->GetVisibleChunks();
    CSkinnedMeshDecals host(*skinned, frame.list.GetIndex());
    const uint32_t runs = m_decals.DrawSkinnedDecals(frame.list, host, parts.Data(), parts.Count(),
                                                     uint16_t(passThrough), material);
    // A call that gave no runs leaves the counts alone. One that gave three adds 1 to the skinned
    // decals and 3 to the runs.
    if (runs > 0)
    {
        m_skinned.fetch_add(1, std::memory_order_relaxed);
        m_skinnedRuns.fetch_add(runs, std::memory_order_relaxed);
        if (material.textures[0] != 0)
            m_textured.fetch_add(1, std::memory_order_relaxed);
    }
}

void CDecalDrawing::Report(CReportWriter& out) const
{
    out.Line("decals drawn: static %llu, skinned %llu in %llu runs; with a colour texture %llu",
             static_cast<unsigned long long>(m_static.load(std::memory_order_relaxed)),
             static_cast<unsigned long long>(m_skinned.load(std::memory_order_relaxed)),
             static_cast<unsigned long long>(m_skinnedRuns.load(std::memory_order_relaxed)),
             static_cast<unsigned long long>(m_textured.load(std::memory_order_relaxed)));
}
