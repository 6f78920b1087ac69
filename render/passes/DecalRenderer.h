#pragma once

// CDecalRenderer: turns placed decals and the decals cut from skinned
// meshes into draw records of the opaque passes: with a normal map, one in
// bucket 15 (G-buffer pass, normals), and always one in bucket 22 (compose
// pass, colour). It owns the static decals' vertex pool (vertex format 3, 24
// bytes a vertex, three a triangle), the skinned decals' pool (format 2, 32
// bytes a vertex, 500000 vertices) and the two sets of twelve "decal"
// permutations (resources/PassShaderKeys.h).
//
// Made at start-up after the particle renderer (Init) and released at
// shutdown (Release), on the main thread; DrawStaticDecal and
// DrawSkinnedDecals on the thread that writes the given render list (the
// pools take their own lock). A failed pool lock drops the decal (or the
// rest of a mesh's decal) for the frame, silently.

#include "core/Matrix44.h"
#include "core/Vec3.h"

#include <cstdint>

class CRenderList;
class CRenderer;
class CShaderRes;

// What a placed decal gives the renderer.
struct SStaticDecal
{
    const uint8_t* triangles = nullptr;   // 72 bytes a triangle
    uint32_t triangleCount = 0;
    Vec3 localMin, localMax;
    Matrix44 world;                       // the decal node's world transform
    Matrix44 projection;
    Matrix44 companion;                   // its third row is the decal's normal
    int32_t type = 0;                     // 0..3
    uint16_t textures[3] = {};
    uint16_t normalMap = 0;               // 0 none
    uint16_t environment = 0;             // its own environment texture
    uint32_t mode = 0;                    // 0 plain, 1 alpha-tested, 2 UV-scrolled
    uint8_t displacement = 0;
    float scroll[4] = {};
    float parameters[4] = {};
    uint32_t entityId = 0;
};

// A decal cut from a skinned mesh: its geometry, by mesh part, and how it
// looks.
struct SSkinnedDecalMaterial
{
    const uint8_t* vertices = nullptr;    // 32 bytes a vertex
    uint32_t vertexCount = 0;
    // Per part of the mesh, its first vertex: a part's vertices run to the
    // next part's first, the last part's to vertexCount.
    const uint32_t* partStarts = nullptr;
    uint32_t partCount = 0;
    int32_t type = 0;                     // 0..3, as a placed decal's
    uint16_t textures[3] = {};
    uint16_t normalMap = 0;               // 0 none
    uint16_t environment = 0;             // its own environment texture
    uint32_t mode = 0;                    // 0 plain, 1 alpha-tested, 2 UV-scrolled
    uint8_t displacement = 0;
    float scroll[4] = {};
    float parameters[4] = {};
    float halfSize = 0.0f;                // the bounds around the mesh
    uint32_t sortValue = 0;
};

// What the skinned-decal drawing asks of the mesh that carries the decals
// (on the drawing thread; reads only).
class ISkinnedDecalMesh
{
public:
    virtual ~ISkinnedDecalMesh() = default;
    virtual Vec3 GetWorldPosition() = 0;
    virtual uint32_t GetEntityId() = 0;
    // The mesh's value of a part, 1 when it has none; consecutive parts of
    // equal value draw as one run.
    virtual float GetPartValue(uint16_t part) = 0;
    // The mesh's visibility factor for the box; 0 or less draws nothing.
    virtual float GetVisibility(const Vec3& boxMin, const Vec3& boxMax) = 0;
    // The world's environment map for the box.
    virtual uint16_t GetEnvironmentMap(const Vec3& boxMin, const Vec3& boxMax) = 0;
};

// What the world answers for the environment choice.
struct SDecalEnvironment
{
    bool mirror = false;                  // an active mirror
    Vec3 mirrorNormal;                    // unit normal of its plane
    float mirrorDistance = 0.0f;          // plane: dot(normal, p) = distance
    uint16_t environmentMap = 0;          // the world's environment map for the decal
    uint16_t blackCube = 0;               // the built-in "black_cube"
};

// The environment texture of a decal of type with world-bounds centre and
// normal; mirrored is set when the mirror's black cube is chosen.
uint16_t ChooseDecalEnvironment(int32_t type, const Vec3& centre, const Vec3& normal, uint16_t own,
                                const SDecalEnvironment& environment, bool& mirrored);

// A decal definition's tile: scale (rx, ry), offset (0.5 - px rx, 0.5 - py
// ry); and its rectangle 0.5 - px rx, 0.5 - py ry, 0.5 - (1 - px) rx,
// 0.5 - (1 - py) ry.
void GetDecalTileTransform(float rx, float ry, float px, float py, float scale[2], float offset[2]);
void GetDecalTileRect(float rx, float ry, float px, float py, float rect[4]);

class CDecalRenderer
{
public:
    static constexpr uint32_t kSkinnedVertices = 500000;

    // renderer: not owned, must outlive the decal renderer.
    explicit CDecalRenderer(CRenderer& renderer) : m_renderer(renderer) {}
    ~CDecalRenderer() = default;
    CDecalRenderer(const CDecalRenderer&) = delete;
    CDecalRenderer& operator=(const CDecalRenderer&) = delete;

    // The pools (staticVertices for the static one) and the shader sets.
    // Init twice without Release keeps the first.
    void Init(uint32_t staticVertices);
    // Safe without Init and twice.
    void Release();

    void DrawStaticDecal(CRenderList& list, const SStaticDecal& decal, float fade,
                         const SDecalEnvironment& environment);

    // The decal on the mesh's parts (in the order given), one run of
    // records for each stretch of parts of equal value; passThrough is the
    // records' constant buffer (the mesh's bones). Answers the runs drawn.
    uint32_t DrawSkinnedDecals(CRenderList& list, ISkinnedDecalMesh& mesh, const uint16_t* parts,
                               uint32_t partCount, uint16_t passThrough, const SSkinnedDecalMaterial& material);

    uint16_t GetStaticPool() const { return m_staticPool; }
    uint16_t GetSkinnedPool() const { return m_skinnedPool; }
    // The program of a set's entry (pass x 6 + displacement x 3 + mode).
    uint16_t GetShader(bool skinned, uint32_t index) const;

private:
    CRenderer& m_renderer;
    uint16_t m_staticPool = 0;
    uint16_t m_skinnedPool = 0;
    CShaderRes* m_shaders[2][12] = {};
};
