// Decal draw records and the decal renderer's pools and shader sets.
#include "render/passes/DecalRenderer.h"

#include "console/definitions/RendererVars.h"
#include "render/DynamicVertexPool.h"
#include "render/Renderer.h"
#include "resources/PassShaderKeys.h"
#include "resources/ResourceServices.h"
#include "resources/ShaderRes.h"

#include <cmath>
#include <cstring>

namespace
{
// Copies decal triangles into shared vertex pools and writes draw records that point at the copied
// range. Init makes the pools and loads the shaders, the two draw methods use them, and Release
// gives them back so that Init can run again. Both draw methods follow one path: check the input,
// work out bounds, sort key and environment, fill the pool once, then add a normal-map record if
// there is a normal map and a colour record after it, both reading the same vertices. Each
// record's constant block is opened by a local helper and closed by the code that called it.
constexpr uint32_t kDecalNormalBucket = 15;
constexpr uint32_t kDecalColourBucket = 22;
constexpr uint32_t kDecalFlags = 1u | kDrawFlagDecal;
constexpr uint32_t kStaticDecalFormat = 3;
// Three vertices of 24 bytes; it has to agree with the vertex format the static pool is created
// with.
constexpr uint32_t kTriangleBytes = 72;
constexpr uint32_t kSkinnedVertexBytes = 32;

// m as three column forms: register i holds column i, so the shaders get
// output i of the row-vector transform as dot(register i, (p, 1)), as for
// every mesh's ObjectToWorld (rows would lose the translation).
void PutColumns(CRenderList& list, uint8_t id, const Matrix44& m)
{
    // The translation sits in row 3 of m, so it lands in the fourth component of each register. A
    // move of 5 along x is m[3][0] and becomes columns[0][3], which the dot product with (p, 1)
    // adds to x.
    float columns[3][4];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            columns[c][r] = m.m[r][c];
    list.SetShaderConstant(id, columns, sizeof(columns));
}

// The states and textures of the normal-map pass (a decal with a normal
// map), the same for placed and skinned decals.
template <class TInputs>
void SetNormalPass(SDrawRecord& r, const TInputs& decal)
{
    // A template because the two decal structs are unrelated types that merely share these field
    // names. The normal map is in slot 1 here but in slot 3 in the colour pass.
    r.blendState = 1;
    r.depthStencilState = 15;
    r.pixelTextures[0] = decal.textures[0];
    r.pixelTextures[1] = decal.normalMap;
}

// The colour pass's: its three textures, the normal map and the
// environment.
template <class TInputs>
void SetColourPass(SDrawRecord& r, const TInputs& decal, uint16_t environment)
{
    r.blendState = 8;
    r.depthStencilState = 23;
    r.pixelTextures[0] = decal.textures[0];
    r.pixelTextures[1] = decal.textures[1];
    r.pixelTextures[2] = decal.textures[2];
    r.pixelTextures[3] = decal.normalMap;
    r.pixelTextures[4] = environment;
}
} // namespace

// Types 2 and 3 try the mirror first. If that fails, type 3 goes on to the world's map and type 2
// to the decal's own texture, while type 1 takes the world's map without looking at the mirror.
uint16_t ChooseDecalEnvironment(int32_t type, const Vec3& centre, const Vec3& normal, uint16_t own,
                                const SDecalEnvironment& environment, bool& mirrored)
{
    mirrored = false;
    if ((type == 2 || type == 3) && environment.mirror)
    {
        // The absolute value accepts a decal on either side of the plane. With the normal (0, 1,
        // 0) and distance 2, a centre at y 2.5 is 0.5 away.
        const float distance = std::fabs(Dot(environment.mirrorNormal, centre) - environment.mirrorDistance);
        const float limit = r_decals_mirror_normal_threshold.GetFloat();
        if (distance < r_decals_mirror_position_threshold.GetFloat() &&
            std::fabs(normal.x - environment.mirrorNormal.x) <= limit &&
            std::fabs(normal.y - environment.mirrorNormal.y) <= limit &&
            std::fabs(normal.z - environment.mirrorNormal.z) <= limit)
        {
            mirrored = true;
            return environment.blackCube;
        }
    }
    if (type == 1 || type == 3)
        return environment.environmentMap;
    return own;
}

