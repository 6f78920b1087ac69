// The particle renderer's life, its shader keys and index patterns, and the
// per-emitter draw decision.
#include "render/draw/ParticleRenderer.h"

#include "render/DynamicVertexPool.h"
#include "render/Renderer.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace particle_renderer;

namespace
{
constexpr const char* kShaderBase = "particle_sprites";

// The keywords of a key, in order.
struct SKeyword
{
    uint32_t bit;
    const char* keyword;
};
// The table's order is the order of the keywords in the shader name, so moving an entry changes
// the path that Init asks for.
constexpr SKeyword kPlainKeywords[] = {
    {kKeyBlendAdd, "BLEND_MODE_ADD"}, {kKeySoft, "SOFT"}, {kKeySpecular, "PARTICLE_SPECULAR"},
    {kKeyOffscreen, "OFFSCREEN"},     {kKeyFog, "FOG"},   {kKeyFogVolume, "FOGVOLUME"},
};
static_assert(std::size(kPlainKeywords) == 6);

// Zero when the point is inside the box, since clamping then leaves it where it is.
float DistanceToBox(const AABB& box, const Vec3& point)
{
    const Vec3 nearest = box.ClampPoint(point);
    return (nearest - point).Length();
}

uint16_t TextureHandleOf(const CTextureRes* texture)
{
    return texture != nullptr ? texture->GetRenderHandle() : 0;
}
} // namespace

// Both counts are raised to at least 1, so the cell sizes never divide by zero. Sets form a square
// of sets x sets, each holding its own frame grid: 2 sets of 4 frames give cells of 1/8 x 1/8,
// while 1 set of 9 gives 1/16 x 1.
SParticleFrameGrid::SParticleFrameGrid(uint32_t animationSets, uint32_t animationFrames)
{
    sets = std::max(animationSets, 1u);
    if (animationFrames == 9)
    {
        columns = 16;
        rows = 1;
    }
    else
    {
        columns = rows = std::max(animationFrames, 1u);
    }
    du = 1.0f / float(sets * columns);
    dv = 1.0f / float(sets * rows);
}

// Splits the frame into a set and a cell within it. With 2 sets of 4 frames, frame 21 is cell 5 of
// set 1: set column 1 and row 0, cell column 1 and row 1, so the origin is (5/8, 1/8).
void SParticleFrameGrid::Origin(uint32_t frame, float& fu, float& fv) const
{
    const uint32_t perSet = columns * rows;
    const uint32_t set = frame / perSet;
    const uint32_t i = frame % perSet;
    const uint32_t setColumn = set % sets;
    const uint32_t setRow = set / sets;
    fu = float(setColumn * columns + i % columns) * du;
    fv = float(setRow * rows + i / columns) * dv;
}

void PackParticleBinormal(const Vec3& direction, uint8_t out[4])
{
    for (int i = 0; i < 3; ++i)
    {
        // Maps -1, 0 and 1 to 0, 127 and 254. The clamp keeps components of an overlong vector
        // inside a byte.
        const float packed = std::clamp((direction[i] + 1.0f) * 127.0f, 0.0f, 255.0f);
        out[i] = uint8_t(std::nearbyint(packed));
    }
    out[3] = 0;
}

CParticleRenderer::CParticleRenderer(CRenderer& renderer, CShaderResManager* shaders)
    : m_renderer(renderer), m_shaders(shaders)
{
}

CParticleRenderer::~CParticleRenderer()
{
    Release();
}

// Builds the name from the base and a keyword per set bit. Lighting and refraction set together
// are a code of their own, refraction without diffuse, so that pair has to be tested first. The
// diffuse bit counts only with lighting and without refraction, which gives several keys the same
// name.
String CParticleRenderer::GetShaderKey(uint32_t key)
{
    std::string text = kShaderBase;
    for (const SKeyword& keyword : kPlainKeywords)
        if ((key & keyword.bit) != 0)
            text += std::string("//") + keyword.keyword;
    if ((key & kKeyLighting) != 0 && (key & kKeyRefraction) != 0)
        text += "//REFRACTION_NO_DIFFUSE";
    else if ((key & kKeyRefraction) != 0)
        text += "//REFRACTION";
    else if ((key & kKeyLighting) != 0)
    {
        text += "//PARTICLE_LIGHTING";
        if ((key & kKeyDiffuse) != 0)
            text += "//PARTICLE_DIFFUSE";
    }
    return String(text.c_str());
}

