#pragma once
// What the scene entities share beyond their world: the outline set of the
// world's meshes and the drawing queries (shader programs by handle, the
// lights and the environment map of a box). One context serves one world;
// the kinds' services (CSceneEntityKinds) own it in the program, tests make
// their own. Meshes keep a reference: the context must outlive them.
//
// Threads: the queries from the gather jobs (concurrent readers); the
// outline set from the main thread.

#include "core/AABB.h"
#include "entities/AnimatixManager.h"
#include "entities/LightFrame.h"
#include "entities/OutlineSet.h"
#include "entities/SkinnedMeshServices.h"

#include <atomic>
#include <cstdint>

class CLineRender;
class CWorld;
struct SShaderProgram;

class IEntityDrawQueries
{
public:
    virtual ~IEntityDrawQueries() = default;
    // The program of a shader handle (its constant table); null when the
    // handle is unknown: no per-object constants are written then.
    virtual const SShaderProgram* FindShader(uint16_t handle) = 0;
    // Light mode 0 to 3 of a box for query list `list`; bit 1 (the value 2)
    // says the block (240 bytes) holds lights.
    virtual uint32_t GetLightMode(CWorld& world, uint32_t list, uint8_t block[240], const AABB& box,
                                  int32_t renderLayer) = 0;
    // The texture handle of the environment map that contains the box (the
    // renderer's default cube without one); 0 without a renderer.
    virtual uint16_t GetEnvMapTexture(CWorld& world, uint32_t list, const AABB& box, int32_t renderLayer) = 0;
    // The default environment cube's texture handle; 0 without a renderer.
    virtual uint16_t GetDefaultEnvTexture(CWorld& world) = 0;
};

// The queries answered by the world (CWorld::GetLightsForBounds and
// GetEnvMapForBounds, IWorldRenderer::GetDefaultEnvTexture) and a shader
// lookup the owner gives (null: none).
class CWorldDrawQueries : public IEntityDrawQueries
{
public:
    using FindShaderFn = const SShaderProgram* (*)(void* owner, uint16_t handle);
    CWorldDrawQueries() = default;
    CWorldDrawQueries(FindShaderFn find, void* owner) : m_find(find), m_owner(owner) {}

    const SShaderProgram* FindShader(uint16_t handle) override
    {
        return m_find != nullptr ? m_find(m_owner, handle) : nullptr;
    }
    uint32_t GetLightMode(CWorld& world, uint32_t list, uint8_t block[240], const AABB& box,
                          int32_t renderLayer) override;
    uint16_t GetEnvMapTexture(CWorld& world, uint32_t list, const AABB& box, int32_t renderLayer) override;
    uint16_t GetDefaultEnvTexture(CWorld& world) override;
    // Light-mode answers whose block held lights (any thread).
    uint64_t GetLitBlockCount() const { return m_litBlocks.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_litBlocks{0};
    FindShaderFn m_find = nullptr;
    void* m_owner = nullptr;
};

class CEntityContext
{
public:
    // queries: not owned, must outlive the context; null: the world's
    // queries without shader programs.
    explicit CEntityContext(IEntityDrawQueries* queries = nullptr)
        : m_queries(queries != nullptr ? queries : &m_worldQueries)
    {
    }
    CEntityContext(const CEntityContext&) = delete;
    CEntityContext& operator=(const CEntityContext&) = delete;

    COutlineSet& GetOutlines() { return m_outlines; }
    IEntityDrawQueries& GetQueries() { return *m_queries; }
    // Draw records the meshes appended (any thread).
    void CountDraw() { m_draws.fetch_add(1, std::memory_order_relaxed); }
    uint64_t GetDrawCount() const { return m_draws.load(std::memory_order_relaxed); }

    // The frame side of the lights and probes and their textures; not
    // owned, must outlive the context; null (the default): lights add no
    // records and probes and projectors have no textures.
    void SetLightFrame(IEntityLightFrame* frame) { m_lightFrame = frame; }
    IEntityLightFrame* GetLightFrame() const { return m_lightFrame; }
    void SetTextures(IEntityTextures* textures) { m_textures = textures; }
    IEntityTextures* GetTextures() const { return m_textures; }
    // What the skinned meshes are made from; not owned, must outlive the
    // context; null (the default): services that answer none.
    void SetSkinnedMeshServices(ISkinnedMeshServices* services)
    {
        m_skinned = services != nullptr ? services : &m_noSkinned;
    }
    ISkinnedMeshServices& GetSkinnedMeshServices() const { return *m_skinned; }
    SSkinnedMeshCounters& GetSkinnedCounters() { return m_skinnedCounters; }
    // The 2D animation manager the Animatix panels play through; not owned,
    // must outlive the context; null (the default): the manager's neutral
    // answers (no panel object is ever made).
    void SetAnimatixManager(IAnimatixManager* manager)
    {
        m_animatix = manager != nullptr ? manager : &m_noAnimatix;
    }
    IAnimatixManager& GetAnimatixManager() const { return *m_animatix; }
    // The debug views' line drawer (the panels' boxes); null: none. Main
    // thread.
    void SetLineDrawer(CLineRender* drawer) { m_lineDrawer = drawer; }
    CLineRender* GetLineDrawer() const { return m_lineDrawer; }

private:
    std::atomic<uint64_t> m_draws{0};
    COutlineSet m_outlines;
    CWorldDrawQueries m_worldQueries;
    IEntityDrawQueries* m_queries;
    IEntityLightFrame* m_lightFrame = nullptr;
    IEntityTextures* m_textures = nullptr;
    ISkinnedMeshServices m_noSkinned;
    ISkinnedMeshServices* m_skinned = &m_noSkinned;
    SSkinnedMeshCounters m_skinnedCounters;
    IAnimatixManager m_noAnimatix;
    IAnimatixManager* m_animatix = &m_noAnimatix;
    CLineRender* m_lineDrawer = nullptr;
};
