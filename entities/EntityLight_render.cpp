// The light in the frame: its last culling, its light record and the set-up
// of its shadow map (one perspective frustum for a spot, six cube faces for
// a point light) with the gathering of the casters.
#include "entities/EntityLight.h"

#include "console/definitions/RendererVars.h"
#include "core/DynArray.h"
#include "core/Frustum.h"
#include "entities/EntityContext.h"
#include "entities/LightFrame.h"
#include "entities/Saturate.h"
#include "render/FrameRecords.h"
#include "render/RenderList.h"
#include "render/util/RenderMath.h"
#include "resources/ChunkMaterial.h"
#include "resources/TextureRes.h"
#include "world/EntityCamera.h"
#include "world/TransformManager.h"
#include "world/World.h"
#include "world/WorldServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// GetDistanceFade's pass of lights, and of shadow casters.
constexpr uint32_t kLightPass = 2;
constexpr uint32_t kShadowPass = 1;
// Smallest side of a shadow tile, for computed and forced sizes alike.
constexpr uint32_t kMinShadowMap = 32;
constexpr float kShadowNear = 0.1f;
// A shadow weaker than this is not set up, which saves gathering its casters.
constexpr float kMinFade = 0.01f;
// A static mesh (TYPE_MESH | TYPE_STATICMESH) casts per part.
constexpr uint32_t kStaticMeshFlags = 12;
constexpr uint32_t kLocalShadowPass = 3;
constexpr uint32_t kCubeFaces = 6;

// Indexed by m_type, so the order must follow the light type values. The assert below checks the
// count, not the order.
CVar* const kTypeToggles[] = {&r_draw_lights_point, &r_draw_lights_spot, &r_draw_lights_tube,
                              &r_draw_lights_angle_tube};
static_assert(sizeof(kTypeToggles) / sizeof(kTypeToggles[0]) == CEntityLight::LIGHT_ANGLE_TUBE + 1,
              "one toggle per light type with a toggle");

void StoreVec3(float out[3], const Vec3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vec3 LoadVec3(const float in[3]) { return Vec3(in[0], in[1], in[2]); }

AABB RecordBounds(const SRenderLight& record)
{
    return AABB(LoadVec3(record.boundsMin), LoadVec3(record.boundsMax));
}

// A vector too short to divide by comes back unchanged instead of as infinities or NaN.
Vec3 NormalisedOrSame(const Vec3& v)
{
    const float length = v.Length();
    return length > 1e-7f ? v / length : v;
}
} // namespace