// Walks every key but lists each name once, since keys that differ only in an ignored bit produce
// equal text.
void CParticleRenderer::ListShaderNames(TDynArray<String>& names)
{
    std::vector<std::string> seen;
    for (uint32_t key = 0; key < kShaderKeyCount; ++key)
    {
        const String name = GetShaderKey(key);
        if (std::find(seen.begin(), seen.end(), name.GetText()) != seen.end())
            continue;
        seen.emplace_back(name.GetText());
        names.PushBack(name);
    }
}

// Pattern j draws chains of j joined quads, each chain with its own 2j + 2 vertices. For j = 2 the
// first chain uses vertices 0 .. 5 as quads 0,1,3,0,3,2 and 2,3,5,2,5,4, and the next starts at 6.
// The ribbon pattern comes last. DrawEmitter's vertex counts and the fill methods' vertex order
// depend on this layout.
void CParticleRenderer::BuildIndices(std::vector<uint16_t>& indices, uint32_t patternStarts[17])
{
    indices.clear();
    indices.reserve(particle_renderer::kIndexCount);
    for (uint32_t j = 1; j <= kPatternCount; ++j)
    {
        patternStarts[j - 1] = uint32_t(indices.size());
        uint32_t chain = 0;
        for (uint32_t n = 0; n < kChainsPerPattern; ++n, chain += 2 * j + 2)
        {
            for (uint32_t q = 0; q < j; ++q)
            {
                const uint32_t c = chain + 2 * q;
                for (uint32_t v : {c, c + 1, c + 3, c, c + 3, c + 2})
                    indices.push_back(uint16_t(v));
            }
        }
    }
    patternStarts[kPatternCount] = uint32_t(indices.size());
    // In the ribbon, neighbouring quads share a vertex pair, so k quads need k + 1 pairs.
    for (uint32_t k = 0; k < kChainsPerPattern; ++k)
        for (uint32_t v : {2 * k, 2 * k + 1, 2 * k + 3, 2 * k, 2 * k + 3, 2 * k + 2})
            indices.push_back(uint16_t(v));
}