// The offset is chosen so that the point (px, py) lands on 0.5 after scaling. With rx 2 and px
// 0.25 the scale is 2 and the offset 0, and 0.25 x 2 + 0 = 0.5.
void GetDecalTileTransform(float rx, float ry, float px, float py, float scale[2], float offset[2])
{
    scale[0] = rx;
    scale[1] = ry;
    offset[0] = 0.5f - px * rx;
    offset[1] = 0.5f - py * ry;
}

// The first two values are where the tile transform sends coordinate 0; the last two are 1 minus
// where it sends coordinate 1. With rx 2 and px 0.25 the near edge is 0, the far edge maps to 2,
// and rect[2] is -1.
void GetDecalTileRect(float rx, float ry, float px, float py, float rect[4])
{
    rect[0] = 0.5f - px * rx;
    rect[1] = 0.5f - py * ry;
    rect[2] = 0.5f - (1.0f - px) * rx;
    rect[3] = 0.5f - (1.0f - py) * ry;
}

void CDecalRenderer::Init(uint32_t staticVertices)
{
    // Handle 0 stands for no pool, so this test tells whether Init has already run.
    if (m_staticPool != 0)
        return;
    m_staticPool = m_renderer.CreateGeometryBuffer(kStaticDecalFormat, staticVertices, 0, nullptr, true, false);
    m_skinnedPool = m_renderer.CreateGeometryBuffer(kVertexFormatSkinnedMesh, kSkinnedVertices, 0, nullptr, true,
                                                    false);
    CShaderResManager* shaders = GetResourceServices().shaders;
    for (uint32_t set = 0; set < 2; ++set)
        for (uint32_t i = 0; i < kDecalShaderCount; ++i)
            m_shaders[set][i] = shaders != nullptr ? shaders->Get(CShaderRes::MakePath(GetDecalShaderKey(set == 1, i)))
                                                   : nullptr;
}

void CDecalRenderer::Release()
{
    // Taken by reference, so that clearing a pointer changes the array itself and a second call
    // finds nothing left to release.
    for (auto& set : m_shaders)
        for (CShaderRes*& shader : set)
        {
            if (shader != nullptr)
                shader->Release();
            shader = nullptr;
        }
    m_renderer.ReleaseGeometryBuffer(m_staticPool);
    m_renderer.ReleaseGeometryBuffer(m_skinnedPool);
    m_staticPool = m_skinnedPool = 0;
}

// The index bound keeps a bad index out of the table. Pass 1 with displacement and mode 2 gives 6
// + 3 + 2 = 11, the last entry.
uint16_t CDecalRenderer::GetShader(bool skinned, uint32_t index) const
{
    const CShaderRes* shader = index < kDecalShaderCount ? m_shaders[skinned ? 1 : 0][index] : nullptr;
    return shader != nullptr ? shader->GetRenderHandle() : 0;
}

