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
// A tree whose play asks for the post-process (and is near enough) is drawn
// into the Animatix target (sort group 47) and laid over the scene by a
// composite per layer: two triangles over the layer, or the parts of each
// enabled chunk of the mesh it is drawn onto. Each post-processed layer has
// an SAnimatixPostProcess, mirrored one to one by the frame's panel record
// the render side reads (same index).
//
// Threads: one tree at a time (the draw-item buffer is the renderer's), on
// the thread that records the frame.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "animatix/AnimatixGather.h"
#include "animatix/AnimatixShaderKeys.h"
#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/String.h"

class CBitSet;
class CGeometryRes;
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

// The post-process record of one layer of one tree.
struct SAnimatixPostProcess
{
    enum EFlag : uint32_t
    {
        MARGIN,
        POST_PROCESS,
        DISTORTION,
        CHROMATIC_ABERRATION,
        DESATURATION,
        FLAG_COUNT
    };
    // The frame's post-processed records before the layer's, and the
    // layer's own (triangles, or batches from an atlas).
    uint32_t firstRecord = 0;
    uint32_t recordCount = 0;
    // Pixels of the image the layer is drawn into.
    float targetWidth = 0.0f;
    float targetHeight = 0.0f;
    // box is a mesh chunk's box.
    bool chunkBox = false;
    // {min x, y, z, max x, y, z}: the chunk's box, else the caller's
    // rectangle, else (2D trees) the layer's screen bounds.
    float box[6] = {};
    // The caller's rectangle; zero for 2D trees.
    float rect[6] = {};
    bool texelAtlas = false;
    bool flags[FLAG_COUNT] = {};
    float chromatic[2] = {};
    // Amplitude, frequency, phase, position, height.
    float distortion[5] = {};
    float desaturationColor[3] = {};
    float desaturation = 0.0f;
};

// The frame's active camera as the renderer needs it.
struct SAnimatixViewCamera
{
    Vec3 position;
    // World to clip; the alternative set serves sort groups 30 and 31.
    Matrix44 viewProjection = Matrix44::Identity();
    Matrix44 alternativeViewProjection = Matrix44::Identity();
    // The view's x, y and z axes in world space.
    Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    // The near plane's distance.
    float nearLimit = 0.0f;
    // Stereo 3D drawing is on for the camera, converging at that distance
    // (the crosshair's depth starts there).
    bool stereo = false;
    float stereoConvergence = 0.0f;
};

// What the renderer reads of the world: the camera and the game clock.
class IAnimatixView
{
public:
    virtual ~IAnimatixView() = default;
    // False without an active camera.
    virtual bool GetCamera(SAnimatixViewCamera& camera) = 0;
    // The horizontal stereo offset at that depth; 0 with stereo off.
    virtual float GetStereoShift(float depth) = 0;
    // Seconds of game time.
    virtual float GetGameTime() = 0;
};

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
    // Drawn onto a mesh: each chunk (mesh group) whose bit is set in
    // chunks, over chunkBoxes[chunk] when chunk < chunkBoxCount.
    const CGeometryRes* mesh = nullptr;
    const CBitSet* chunks = nullptr;
    const AABB* chunkBoxes = nullptr;
    uint32_t chunkBoxCount = 0;
};

// The 3 x 4 rows that take a sprite's tangent space to world space: the
// view's axes (x negated) turned about the view direction by rotation.
void GetAnimatixTangentToWorld(const Vec3 viewAxes[3], float rotation, float rows[12]);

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
    // The camera and clock; null: no camera, game time 0.
    void SetView(IAnimatixView* view) { m_view = view; }
    // Draws a drawn mesh chunk's box under the transform while
    // r_show_box_animatix_chunks is on; unset: nothing.
    void SetChunkBoxDrawer(std::function<void(const AABB& box, const Matrix44& transform)> drawer)
    {
        m_chunkBoxDrawer = std::move(drawer);
    }
    // "#rtAnimatixTarget", read by the composite, and "animatix_lightcube"
    // of specular sprites (either may be null: slot left empty).
    void SetTextures(CTextureRes* target, CTextureRes* lightCube)
    {
        m_targetTexture = target;
        m_lightCube = lightCube;
    }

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
    // The frame's post-process records; index i goes with the frame's panel
    // i + 1.
    uint32_t GetPostProcessCount() const { return uint32_t(m_postProcess.size()); }
    const SAnimatixPostProcess& GetPostProcess(uint32_t index) const { return m_postProcess[index]; }
    // The largest post-process target of the frame so far.
    float GetLargestTargetWidth() const { return m_largestTarget[0]; }
    float GetLargestTargetHeight() const { return m_largestTarget[1]; }
    CAnimatixDrawItems& GetItems() { return m_items; }

private:
    struct STreeDraw;
    void BeginTree(const SAnimatixDrawTree& call, STreeDraw& tree);
    void DecidePostProcess(STreeDraw& tree);
    void DrawChunks(STreeDraw& tree, const SAnimatixTriangle* const* layers, const uint32_t* counts,
                    uint32_t layerCount);
    // Each layer, then the window the tree hosts after it (if any).
    void DrawLayers(STreeDraw& tree, const SAnimatixTriangle* const* layers, const uint32_t* counts,
                    uint32_t layerCount);
    void DrawLayer(STreeDraw& tree, const SAnimatixTriangle* items, uint32_t count);
    // The record of a post-processed layer, with its panel.
    SAnimatixPostProcess& BeginPostProcess(STreeDraw& tree, const SAnimatixTriangle* items, uint32_t count,
                                           uint32_t& index);
    void DrawAnimatixPostProcess(STreeDraw& tree, SAnimatixPostProcess& record, uint32_t index);
    void ComputeTargetSize(const STreeDraw& tree, SAnimatixPostProcess& record) const;
    void AddCompositeRecord(STreeDraw& tree, uint32_t index, uint32_t firstVertex, uint32_t firstIndex,
                            uint32_t count, uint16_t geometry, uint16_t shader, const AABB* bounds);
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
    IAnimatixView* m_view = nullptr;
    CTextureRes* m_targetTexture = nullptr;
    CTextureRes* m_lightCube = nullptr;
    std::function<void(const AABB& box, const Matrix44& transform)> m_chunkBoxDrawer;
    std::vector<SAnimatixPostProcess> m_postProcess;
    float m_largestTarget[2] = {};
    // The frame's running count of post-processed draw records.
    uint32_t m_ppRecords = 0;
    CAnimatixDrawItems m_items;
    CAnimatixDrawItems::WindowList m_windows;
    uint32_t m_recordsAdded = 0;
    uint32_t m_layersCut = 0;
};
