#pragma once

// CParticleRenderer: turns the live particles of one emitter into one draw
// record of a render list each time the emitter is drawn into a view. It
// owns what all emitters share: one dynamic vertex pool of camera-facing
// sprites, trails and ribbons over a static index buffer of quad-chain
// patterns (so a draw picks a pattern by its start index and no index is
// written per frame), the mesh-particle instance pool, and the 512
// permutation keys of the "particle_sprites" shader.
//
// Index buffer: sixteen patterns of 1024 chains of 1 .. 16 quads (a chain of
// j quads uses 2j + 2 vertices; quad at vertex c: (c, c+1, c+3), (c, c+3,
// c+2); the next quad starts at c + 2), then one ribbon strip of 1024 quads.
// An emitter draws at most the 1024 chains of its pattern (1025 ribbon
// particles) and trails of at most 16 segments; the rest is not drawn.
//
// Threads: main thread only. Objects are independent (tests make several).

#include "core/Matrix44.h"
#include "core/String.h"
#include "core/Vec4.h"
#include "render/draw/ParticleData.h"

#include <cstdint>
#include <type_traits>
#include <vector>

class CRenderer;
class CRenderList;
class CShaderRes;
class CShaderResManager;

namespace particle_renderer
{
constexpr uint32_t kSpriteVertexCapacity = 98304;
constexpr uint32_t kMeshInstanceCapacity = 1024;
constexpr uint32_t kChainsPerPattern = 1024;
constexpr uint32_t kPatternCount = 16;
constexpr uint32_t kIndexCount = 0xCD800;
constexpr uint32_t kShaderKeyCount = 512;
constexpr uint8_t kVertexFormat = 7;
constexpr uint8_t kMeshVertexFormat = 8;
// Key bits.
constexpr uint32_t kKeySoft = 1;
constexpr uint32_t kKeyLighting = 2;
constexpr uint32_t kKeyRefraction = 4;
constexpr uint32_t kKeySpecular = 8;
constexpr uint32_t kKeyBlendAdd = 16;
constexpr uint32_t kKeyOffscreen = 32;
constexpr uint32_t kKeyFog = 64;
constexpr uint32_t kKeyFogVolume = 128;
constexpr uint32_t kKeyDiffuse = 256;
// Constant ids of the draw (the object parameter table's particle rows).
constexpr uint8_t kConstantNormal = 77;
constexpr uint8_t kConstantSoftRefraction = 78;
constexpr uint8_t kConstantSpecular = 79;
constexpr uint8_t kConstantLightingColour = 80;
constexpr uint8_t kConstantDiffuseLightCube = 81;
constexpr uint8_t kConstantFogVolume = 82;
constexpr uint32_t kListTranslucent = 29;
constexpr uint32_t kListWeapon = 31;
// Sprites whose faded alpha falls below this are not drawn.
constexpr uint32_t kDropAlpha = 7;
} // namespace particle_renderer

// The "Particle" vertex (renderer vertex format 7), 32 bytes.
struct SParticleVertex
{
    float x, y, z;
    uint32_t colour;   // ARGB
    float u, v;
    float intensity;
    uint8_t binormal[4];   // (c + 1) x 127 per component, rounded; fourth 0
};
static_assert(sizeof(SParticleVertex) == 32 && std::is_trivially_copyable_v<SParticleVertex>);

// What a draw reads besides the emitter: console variables and scene
// values, the camera and the entity hooks.
struct SParticleDrawContext
{
    const SDrawCamera* camera = nullptr;   // null: nothing is drawn
    IDrawEntityHooks* hooks = nullptr;     // null: no fog volumes, no world lighting
    bool offscreenEnable = true;
    bool offscreenForceOn = false;
    float offscreenMinDistance = 30.0f;
    bool drawFogVolumes = false;
    int32_t showParticles = 0;
    bool drawMeshParticles = true;   // off: emitters with a geometry draw nothing
    float windAngle = 0.0f;   // radians
    Vec3 particleAmbient{0.0f, 0.0f, 0.0f};
    uint32_t backBufferWidth = 1280;
    uint32_t backBufferHeight = 720;
};

// What one DrawEmitter decided, for callers and tests: whether a record
// was added, its permutation key, the triangles and dropped sprites, and
// the constants written (bit id - 77 of the mask, values by the same index).
struct SParticleDrawResult
{
    bool added = false;
    uint32_t key = 0;
    uint32_t triangles = 0;
    uint32_t dropped = 0;
    uint32_t constantMask = 0;
    float constants[6][24] = {};
    // Mesh particles: instanced records added and instances written.
    uint32_t meshRecords = 0;
    uint32_t meshInstances = 0;
};

// One mesh instance (renderer vertex format 8, stream 1), laid out as every
// instanced mesh shader reads it: rows 0-2 are the rows of the
// object-to-world transform, (X.r, Y.r, Z.r, T.r) for world coordinate r,
// with X, Y and Z the world images of the mesh's scaled local axes and T its
// position, so that a mesh point p lands at X p.x + Y p.y + Z p.z + T; row 3
// is the particle's colour (r, g, b, a), its bytes / 255 x its intensity.
struct SMeshParticleInstance
{
    float rows[4][4];
};
static_assert(sizeof(SMeshParticleInstance) == 64 && std::is_trivially_copyable_v<SMeshParticleInstance>);

// One entry of a mesh-particle depth list: a particle index (-1: culled) and
// its depth along the camera's back axis (negative in front).
struct SMeshParticleDepth
{
    int32_t index;
    float depth;
};