void CParticleRenderer::Init(uint32_t spriteVertices, uint32_t meshInstances, uint32_t chainsPerPattern)
{
    // The sprite buffer's handle marks the object as initialised; later calls return here and
    // their sizes are ignored.
    if (m_spriteBuffer != 0)
        return;
    m_spriteVertices = spriteVertices;
    m_meshInstances = meshInstances;
    // The patterns are fixed at 1024 chains: a different request keeps them.
    m_chainsPerPattern = kChainsPerPattern;
    (void)chainsPerPattern;
    // Every key gets a slot, including keys that share a name, so DrawEmitter can index by key
    // directly. Without a manager the slots stay null and draws carry program 0.
    if (m_shaders != nullptr)
        for (uint32_t key = 0; key < kShaderKeyCount; ++key)
            m_shaderRefs[key] = m_shaders->Get(CShaderRes::MakePath(GetShaderKey(key)));
    std::vector<uint16_t> indices;
    BuildIndices(indices, m_patternStarts);
    m_spriteBuffer = m_renderer.CreateGeometryBuffer(particle_renderer::kVertexFormat, spriteVertices,
                                                     uint32_t(indices.size()), indices.data(), true, false);
    // Four vertices per mesh instance, and no indices in this buffer.
    m_meshBuffer = m_renderer.CreateGeometryBuffer(kMeshVertexFormat, 4 * meshInstances, 0, nullptr, true, false);
    // A quarter turn about Y, one about X, and the identity.
    m_planes[0] = Matrix44(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);
    m_planes[1] = Matrix44(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    m_planes[2] = Matrix44::Identity();
}

void CParticleRenderer::Release()
{
    // Taken by reference so that each slot is cleared after its release, which makes a second
    // Release harmless.
    for (CShaderRes*& shader : m_shaderRefs)
    {
        if (shader != nullptr)
            shader->Release();
        shader = nullptr;
    }
    if (m_spriteBuffer != 0)
        m_renderer.ReleaseGeometryBuffer(m_spriteBuffer);
    if (m_meshBuffer != 0)
        m_renderer.ReleaseGeometryBuffer(m_meshBuffer);
    // Zero handles stop DrawEmitter at its first check and let Init run again.
    m_spriteBuffer = 0;
    m_meshBuffer = 0;
}

uint32_t CParticleRenderer::GetShaderReferences() const
{
    // Counts filled slots, not distinct shaders.
    uint32_t n = 0;
    for (const CShaderRes* shader : m_shaderRefs)
        n += shader != nullptr ? 1 : 0;
    return n;
}

// Decides whether and how one emitter is drawn, writes its vertices and appends at most one sprite
// record to the list; mesh particles go to DrawMeshParticles instead. The cheap rejections come
// before the vertex reservation, and the record is added only once nothing can reject it.
// result.added tells whether a sprite record exists: triangles and dropped may be set even when it
// does not.
SParticleDrawResult CParticleRenderer::DrawEmitter(CRenderList& list, const IParticleEmitterData& emitter,
                                                   const SParticleDrawContext& context)
{
    SParticleDrawResult result;
    if (context.camera == nullptr || m_spriteBuffer == 0)
        return result;
    const SDrawCamera& camera = *context.camera;

    // 1. Type.
    const uint32_t type = emitter.GetEmitterType();
    const uint32_t trails = emitter.GetTrailsNum();
    const uint32_t particles = emitter.GetParticleCount();
    if (type == 2)
        return result;

    // 2, 3. Distances and the off-screen decision.
    const AABB box = emitter.GetBoundingBox();
    const Vec3 cameraPosition = camera.GetPosition();
    const float boxDistance = DistanceToBox(box, cameraPosition);
    const float refraction = emitter.GetRefractionScale();
    // Forcing overrides the emitter's own flag and the distance limit, but neither the context's
    // main switch nor the exclusion of refracting emitters.
    const bool offscreen = context.offscreenEnable &&
                           (context.offscreenForceOn ||
                            (emitter.GetOffscreenEnable() && boxDistance < context.offscreenMinDistance)) &&
                           refraction <= 0.0f;

    // 4. Distance fade.
    const float distance = (cameraPosition - emitter.GetWorldMatrix().GetTranslation()).Length();
    // The fade starts at the maximum distance less the offset. With maximum 100, offset 10 and
    // inverse 0.1 it runs from 90 to 100, and at 95 e is 0.5. An inverse of 0 keeps e at 0.
    const float e = std::clamp((distance - emitter.GetMaxDistance() + emitter.GetMaxDistanceOffset()) *
                                   emitter.GetMaxDistanceFadeInverse(),
                               0.0f, 1.0f);
    const float fade = 1.0f - e;
    if (fade < 0.0001f)
        return result;

    // 5. Mesh particles have their own path.
    if (emitter.HasGeometry())
    {
        // Placed after the fade test, so a fully faded mesh emitter is skipped too.
        DrawMeshParticles(list, emitter, context, result);
        return result;
    }

    // 6. Sizes, with at most the patterns' chains drawn.
    uint32_t count;
    uint32_t vertices, triangles, pattern;
    const uint32_t segments = std::min(trails, kPatternCount);
    if (type == 0)
    {
        count = std::min(particles, m_chainsPerPattern);
        vertices = 4 * count;
        triangles = 2 * count;
        pattern = 0;
        // A chain of s segments has 2s + 2 vertices and 2s triangles and uses pattern s, stored at
        // index s - 1. Five segments take 12 vertices and 10 triangles per particle. With 0 or 1
        // the plain quad of pattern 0 serves.
        if (segments >= 2)
        {
            vertices += 2 * (segments - 1) * count;
            triangles += 2 * (segments - 1) * count;
            pattern = segments - 1;
        }
    }
    else
    {
        // A ribbon has one quad fewer than it has particles, so one more particle than chains
        // still fits the pattern. A single particle gives no triangles and ends before the record
        // is added.
        count = std::min(particles, m_chainsPerPattern + 1);
        vertices = 2 * count;
        triangles = count >= 2 ? 2 * count - 2 : 0;
        pattern = kPatternCount;
    }
    if (count == 0)
        return result;

    // 7. Reserve.
    SGeometryBuffer* buffer = m_renderer.FindGeometry(m_spriteBuffer);
    if (buffer == nullptr)
        return result;
    CDynamicVertexPool pool(*buffer);
    uint32_t first = 0;
    // When the pool cannot supply the vertices, the emitter is left out of this list and no record
    // is added.
    auto* out = reinterpret_cast<SParticleVertex*>(pool.Lock(vertices, first));
    if (out == nullptr)
        return result;

    // 8. Lighting flags.
    const float lighting = emitter.GetLighting(0);
    // Trails and ribbons with trail points take neither lighting nor specular, whatever the
    // emitter's settings.
    const bool lit = lighting > 0.01f && trails == 0;
    const bool diffuse = lit && emitter.GetLightingParams(2);
    const bool specular = emitter.GetSpecular() > 0.01f && trails == 0;

    // 9. Fill.
    Vec4 normal(0.0f, 0.0f, 0.0f, 0.0f);
    if (type == 0 && trails == 0)
    {
        result.dropped = FillSprites(emitter, count, out, camera, context.windAngle, boxDistance, lit || specular,
                                     fade, normal);
        // The record draws a run from the start of the pattern, so this shorter count needs the
        // kept sprites packed at the front of the block.
        triangles -= 2 * result.dropped;
    }
    else if (type == 0)
        FillTrails(emitter, count, segments, out, camera);
    else
        FillRibbon(emitter, count, out, camera);
    // Gives nothing back: the vertices of dropped sprites stay reserved but no index reaches them.
    pool.Unlock(0);
    result.triangles = triangles;

    // 10. Fog volumes: the last one the camera-to-centre segment crosses.
    Vec4 fog(1.0f, 1.0f, 1.0f, 1.0f);
    const bool haveVolumes =
        context.hooks != nullptr && context.hooks->GetFogTowardPoint(box.GetCenter(), fog);
    const bool fogVolume = haveVolumes && context.drawFogVolumes && emitter.GetUseFog();

    // 11. Permutation key.
    const bool soft = emitter.GetSoftnessStartDistance() != 0.0f;
    uint32_t key = 0;
    key |= soft ? kKeySoft : 0;
    key |= emitter.GetBlendMode() != 0 ? kKeyBlendAdd : 0;
    key |= offscreen ? kKeyOffscreen : 0;
    key |= emitter.GetUseFog() ? kKeyFog : 0;
    key |= fogVolume ? kKeyFogVolume : 0;
    key |= specular ? kKeySpecular : 0;
    // Refraction without diffuse is coded as the refraction and lighting bits together, the pair
    // GetShaderKey tests for. A refracting emitter's own lit and diffuse flags therefore do not
    // reach the key.
    if (refraction > 0.0f)
        key |= emitter.GetRefractionNoDiffuse() ? kKeyRefraction | kKeyLighting : kKeyRefraction;
    else
        key |= (lit ? kKeyLighting : 0) | (diffuse ? kKeyDiffuse : 0);
    result.key = key;
    const CShaderRes* shader = m_shaderRefs[key];
    const uint16_t program = shader != nullptr ? shader->GetRenderHandle() : 0;

    // 12. Light gathering.
    Vec4 add(0.0f, 0.0f, 0.0f, 0.0f);
    // Starts at one, as add starts at zero, so without hooks the gathered light changes nothing.
    Vec4 mult(1.0f, 1.0f, 1.0f, 1.0f);
    const Vec3 position = emitter.GetWorldMatrix().GetTranslation();
    // Light is gathered in a box of 2 units around the emitter's position, not in its bounding
    // box.
    if (emitter.GetLightingParams(1) && context.hooks != nullptr)
        context.hooks->GetParticleLighting(list.GetIndex(), AABB(position - Vec3(1, 1, 1), position + Vec3(1, 1, 1)),
                                           emitter.GetRenderLayer(), add, mult);
    // Ambient is added on top of gathered light, to the colour only; add.w keeps its value.
    if (emitter.GetLightingParams(0) && emitter.GetRenderLayer() != 2)
    {
        const float ambient = emitter.GetLighting(1);
        add.x += ambient * context.particleAmbient.x;
        add.y += ambient * context.particleAmbient.y;
        add.z += ambient * context.particleAmbient.z;
    }

    // 13. The record.
    if (triangles == 0 || context.showParticles == 3)
        return result;
    SDrawRecord& record = *list.AddItem();
    std::memcpy(record.boundsMin, &box.min, sizeof(record.boundsMin));
    std::memcpy(record.boundsMax, &box.max, sizeof(record.boundsMax));
    record.depthBias = emitter.GetZSortOffset();
    record.bucket = emitter.GetOnWeapon(1) ? kListWeapon : particle_renderer::kListTranslucent;
    // The index patterns count from vertex 0; this offset moves them onto the block reserved
    // above.
    record.baseVertex = int32_t(first);
    record.startIndex = m_patternStarts[pattern];
    record.count = triangles * 3;
    record.flags = 1u | (refraction > 0.0f ? 2u : 0u) | (offscreen ? 4u : 0u);
    record.passMask = emitter.GetGroupPlayer() ? 2 : 1;
    record.geometry = m_spriteBuffer;
    record.shaderProgram = program;
    record.pixelTextures[0] = TextureHandleOf(emitter.GetTextureDiffuse());
    record.pixelTextures[1] = TextureHandleOf(emitter.GetTextureNormal());
    record.blendState = refraction > 0.0f ? 2 : emitter.GetBlendState();
    record.depthStencilState = emitter.GetOnWeapon(0) || emitter.GetOnWeapon(1) ? 5 : 31;
    record.rasterizerState = 2;
    // Has to follow the ordinary states, which it replaces. It cannot undo the refraction blend,
    // because a refracting emitter is never off-screen.
    if (offscreen)
    {
        record.blendState = 21;
        record.depthStencilState = 5;
    }
    result.added = true;

    // 14. Constants.
    if (!(fogVolume || soft || lit || specular || diffuse || refraction > 0.0f))
        return result;
    // Keeps each constant in the result and marks its bit, counted from kConstantNormal; the loop
    // at the end sends the marked ones. The caller can thus read what was set.
    auto put = [&result](uint8_t id, const float* values, uint32_t n) {
        result.constantMask |= 1u << (id - kConstantNormal);
        std::copy(values, values + n, result.constants[id - kConstantNormal]);
    };
    if (diffuse || specular)
        put(kConstantNormal, &normal.x, 4);
    if (soft || refraction > 0.0f)
    {
        // Height over width, so the second refraction value is scaled for the screen's shape: at
        // 1920 x 1080 a refraction of 0.2 gives 0.1125. The lower limit of 1 avoids a division by
        // zero.
        const float aspect = float(context.backBufferHeight) / float(std::max(context.backBufferWidth, 1u));
        const float values[4] = {emitter.GetSoftnessStartDistance(), 0.0f, refraction, refraction * aspect};
        put(kConstantSoftRefraction, values, 4);
    }
    if (specular)
    {
        Vec4 colour = emitter.GetSpecularColorPower();
        // Replaces the colour with the gathered light times the specular intensity and leaves the
        // fourth component alone. Without the flag the intensity is not applied here.
        if (emitter.GetSpecularFromLighting())
        {
            const float s = emitter.GetSpecular();
            colour.x = mult.x * add.x * s;
            colour.y = mult.y * add.y * s;
            colour.z = mult.z * add.z * s;
        }
        put(kConstantSpecular, &colour.x, 4);
    }
    if (lit)
    {
        const float l = lighting;
        // Blends from white to the gathered light by the lighting amount: light 2 at amount 0.25
        // gives 2 x 0.25 + 0.75 = 1.25, and amount 1 gives the light itself.
        const float values[4] = {mult.x * add.x * l + 1.0f - l, mult.y * add.y * l + 1.0f - l,
                                 mult.z * add.z * l + 1.0f - l, mult.w * add.w * l + 1.0f - l};
        put(kConstantLightingColour, values, 4);
        if (diffuse)
        {
            float cube[24];
            const Vec4* rows = emitter.GetLight();
            // The cube takes the multiplicative light and the amount, but not the additive light,
            // which is already in the lighting colour.
            const float scale[4] = {l * mult.x, l * mult.y, l * mult.z, l * mult.w};
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 4; ++c)
                    cube[r * 4 + c] = (rows != nullptr ? (&rows[r].x)[c] : 0.0f) * scale[c];
            put(kConstantDiffuseLightCube, cube, 24);
        }
    }
    if (fogVolume)
        put(kConstantFogVolume, &fog.x, 4);

    // Opened only for draws that passed the test at step 14; a plain sprite leaves the record's
    // constantBlock as AddItem gave it.
    record.constantBlock = list.BeginShaderConstants(m_renderer.FindShader(program));
    // Relies on the ids from kConstantNormal to kConstantFogVolume being consecutive. Sizes are in
    // bytes: 24 floats for the light cube, 4 for the others.
    for (uint8_t id = kConstantNormal; id <= kConstantFogVolume; ++id)
        if ((result.constantMask & (1u << (id - kConstantNormal))) != 0)
            list.SetShaderConstant(id, result.constants[id - kConstantNormal],
                                   uint16_t(id == kConstantDiffuseLightCube ? 96 : 16));
    list.EndShaderConstants();
    return result;
}