// The light itself goes to the frame as a record; the list receives only the casters of its
// shadow. Each early return leaves both untouched.
void CEntityLight::AddToRenderList(CRenderList& list, uint16_t, uint32_t, const AABB&)
{
    if (!IsShown() || r_draw_lights.GetInt() == 0)
        return;
    // The type check comes first because the later types have no entry in the table.
    if (m_type <= LIGHT_ANGLE_TUBE && kTypeToggles[m_type]->GetInt() == 0)
        return;
    IEntityLightFrame* frame = m_context.GetLightFrame();
    if (frame == nullptr)
        return;
    const Matrix44 node = NodeMatrix();
    const AABB bounds = GetLightBounds(m_range, m_falloff);

    // Without culling or without a camera the light counts as covering the whole screen.
    float coverage = 1.0f;
    const CEntityCamera* camera = GetWorld().GetCamera();
    const int32_t vis = r_vis.GetInt();
    if (vis > 0 && camera != nullptr)
    {
        const Matrix44& viewProjection = camera->GetViewProjection(0, CEntityCamera::EYE_MONO);
        // Only the value 1 tests the frustum; higher values keep just the size test below.
        if (vis == 1)
        {
            CFrustum frustum;
            frustum.SetFromMatrix(viewProjection);
            if (frustum.TestAABB(Vec4(bounds.min, 1.0f), Vec4(bounds.max, 1.0f)) == 0)
                return;
        }
        const Vec4 rect = bounds.GetScreenRectFromClipBounds(viewProjection);
        coverage = (rect.z - rect.x) * (rect.w - rect.y);
        float width = 0.0f, height = 0.0f;
        frame->GetScreenSize(width, height);
        const float minimum = r_lights_min_size.GetFloat();
        // The screen rectangle's area is compared with that of a square of minimum pixels. For 16
        // pixels on a 1600 by 800 screen the limit is 0.01 * 0.02 = 0.0002, so a long thin light
        // can pass where a small square one fails.
        if (width > 0.0f && height > 0.0f && coverage < (minimum / width) * (minimum / height))
            return;
    }
    const float fade = GetDistanceFade(nullptr, bounds, kLightPass);

    SRenderLight record;
    // Fields that are set only in some cases, such as the projector and the shadow data, must read
    // as 0 otherwise.
    std::memset(&record, 0, sizeof(record));
    StoreVec3(record.position, node.GetRow(3));
    StoreVec3(record.boundsMin, bounds.min);
    StoreVec3(record.boundsMax, bounds.max);
    record.projectedSize = coverage;
    record.kind = int32_t(m_type);
    record.range = m_range;
    record.attenuationStart = m_innerRange;
    std::memcpy(record.colour, &m_colour, sizeof(record.colour));
    record.subtypeColour[0] = m_subtypeParams.x;
    record.subtypeColour[1] = m_subtypeParams.y;
    record.subtypeColour[2] = m_subtypeParams.z;
    // The distance fade scales both intensities and leaves the colour alone; a light faded to 0 is
    // still recorded.
    record.intensity = (m_intensity + m_flicker) * fade;
    record.specularIntensity = m_specular * fade;
    record.subtypeValue = m_subtypeArgument;
    record.subtype = int32_t(m_subtype);
    record.negativeLightMode = int32_t(m_negativeMode);
    record.shadows = 0;
    record.shadowsUseSpot = m_shadowsUseSpot != 0 && m_type == LIGHT_POINT ? 1 : 0;
    if (m_projector != nullptr && (m_type == LIGHT_POINT || m_type == LIGHT_SPOT))
        record.projector = m_projector->GetRenderHandle();
    for (int row = 0; row < 3; ++row)
        StoreVec3(record.orientation[row], node.GetRow(row));
    record.innerAngle = m_hotspot;
    record.outerAngle = m_falloff;
    record.halfLength = m_tubeHalfLength;
    record.clipBox = m_clipBoxEnabled;
    record.clipFalloff = m_clipFalloff;
    StoreVec3(record.clipOffset, m_clipOffset);
    StoreVec3(record.clipHalfSize, m_clipSize);
    StoreVec3(record.clipRotation, m_clipAngles);

    // This has to follow the filling of the record, since the shadow set-up reads position, bounds
    // and orientation back from it, and to precede AddLightRecord, which takes the finished
    // record.
    if (m_castShadows != 0 && r_shadows.GetInt() != 0 && GetRenderLayer() < 2)
        SetupShadow(list, record);
    frame->AddLightRecord(record);
}

// Weighs the shadow by camera distance, then hands over to the set-up for the light's type.
// record.shadows becomes 1 only when that set-up reports casters; types other than spot and point
// keep 0.
void CEntityLight::SetupShadow(CRenderList& list, SRenderLight& record)
{
    const CEntityCamera* camera = GetWorld().GetCamera();
    // Measured to the light's bounds, not its centre, so a large light keeps its shadow longer.
    // Without a camera the distance is 0 and the shadow stays at full weight.
    const float d = camera != nullptr ? RecordBounds(record).DistanceToPoint(camera->GetCameraPosition()) : 0.0f;
    if (d > m_shadowFadeEnd)
        return;
    float w = 1.0f;
    // With start 20 and end 40, a distance of 30 gives 0.5. When both are practically equal the
    // ramp would divide by about 0, so the shadow stays full up to the end and then stops.
    if (std::fabs(m_shadowFadeEnd - m_shadowFadeStart) > 0.001f)
        w = 1.0f - Saturate((d - m_shadowFadeStart) / (m_shadowFadeEnd - m_shadowFadeStart));
    w *= m_shadowIntensity;
    record.shadowFade = w;
    if (w < kMinFade)
        return;
    if (m_type == LIGHT_SPOT)
        record.shadows = SetupSpotShadow(list, record) ? 1 : 0;
    else if (m_type == LIGHT_POINT)
        record.shadows = (m_shadowsUseSpot != 0 ? SetupSpotShadow(list, record) : SetupPointShadow(list, record)) ? 1 : 0;
}

