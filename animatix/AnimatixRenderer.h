#pragma once

// CAnimatixRenderer: turns an updated, gathered tree into draw records of
// the frame's render list. Its dynamic vertex pool (vertex format 4,
// SAnimatixVertex) takes every triangle; the sprite shader "animatix" comes
// in 512 variants and the composite shader "ppAnimatix" in 64 (their keys:
// AnimatixShaderKeys.h); Init requests
// all 576 so drawing never loads a shader. Trees drawn from an atlas are
// batched: consecutive triangles sharing mask, text batch and alpha-test
// reference become one record; other trees cost one record per triangle.
//
// Not built yet: the post-process route (trees drawn into the Animatix
// target and composited) and drawing onto meshes; every tree is drawn
// directly.
//
// Threads: one tree at a time (the draw-item buffer is the renderer's), on
// the thread that records the frame.

#include <array>
#include <cstdint>

#include "animatix/AnimatixGather.h"
#include "animatix/AnimatixShaderKeys.h"
#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/String.h"

class CRenderer;
class CShaderRes;
class CShaderResManager;
class CTextureRes;
struct SDrawRecord;
class CRenderList;

// The 48-byte vertex of vertex format 4.
struct SAnimatixVertex
{
    float x, y, z, w;
    float r, g, b, a;
    float u, v;
    float maskU, maskV;
};
static_assert(sizeof(SAnimatixVertex) == 48);

// One tree's drawing: DrawAnimatix's arguments.
struct SAnimatixDrawTree
{
    CAnimatixObject* tree = nullptr;
    uint32_t sortGroup = 41;
    bool hud = false;
    Matrix44 transform = Matrix44::Identity();
    float alpha = 1.0f;
    // The canvas rectangle {min x, y, z, max x, y, z}; none when null.
    const float* canvasRect = nullptr;
    // World bounds; none when null.
    const AABB* bounds = nullptr;
    bool cullTest = false;
};

class CAnimatixRenderer
{
public:
    static constexpr uint32_t kDefaultVertexCapacity = 32768;

    CAnimatixRenderer(CRenderer& renderer, CShaderResManager* shaders);
    ~CAnimatixRenderer();
    CAnimatixRenderer(const CAnimatixRenderer&) = delete;
    CAnimatixRenderer& operator=(const CAnimatixRenderer&) = delete;

    // Creates the vertex pool and requests every variant.
    void Init(uint32_t vertexCapacity);
    // Lets every variant go and the pool.
    void Shutdown();

    // Draws the updated tree (its draw items gathered here). Nothing with
    // r_draw_animatix 0.
    void DrawAnimatix(const SAnimatixDrawTree& draw);
    // The same for triangles gathered already: layerCount layers, counts[i]
    // triangles at layers[i].
    void DrawGathered(const SAnimatixDrawTree& draw, const SAnimatixTriangle* const* layers, const uint32_t* counts,
                      uint32_t layerCount);
    // The overlay of the 2D pass: sort group 41, identity, the alpha.
    void DrawOverlay(CAnimatixObject& tree, float alpha);

    // The screen rectangle {min x, y, z, max x, y, z} of a layer's
    // triangles: floor(min - 0.5) and floor(max + 0.5), clamped to the
    // viewport; z spans at least 0.
    static void GetLayerScreenBounds(const SAnimatixTriangle* items, uint32_t count, float width, float height,
                                     float box[6]);

    uint16_t GetVertexPool() const { return m_vertexPool; }
    const CShaderRes* GetShader(uint32_t index) const { return m_shaders[index]; }
    const CShaderRes* GetPPShader(uint32_t index) const { return m_ppShaders[index]; }
    uint32_t GetRequestedShaderCount() const;
    // Records added since the start, and layers cut short by a pool that
    // would not lock.
    uint32_t GetRecordsAdded() const { return m_recordsAdded; }
    uint32_t GetLayersCut() const { return m_layersCut; }
    CAnimatixDrawItems& GetItems() { return m_items; }

private:
    struct STreeDraw;
    void BeginTree(const SAnimatixDrawTree& call, STreeDraw& tree) const;
    // windows: the UI windows the tree hosts, the one of layer i at i (null:
    // none); each draws itself after its layer, also a layer without
    // triangles.
    void DrawLayers(STreeDraw& tree, const SAnimatixTriangle* const* layers, const uint32_t* counts,
                    uint32_t layerCount, const CAnimatixDrawItems::WindowList* windows = nullptr);
    // Locks count vertices; null when the pool refuses (the layer stops).
    SAnimatixVertex* Lock(uint32_t count, uint32_t& first);
    void Unlock(uint32_t unused);
    void WriteTriangle(const SAnimatixTriangle& item, float alpha, float stereo, const Vec2& uvScale,
                       SAnimatixVertex* out) const;
    bool DrawBatches(STreeDraw& tree, const SAnimatixTriangle* items, uint32_t count);
    uint32_t ItemBits(const STreeDraw& tree, const SAnimatixTriangle& item, bool batch) const;
    bool IsNoColour(const CTextureRes* texture) const;
    bool DrawSingles(STreeDraw& tree, const SAnimatixTriangle* items, uint32_t count);
    void AddRecord(STreeDraw& tree, const SAnimatixTriangle& first, uint32_t firstVertex, uint32_t vertexCount,
                   float sortDepth, bool batch);

    CRenderer& m_renderer;
    CShaderResManager* m_shaderManager;
    uint32_t m_vertexCapacity = 0;
    uint16_t m_vertexPool = 0;
    std::array<CShaderRes*, kAnimatixShaderCount> m_shaders{};
    std::array<CShaderRes*, kPPAnimatixShaderCount> m_ppShaders{};
    CAnimatixDrawItems m_items;
    CAnimatixDrawItems::WindowList m_windows;
    uint32_t m_recordsAdded = 0;
    uint32_t m_layersCut = 0;
};