// The frame grid of an emitter's texture: sets, columns and rows (values
// below 1 are 1; 9 frames means 16 columns of 1 row) and the frame size.
struct SParticleFrameGrid
{
    uint32_t sets, columns, rows;
    float du, dv;
    SParticleFrameGrid(uint32_t animationSets, uint32_t animationFrames);
    // Top-left texture coordinate of a frame.
    void Origin(uint32_t frame, float& fu, float& fv) const;
};

class CParticleRenderer
{
public:
    // renderer, shaders: not owned, outlive this object (shaders may be null:
    // no shaders, every handle 0).
    CParticleRenderer(CRenderer& renderer, CShaderResManager* shaders);
    ~CParticleRenderer();
    CParticleRenderer(const CParticleRenderer&) = delete;
    CParticleRenderer& operator=(const CParticleRenderer&) = delete;

    // The shader key of a permutation ("particle_sprites//..."); every key
    // the renderer asks for (the shader cache tool's list, duplicates once).
    static String GetShaderKey(uint32_t key);
    static void ListShaderNames(TDynArray<String>& names);
    // The static index buffer's contents and each pattern's first index
    // (16 patterns, then the ribbon).
    static void BuildIndices(std::vector<uint16_t>& indices, uint32_t patternStarts[17]);

    // The shaders, the index buffer and both pools. A second Init keeps
    // the first.
    void Init(uint32_t spriteVertices, uint32_t meshInstances, uint32_t chainsPerPattern);
    // Every shader reference and both buffers given back; safe twice.
    void Release();
    bool IsInitialised() const { return m_spriteBuffer != 0; }
    uint16_t GetSpriteBuffer() const { return m_spriteBuffer; }
    uint16_t GetMeshInstanceBuffer() const { return m_meshBuffer; }
    uint32_t GetPatternStart(uint32_t pattern) const { return m_patternStarts[pattern]; }
    uint32_t GetShaderReferences() const;
    const Matrix44& GetPlane(uint32_t i) const { return m_planes[i]; }

    // Adds the emitter's draw record to list (at most one for sprites,
    // trails and ribbons; up to three instanced records for an emitter with
    // a geometry, see DrawMeshParticles).
    SParticleDrawResult DrawEmitter(CRenderList& list, const IParticleEmitterData& emitter,
                                    const SParticleDrawContext& context);

    // The mesh-particle branch of DrawEmitter: one instance per particle not
    // behind the camera by more than the mesh radius x its size (in depth
    // order when pass 0 draws in the translucent list), then one instanced
    // record for each of the chunk's first three passes that has a list and
    // an instanced shader, with the lights of the instance bounds for lit
    // passes. Fills the result's mesh counts.
    void DrawMeshParticles(CRenderList& list, const IParticleEmitterData& emitter,
                           const SParticleDrawContext& context, SParticleDrawResult& result);
    // Heap sort by ascending depth (farthest in front first); equal depths
    // in no particular order.
    static void SortByDepth(SMeshParticleDepth* entries, uint32_t count);
    // The instance of one particle (align mode 1 follows the velocity; other
    // modes turn by the particle's Euler angles, X first).
    static void MakeMeshInstance(const IParticleEmitterData& emitter, const SParticle& particle,
                                 SMeshParticleInstance& out);
    // The depth list of a render-list index (eight, reused and grown only).
    const std::vector<SMeshParticleDepth>& GetSortBuffer(uint32_t listIndex) const
    {
        return m_sortBuffers[listIndex % kSortBufferCount];
    }

    // The three vertex builders (public for tests). Each writes the counts
    // its draw reserved: 4 per sprite not dropped, 2 (T + 1) per trail, 2
    // per ribbon particle, for the first count particles.
    uint32_t FillSprites(const IParticleEmitterData& emitter, uint32_t count, SParticleVertex* out,
                         const SDrawCamera& camera, float windAngle, float boxDistance, bool binormals, float fade,
                         Vec4& normal) const;
    void FillTrails(const IParticleEmitterData& emitter, uint32_t count, uint32_t segments, SParticleVertex* out,
                    const SDrawCamera& camera) const;
    void FillRibbon(const IParticleEmitterData& emitter, uint32_t count, SParticleVertex* out,
                    const SDrawCamera& camera) const;

    // The plane basis (rows B0, B1, B2) of an align mode; modes above 9 are
    // mode 0.
    void PlaneBasis(uint32_t alignMode, const Matrix44& emitterWorld, const SDrawCamera& camera, float windAngle,
                    Vec3 basis[3]) const;

private:
    static constexpr uint32_t kPatternCountPlusRibbon = particle_renderer::kPatternCount + 1;
    static constexpr uint32_t kSortBufferCount = 8;

    CRenderer& m_renderer;
    CShaderResManager* m_shaders;
    Matrix44 m_planes[3];
    uint32_t m_patternStarts[kPatternCountPlusRibbon] = {};
    uint32_t m_chainsPerPattern = 0;
    uint32_t m_spriteVertices = 0;
    uint32_t m_meshInstances = 0;
    uint16_t m_spriteBuffer = 0;
    uint16_t m_meshBuffer = 0;
    CShaderRes* m_shaderRefs[particle_renderer::kShaderKeyCount] = {};
    std::vector<SMeshParticleDepth> m_sortBuffers[kSortBufferCount];
};

// clamp((c + 1) x 127, 0, 255) rounded to nearest, per component.
void PackParticleBinormal(const Vec3& direction, uint8_t out[4]);