// Picks a square tile from the quality and the camera distance, within the given maximum; a forced
// resolution then replaces the result. The record's bounds must be set already.
void CEntityLight::ComputeShadowMapSize(SRenderLight& record, uint32_t maxWidth, uint32_t maxHeight)
{
    // The quality scales the width only, and the height merely caps it: 4096 by 4096 at quality
    // 0.25 gives 1024.
    const uint32_t s = std::min(uint32_t(float(maxWidth) * m_shadowQuality), maxHeight);
    const CEntityCamera* camera = GetWorld().GetCamera();
    const float d = (camera != nullptr ? RecordBounds(record).DistanceToPoint(camera->GetCameraPosition()) : 0.0f) -
                    m_shadowLodDistance;
    float k = 1.0f;
    // The size shrinks with the root of the distance beyond m_shadowLodDistance: 25 units past it
    // k is 0.5, turning 1024 into 512. The floor of 0.05 is reached at 90.25 units.
    if (d > 0.0f)
        k = std::clamp(1.0f - std::sqrt(d) * 0.1f, 0.05f, 1.0f);
    uint32_t size = uint32_t(float(s) * k);
    if (size <= kMinShadowMap)
        size = kMinShadowMap;
    record.shadowTileWidth = record.shadowTileHeight = size;
    const int32_t forced = r_shadows_local_force_res.GetInt();
    if (forced != 0)
    {
        // Width and height are capped separately, so a forced tile need not be square. Negative
        // values fall under the minimum test before the cast to unsigned could make them huge.
        record.shadowTileWidth = forced < int32_t(kMinShadowMap) ? kMinShadowMap : std::min(uint32_t(forced), maxWidth);
        record.shadowTileHeight = forced < int32_t(kMinShadowMap) ? kMinShadowMap : std::min(uint32_t(forced), maxHeight);
    }
}

// Builds a view for row vectors: the axes stand in the columns and the translation in row 3. The
// light shines along its Y axis (row 1) with its Z axis (row 2) as up, while the view looks down
// its own negative Z, hence the negated forward.
Matrix44 CEntityLight::SpotShadowView(const SRenderLight& record)
{
    const Vec3 eye = LoadVec3(record.position);
    const Vec3 forward = LoadVec3(record.orientation[1]);
    const Vec3 up = LoadVec3(record.orientation[2]);
    const Vec3 zAxis = NormalisedOrSame(-forward);
    const Vec3 xAxis = NormalisedOrSame(Cross(up, zAxis));
    // Both inputs are perpendicular and normally of unit length, so the result needs no
    // normalising.
    const Vec3 yAxis = Cross(zAxis, xAxis);
    Matrix44 view = Matrix44::Identity();
    for (int i = 0; i < 3; ++i)
    {
        view.m[i][0] = xAxis[i];
        view.m[i][1] = yAxis[i];
        view.m[i][2] = zAxis[i];
    }
    // Moves the eye to the view's origin: the eye's own position maps to 0 on all three axes.
    view.m[3][0] = -Dot(xAxis, eye);
    view.m[3][1] = -Dot(yAxis, eye);
    view.m[3][2] = -Dot(zAxis, eye);
    return view;
}

// The falloff is the half angle of the cone in radians, so 45 degrees gives a scale of 1. Depth
// runs from 0 at kShadowNear to 1 at the light's range after the divide by w, which is the negated
// view z.
Matrix44 CEntityLight::SpotShadowProjection(float falloff, float range)
{
    Matrix44 p;
    std::memset(p.m, 0, sizeof(p.m));
    const float scale = 1.0f / std::tan(falloff);
    p.m[0][0] = scale;
    p.m[1][1] = scale;
    p.m[2][2] = range / (kShadowNear - range);
    p.m[2][3] = -1.0f;
    p.m[3][2] = kShadowNear * range / (kShadowNear - range);
    return p;
}

