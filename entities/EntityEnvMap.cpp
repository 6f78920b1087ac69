/*
 * Keeps a placed probe's scene entry, cube texture and oriented clip box in step with its settings
 * and transform. Enabling, attaching and moving rebuild the clip matrices and bounds first,
 * because the scene entry is then added or updated from those bounds. The stored scene handle
 * links the two: registration sets it, transform updates look it up and removal clears it. Texture
 * loading and the capture request are a separate path that shares the probe's name.
 */
#include "entities/EntityEnvMap.h"

#include "core/Geometry3D.h"
#include "entities/ClipBox.h"
#include "entities/EntityContext.h"
#include "entities/LightFrame.h"
#include "world/AngleUnits.h"
#include "world/TransformManager.h"
#include "world/World.h"
#include "world/WorldServices.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kDefaultFaceSize = 256;
constexpr const char* kGeneratedFolder = "\\textures\\generated\\";
} // namespace

CEntityEnvMap::CEntityEnvMap(CWorld& world, CEntityContext& context) : CEntity(world, TYPE_ENVMAP), m_context(context)
{
}

CEntityEnvMap::~CEntityEnvMap() { ReleaseTexture(); }

CEntityEnvMap* CEntityEnvMap::CreateEnvMap(CWorld& world, CEntityContext& context)
{
    auto* probe = new CEntityEnvMap(world, context);
    probe->AttachToWorld(world);
    return probe;
}

// Clearing the pointer makes a second call do nothing, which matters because renaming and
// destruction both come through here.
void CEntityEnvMap::ReleaseTexture()
{
    if (m_texture == nullptr)
        return;
    if (IEntityTextures* textures = m_context.GetTextures())
        textures->Release(m_texture);
    m_texture = nullptr;
}

// ---- Scene entry

void CEntityEnvMap::Register()
{
    const uint16_t handle =
        GetWorld().GetVisibilityScene().AddEnvMap(this, 0, GetBoundingBox(), int32_t(GetRenderLayer()));
    SetSceneHandle(handle == kNoVisibilityHandle ? NO_SCENE_HANDLE : handle);
}

void CEntityEnvMap::Unregister()
{
    // Only the low 16 bits are the scene's handle; skipping an unregistered probe depends on those
    // bits of NO_SCENE_HANDLE equalling kNoVisibilityHandle.
    const uint16_t handle = uint16_t(GetSceneHandle() & 0xFFFF);
    if (handle != kNoVisibilityHandle)
        GetWorld().GetVisibilityScene().RemoveEnvMap(handle, int32_t(GetRenderLayer()));
    SetSceneHandle(NO_SCENE_HANDLE);
}

void CEntityEnvMap::AttachToWorld(CWorld& world)
{
    CEntity::AttachToWorld(world);
    world.AddEnvMap(this);
    // A probe enabled before attachment was not registered by SetEnabled, so its entry is made
    // here, once the base attach has run.
    if (m_enabled)
    {
        UpdateClipBox();
        Register();
    }
}

void CEntityEnvMap::DetachFromWorld(CWorld& world)
{
    world.RemoveEnvMap(this);
    CEntity::DetachFromWorld(world);
    if (m_enabled)
        Unregister();
}

void CEntityEnvMap::TransformTick(uint32_t, uint32_t)
{
    UpdateClipBox();
    const uint16_t handle = uint16_t(GetSceneHandle() & 0xFFFF);
    if (m_enabled && handle != kNoVisibilityHandle)
        GetWorld().GetVisibilityScene().UpdateEnvMap(handle, GetBoundingBox(), int32_t(GetRenderLayer()));
}

void CEntityEnvMap::SetEnabled(bool enabled)
{
    const uint8_t value = enabled ? 1 : 0;
    // Returning on an unchanged state prevents a second Register, which would overwrite the first
    // handle and leave that entry with nothing to remove it by.
    if (value == m_enabled)
        return;
    m_enabled = value;
    const bool attached = GetTransformNode() != NO_NODE;
    if (enabled)
    {
        UpdateClipBox();
        if (attached)
            Register();
    }
    else if (attached)
        Unregister();
}

// ---- Texture and capture

void CEntityEnvMap::SetEnvMapName(const String& name)
{
    m_name = name;
    ReleaseTexture();
    IEntityTextures* textures = m_context.GetTextures();
    if (textures == nullptr)
        return;
    m_texture = textures->Get(name);
    if (m_texture != nullptr && !textures->IsDefault(m_texture) &&
        textures->GetKind(m_texture) == IEntityTextures::kCubeKind)
        return;
    if (m_texture != nullptr)
        textures->Release(m_texture);
    m_texture = textures->GetFixed("black_cube");
}