void CDecalRenderer::DrawStaticDecal(CRenderList& list, const SStaticDecal& decal, float fade,
                                     const SDecalEnvironment& environment)
{
    // Everything that can rule the decal out is tested before the lock, so no pool space is taken
    // for a decal that is not drawn.
    const uint32_t n = decal.triangleCount;
    SGeometryBuffer* pool = m_renderer.FindGeometry(m_staticPool);
    if (n == 0 || pool == nullptr || decal.triangles == nullptr)
        return;
    uint32_t first = 0;
    CDynamicVertexPool vertices(*pool);
    // The lock sets first to the place of the copied vertices in the pool; the records pass it on
    // as their base vertex.
    uint8_t* out = vertices.Lock(3 * n, first);
    if (out == nullptr)
        return;
    std::memcpy(out, decal.triangles, size_t(kTriangleBytes) * n);
    vertices.Unlock(0);

    // World bounds: the centre moved, the half extent turned by |M|.
    const Vec3 centre = (decal.localMin + decal.localMax) * 0.5f;
    const Vec3 half = (decal.localMax - decal.localMin) * 0.5f;
    const Vec3 worldCentre = decal.world.TransformPoint(centre);
    Vec3 extent;
    // Each axis adds up the absolute contributions of all three local axes, which gives the
    // smallest axis-aligned box around the turned one. A quarter turn about z changes a half
    // extent of (2, 1, 0) into (1, 2, 0).
    for (int c = 0; c < 3; ++c)
        extent[c] = std::fabs(decal.world.m[0][c]) * half.x + std::fabs(decal.world.m[1][c]) * half.y +
                    std::fabs(decal.world.m[2][c]) * half.z;
    bool mirrored = false;
    const uint16_t environmentTexture = ChooseDecalEnvironment(
        decal.type, worldCentre, decal.companion.GetRow(2), decal.environment, environment, mirrored);
    // Widened to 64 bits before the multiplication, which could overflow 32 bits for large ids. A
    // scrolled decal's key is raised by 10000 entity steps: entity 7 has 7 x 65536 normally and
    // 10007 x 65536 when scrolled.
    const uint64_t key = uint64_t(decal.entityId) * 65536u + (decal.mode == 2 ? 10000ull * 65536u : 0u);
    // Unknown modes draw as plain, which also keeps the shader index within its group of three.
    const uint32_t mode = decal.mode <= 2 ? decal.mode : 0;
    float parameters[4];
    std::memcpy(parameters, decal.parameters, sizeof(parameters));
    // Scaled in a copy, because the decal is const and the fade must not build up from frame to
    // frame.
    parameters[1] *= fade;

    // Adds a record and leaves its constant block open, so the caller can add constants of its
    // own; each call must be followed by EndShaderConstants before the next record is started.
    auto record = [&](uint32_t bucket, uint32_t pass) {
        SDrawRecord& r = *list.AddItem();
        r.bucket = bucket;
        r.flags = kDecalFlags;
        for (int c = 0; c < 3; ++c)
        {
            r.boundsMin[c] = worldCentre[c] - extent[c];
            r.boundsMax[c] = worldCentre[c] + extent[c];
        }
        r.sortKey = key;
        r.geometry = m_staticPool;
        r.count = 3 * n;
        r.baseVertex = int32_t(first);
        r.shaderProgram = GetShader(false, pass * 6 + (decal.displacement ? 3 : 0) + mode);
        // Needs r.shaderProgram to be set already, as the block is opened for that shader.
        r.constantBlock = list.BeginShaderConstants(m_renderer.FindShader(r.shaderProgram));
        PutColumns(list, 0, decal.world);
        PutColumns(list, 70, decal.projection);
        PutColumns(list, 71, decal.companion);
        if (decal.mode == 2)
            list.SetShaderConstant(72, decal.scroll, 16);
        list.SetShaderConstant(73, parameters, 16);
        return &r;
    };
    if (decal.normalMap != 0)
    {
        SetNormalPass(*record(kDecalNormalBucket, 0), decal);
        list.EndShaderConstants();
    }
    SetColourPass(*record(kDecalColourBucket, 1), decal, environmentTexture);
    // Set for the colour record alone, between the helper and the closing call, since the mirror
    // choice affects just the environment texture bound there.
    const float mirrorFlag[4] = {mirrored ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
    list.SetShaderConstant(74, mirrorFlag, 16);
    list.EndShaderConstants();
}

// Unlike a placed decal there is no world matrix to pass: the records carry the mesh's constant
// buffer, and the bounds are a cube around the mesh's position.
uint32_t CDecalRenderer::DrawSkinnedDecals(CRenderList& list, ISkinnedDecalMesh& mesh, const uint16_t* parts,
                                           uint32_t partCount, uint16_t passThrough,
                                           const SSkinnedDecalMaterial& material)
{
    SGeometryBuffer* pool = m_renderer.FindGeometry(m_skinnedPool);
    if (partCount == 0 || parts == nullptr || pool == nullptr || material.vertices == nullptr)
        return 0;
    const Vec3 centre = mesh.GetWorldPosition();
    const Vec3 half(material.halfSize, material.halfSize, material.halfSize);
    const Vec3 boundsMin = centre - half, boundsMax = centre + half;
    const float visibility = mesh.GetVisibility(boundsMin, boundsMax);
    // Written as a negated comparison so that a NaN visibility is rejected along with 0 and
    // negative values.
    if (!(visibility > 0.0f))
        return 0;

    // The sort value and the 10000 for scrolling stay within one entity's range of keys as long as
    // their sum is below 65536. Entity 7 with sort value 3, scrolled, gives 458752 + 3 + 10000 =
    // 468755.
    const uint64_t key = uint64_t(mesh.GetEntityId()) * 65536u + material.sortValue + (material.mode == 2 ? 10000u : 0u);
    const uint32_t mode = material.mode <= 2 ? material.mode : 0;
    const uint32_t displacement = material.displacement ? 3 : 0;
    // The mesh is asked for the world's map only for the types that use it. Mirrors play no part
    // here, so type 2 keeps its own texture.
    const uint16_t environmentTexture = material.type == 1 || material.type == 3
                                            ? mesh.GetEnvironmentMap(boundsMin, boundsMax)
                                            : material.environment;
    float parameters[4];
    std::memcpy(parameters, material.parameters, sizeof(parameters));
    parameters[1] *= visibility;
    // A part's vertices, whole triangles only; none for a part the decal
    // was not cut for.
    auto rangeOf = [&material](uint16_t part, uint32_t& start) -> uint32_t {
        if (part >= material.partCount)
            return 0;
        start = material.partStarts[part];
        const uint32_t end = part + 1u < material.partCount ? material.partStarts[part + 1] : material.vertexCount;
        // Testing end > start first keeps the unsigned subtraction from wrapping, and a range past
        // the vertex data counts as empty. A part from 10 to 20 gives 9 vertices, as the tenth
        // makes no whole triangle.
        return end > start && end <= material.vertexCount ? (end - start) / 3 * 3 : 0;
    };

    CDynamicVertexPool vertices(*pool);
    uint32_t runs = 0;
    for (uint32_t begin = 0; begin < partCount;)
    {
        const float value = mesh.GetPartValue(parts[begin]);
        uint32_t end = begin + 1;
        // Equal values join a run only when the parts are neighbours: 1, 1, 0.5 makes two runs,
        // while 1, 0.5, 1 makes three.
        while (end < partCount && mesh.GetPartValue(parts[end]) == value)
            ++end;
        uint32_t count = 0;
        // A counting pass, so that the whole run is locked in one piece and can be drawn by one
        // record per pass. The copy below uses the same rangeOf and so writes exactly this many
        // vertices.
        for (uint32_t p = begin; p < end; ++p)
        {
            uint32_t start = 0;
            count += rangeOf(parts[p], start);
        }
        const uint32_t runBegin = begin;
        // Moved on before the empty-run test, so that skipping a run cannot repeat it; runBegin
        // keeps the start for the copy.
        begin = end;
        if (count == 0)
            continue;
        uint32_t first = 0;
        uint8_t* out = vertices.Lock(count, first);
        // Runs already written keep their records, and the count returned covers just those.
        if (out == nullptr)
            return runs;
        for (uint32_t p = runBegin; p < end; ++p)
        {
            uint32_t start = 0;
            const uint32_t n = rangeOf(parts[p], start);
            std::memcpy(out, material.vertices + size_t(start) * kSkinnedVertexBytes, size_t(n) * kSkinnedVertexBytes);
            out += size_t(n) * kSkinnedVertexBytes;
        }
        vertices.Unlock(0);
        ++runs;

        // A part without a value counts as 1 and so gets 0 here. It differs from run to run, which
        // is why parts of unequal value cannot share a record.
        const float dissolve = value - 1.0f;
        auto record = [&](uint32_t bucket, uint32_t pass) {
            SDrawRecord& r = *list.AddItem();
            r.bucket = bucket;
            r.flags = kDecalFlags;
            for (int c = 0; c < 3; ++c)
            {
                r.boundsMin[c] = boundsMin[c];
                r.boundsMax[c] = boundsMax[c];
            }
            r.sortKey = key;
            r.geometry = m_skinnedPool;
            r.count = count;
            r.baseVertex = int32_t(first);
            r.constantBuffer = passThrough;
            r.shaderProgram = GetShader(true, pass * 6 + displacement + mode);
            r.constantBlock = list.BeginShaderConstants(m_renderer.FindShader(r.shaderProgram));
            if (material.mode == 2)
                list.SetShaderConstant(72, material.scroll, 16);
            list.SetShaderConstant(75, &dissolve, 4);
            list.SetShaderConstant(73, parameters, 16);
            return &r;
        };
        if (material.normalMap != 0)
        {
            SetNormalPass(*record(kDecalNormalBucket, 0), material);
            list.EndShaderConstants();
        }
        SetColourPass(*record(kDecalColourBucket, 1), material, environmentTexture);
        // Written out as zero because placed decals set the same constant in their colour pass,
        // and a skinned decal is never mirrored.
        const float noMirror[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        list.SetShaderConstant(74, noMirror, 16);
        list.EndShaderConstants();
    }
    return runs;
}