// Adds each caster the light can reach to the end of the list and returns the sum of what
// AddShadowRenderItem reported. One frustum means a spot map, whose items carry a mask of 0; more
// mean cube faces, whose items carry one bit per face.
uint32_t CEntityLight::GatherCasters(CRenderList& list, const SRenderLight& record, const CFrustum* frusta,
                                     uint32_t frustumCount)
{
    IVisibilityScene& scene = GetWorld().GetVisibilityScene();
    const AABB bounds = RecordBounds(record);
    const Vec3 position = LoadVec3(record.position);
    const float rangeSq = m_range * m_range;
    TDynArray<uint16_t> handles;
    // The box query is the coarse step; the range and frustum tests below narrow its result.
    scene.GatherObjects(bounds, handles);
    uint32_t added = 0;
    for (uint16_t handle : handles)
    {
        uint16_t item = 0;
        AABB box;
        CEntity* entity = scene.GetObjectOwner(handle, item, box);
        CEntity* shadowOwner = nullptr;
        uint32_t ownerItem = 0;
        if (entity == nullptr || !entity->CastsShadows(item, shadowOwner, ownerItem))
            continue;
        // A static mesh casts per part: not without a chunk record, nor
        // when the chunk's material has no local-shadow pass.
        if (entity->GetTypeFlags() == kStaticMeshFlags)
        {
            const SChunkMaterial* material = entity->GetRenderItemMaterial(item);
            if (entity->GetRenderItemChunk(item) == nullptr ||
                (material != nullptr && material->renderLists[kLocalShadowPass] == 0))
                continue;
        }
        // An id of 0 means that no caster is ignored.
        if (m_ignoredCaster != 0 && entity->GetId() == m_ignoredCaster)
            continue;
        // The bounds are a box around the light's reach, so objects in its corners can still be
        // out of range.
        if (box.DistanceSqToPoint(position) > rangeSq)
            continue;
        const float fade = entity->GetDistanceFade(nullptr, box, kShadowPass);
        // A single frustum rejects the item outright when it misses. The comparison written as
        // !(fade > 0) also drops a NaN.
        if (frustumCount == 1)
        {
            if (frusta[0].TestAABB(Vec4(box.min, 1.0f), Vec4(box.max, 1.0f)) == 0 || !(fade > 0.0f))
                continue;
            added += entity->AddShadowRenderItem(list, item, 0, fade);
            continue;
        }
        if (!(fade > 0.0f))
            continue;
        // Bit i belongs to frusta[i], so the faces must keep the order in which the caller built
        // them. An item seen by faces 0 and 4 gets 1 + 16 = 17.
        uint32_t bits = 0;
        for (uint32_t face = 0; face < frustumCount; ++face)
            if (frusta[face].TestAABB(Vec4(box.min, 1.0f), Vec4(box.max, 1.0f)) != 0)
                bits |= 1u << face;
        added += entity->AddShadowRenderItem(list, item, bits, fade);
    }
    return added;
}

// Must run straight after GatherCasters: anything appended to the list in between would be
// numbered in place of the casters.
void CEntityLight::ClaimCasters(IEntityLightFrame& frame, CRenderList& list, uint32_t n, SRenderLight& record)
{
    // The n caster records are the last ones of the list. Lights of other
    // gather jobs fill other lists at the same time, so the frame-wide
    // counter's numbers need not follow the lists' order: each record
    // carries its number as its sort key, by which the renderer orders the
    // casters' bucket before it draws a light's range.
    n = std::min(n, list.GetCount());
    // If the counter hands out 40 for three casters in a list of ten, records 7, 8 and 9 get the
    // keys 40, 41 and 42.
    record.firstCaster = frame.AddShadowCasters(n);
    record.casterCount = n;
    const uint32_t first = list.GetCount() - n;
    for (uint32_t i = 0; i < n; ++i)
        list.GetRecord(first + i).sortKey = uint64_t(record.firstCaster) + i;
}