bool CEntityEnvMap::BuildCapturePayload(const String& dataFolder, uint8_t payload[kCapturePayloadBytes]) const
{
    std::memset(payload, 0, kCapturePayloadBytes);
    // The joined path must fit whole, its NUL included: a cut path would
    // name another file.
    const int written = std::snprintf(reinterpret_cast<char*>(payload), kCapturePathBytes, "%s%s%s",
                                      dataFolder.GetText(), kGeneratedFolder, m_name.GetText());
    // snprintf returns the length without the NUL, so 1023 characters fit and 1024 are refused;
    // the clear then removes the cut path already written.
    if (written < 0 || uint32_t(written) >= kCapturePathBytes)
    {
        std::memset(payload, 0, kCapturePayloadBytes);
        return false;
    }
    // A power of two shares no bits with itself minus one: 256 & 255 is 0, while 300 & 299 is 296,
    // so 300 falls back to 256, as do zero and negative sizes.
    const bool powerOfTwo = m_captureSize > 0 && (m_captureSize & (m_captureSize - 1)) == 0;
    const uint32_t faceSize = powerOfTwo ? uint32_t(m_captureSize) : kDefaultFaceSize;
    std::memcpy(payload + kCapturePathBytes, &faceSize, sizeof(faceSize));
    payload[1028] = 1;
    payload[1029] = 1;
    payload[1030] = 1;
    return true;
}

bool CEntityEnvMap::RequestCapture(const String& dataFolder)
{
    IEntityLightFrame* frame = m_context.GetLightFrame();
    uint8_t payload[kCapturePayloadBytes];
    if (frame == nullptr || uint32_t(m_name.Length()) > kCapturePathBytes || !BuildCapturePayload(dataFolder, payload))
        return false;
    frame->SendCommand(kCaptureCommand, payload, kCapturePayloadBytes);
    return true;
}

// ---- Clip box

void CEntityEnvMap::SetClipBoxAngle(float x, float y, float z)
{
    m_clipAngles = Vec3(x * kDegreesToRadians, y * kDegreesToRadians, z * kDegreesToRadians);
}

void CEntityEnvMap::UpdateClipBox()
{
    const Matrix44 node =
        GetTransformNode() != NO_NODE ? Transforms().GetWorldMatrix(GetTransformNode()) : Matrix44::Identity();
    m_clipWorld = ClipBoxWorldMatrix(node, m_clipOffset, m_clipAngles);
    const Vec3 centre = m_clipWorld.GetRow(3);
    // The inverse is the transposed rotation plus the centre projected on each axis and negated,
    // which holds only while the axes are perpendicular and of unit length. With unrotated axes
    // and centre (5, 0, 0) the last row starts -5, 0, 0.
    m_clipInverse = Matrix44::Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_clipInverse.m[j][i] = m_clipWorld.m[i][j];
    for (int i = 0; i < 3; ++i)
        m_clipInverse.m[3][i] = -Dot(centre, m_clipWorld.GetRow(i));
    // Each axis adds its absolute components times its half size. Sizes (2, 1, 1) turned 45
    // degrees about Z reach 0.707 * 2 + 0.707 * 1 = 2.12 in X and Y, and 1 in Z.
    Vec3 reach(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        const Vec3 row = m_clipWorld.GetRow(i);
        reach = reach + Vec3(std::fabs(row.x), std::fabs(row.y), std::fabs(row.z)) * m_clipSize[i];
    }
    m_clipBounds = AABB(centre - reach, centre + reach);
}

AABB CEntityEnvMap::GetBoundingBox()
{
    if (m_clipBoxEnabled)
        return m_clipBounds;
    const Vec3 p = GetTransformNode() != NO_NODE ? GetWorldPosition() : Vec3(0.0f, 0.0f, 0.0f);
    const Vec3 reach(kUnboundedReach, kUnboundedReach, kUnboundedReach);
    return AABB(p - reach, p + reach);
}

bool CEntityEnvMap::Overlaps(const AABB& box)
{
    if (!m_clipBoxEnabled)
        return true;
    // The query box is a, the clip box (-size .. size in its own axes) is b.
    return TransformedBoxesOverlap(box, AABB(-m_clipSize, m_clipSize), m_clipWorld, m_clipInverse);
}

int32_t CEntityEnvMap::GetPriority(const AABB& box)
{
    const float d = (box.GetCenter() - m_clipWorld.GetRow(3)).Length();
    // Nearer probes score higher: distance 3.4 gives -3. With the clip box on, distance 500 gives
    // 999500, while a probe without one scores 0 at best.
    int32_t priority = -int32_t(std::floor(d + 0.5f));
    if (m_clipBoxEnabled)
        priority += kClipBoxBonus;
    return priority;
}