// Also serves a point light set to use a spot shadow, which then takes its cone from m_falloff.
// The matrices are written even when no caster was found, but the false result keeps
// record.shadows at 0.
bool CEntityLight::SetupSpotShadow(CRenderList& list, SRenderLight& record)
{
    IEntityLightFrame* frame = m_context.GetLightFrame();
    if (r_shadows_spot.GetInt() == 0 || frame == nullptr)
        return false;
    uint32_t atlasWidth = 0, atlasHeight = 0;
    frame->GetShadowAtlasSize(atlasWidth, atlasHeight);
    if (atlasWidth == 0 || atlasHeight == 0)
        return false;
    // The tile size has to be known before the scale and bias below, which are built from it.
    ComputeShadowMapSize(record, atlasWidth, atlasHeight);
    const Matrix44 viewProjection = MatrixMultiply(SpotShadowView(record), SpotShadowProjection(m_falloff, m_range));
    CFrustum frustum;
    frustum.SetFromMatrix(viewProjection);
    const uint32_t n = GatherCasters(list, record, &frustum, 1);
    ClaimCasters(*frame, list, n, record);

    const float w = float(record.shadowTileWidth), h = float(record.shadowTileHeight);
    Matrix44 scaleBias = Matrix44::Identity();
    // Maps clip space to the tile's part of the atlas, with y flipped. A 512 tile in a 2048 atlas
    // gets 0.125 for scale and bias, so x from -1 to 1 becomes 0 to 0.25. The tile's place in the
    // atlas is not included.
    scaleBias.m[0][0] = w * 0.5f / float(atlasWidth);
    scaleBias.m[1][1] = -h * 0.5f / float(atlasHeight);
    scaleBias.m[3][0] = w * 0.5f / float(atlasWidth);
    scaleBias.m[3][1] = h * 0.5f / float(atlasHeight);
    // Sampling starts from positions in camera space, so the camera's world matrix is put in
    // front. With no camera node the identity stays and the matrix expects world positions.
    Matrix44 cameraWorld = Matrix44::Identity();
    if (const CEntityCamera* camera = GetWorld().GetCamera(); camera != nullptr && camera->GetTransformNode() != NO_NODE)
        cameraWorld = Transforms().GetWorldMatrix(camera->GetTransformNode());
    const Matrix44 sampling = MatrixMultiply(MatrixMultiply(cameraWorld, viewProjection), scaleBias);
    std::memcpy(record.shadowSampling, sampling.m, sizeof(record.shadowSampling));
    // Casters are drawn from world space, so this matrix has neither the camera nor the atlas
    // part.
    std::memcpy(record.shadowRendering, viewProjection.m, sizeof(record.shadowRendering));
    return n != 0;
}

// Works like the spot set-up but with six frusta, and stores no matrices in the record; only the
// tile size and the caster range go there.
bool CEntityLight::SetupPointShadow(CRenderList& list, SRenderLight& record)
{
    IEntityLightFrame* frame = m_context.GetLightFrame();
    if (r_shadows_point.GetInt() == 0 || frame == nullptr)
        return false;
    uint32_t atlasWidth = 0, atlasHeight = 0;
    frame->GetShadowAtlasSize(atlasWidth, atlasHeight);
    if (atlasWidth == 0 || atlasHeight == 0)
        return false;
    // The six faces fill two columns and three rows of the atlas.
    ComputeShadowMapSize(record, atlasWidth / 2, atlasHeight / 3);
    Matrix44 faces[kCubeFaces];
    // Read after ComputeShadowMapSize, as the face matrices depend on the final tile size, forced
    // or not.
    const float faceSize[2] = {float(record.shadowTileWidth), float(record.shadowTileHeight)};
    CubeFaceMatrices(faces, LoadVec3(record.position), m_range, faceSize);
    // Built in the order of the faces, which fixes the meaning of the mask bits in GatherCasters.
    CFrustum frusta[kCubeFaces];
    for (uint32_t i = 0; i < kCubeFaces; ++i)
        frusta[i].SetFromMatrix(faces[i]);
    const uint32_t n = GatherCasters(list, record, frusta, kCubeFaces);
    ClaimCasters(*frame, list, n, record);
    return n != 0;
}
