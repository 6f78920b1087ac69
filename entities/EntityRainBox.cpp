/*
 * Turns a box placed in the world into one render record each time it is gathered for the main
 * view. The setters only store values, and FillFrameRecord collects them anew together with the
 * node's matrices, the textures' render handles and the camera's distance, so a change shows in
 * the next record. Both texture slots go through the same replace call, when they are set and when
 * the entity is destroyed.
 */
#include "entities/EntityRainBox.h"

#include "core/AABBTransform.h"
#include "entities/EntityContext.h"
#include "entities/LightFrame.h"
#include "entities/EntityTextureSlot.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"
#include "world/EntityCamera.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CEntityRainBox::~CEntityRainBox()
{
    ReplaceEntityTexture(m_splash, String(), nullptr);
    ReplaceEntityTexture(m_fall, String(), nullptr);
}

void CEntityRainBox::SetSplashTexture(const String& path, CResourceManager<CTextureRes>* textures)
{
    ReplaceEntityTexture(m_splash, path, textures);
}

void CEntityRainBox::SetFallTexture(const String& path, CResourceManager<CTextureRes>* textures)
{
    ReplaceEntityTexture(m_fall, path, textures);
}

void CEntityRainBox::SetAgent(int32_t agent)
{
    CEntity::SetAgent(agent);
    // GetAgent answers from this copy, so it has to change together with the base class's agent.
    m_agentCopy = agent;
}

AABB CEntityRainBox::GetBoundingBox()
{
    const AABB local(-m_halfExtents, m_halfExtents);
    if (GetTransformNode() == NO_NODE)
        return local;
    return TransformAABB(local, Transforms().GetWorldMatrix(GetTransformNode()));
}

void CEntityRainBox::FillFrameRecord(SRenderRainBox& record)
{
    std::memset(&record, 0, sizeof(record));
    const uint32_t node = GetTransformNode();
    const Matrix44 world = node != NO_NODE ? Transforms().GetWorldMatrix(node) : Matrix44();
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
        {
            record.world[row][c] = world.m[row][c];
            // Rows 0 to 2 are the axes and row 3 is the translation, which stays unscaled: with a
            // half extent of 5, an x axis row of (1, 0, 0, 0) becomes (5, 0, 0, 0).
            record.box[row][c] = row < 3 ? world.m[row][c] * m_halfExtents[row] : world.m[row][c];
        }
    record.splashTexture = m_splash != nullptr ? uint16_t(m_splash->GetRenderHandle()) : 0;
    record.fallTexture = m_fall != nullptr ? uint16_t(m_fall->GetRenderHandle()) : 0;
    record.splashIntensity = m_splashIntensity;
    record.fallIntensity = m_fallIntensity;
    record.fallSpeed = m_fallSpeed;
    record.falloffSize = m_falloffSize;
    record.fallTile[0] = m_fallTile[0];
    record.fallTile[1] = m_fallTile[1];
    record.splashTile[0] = m_splashTile[0];
    record.splashTile[1] = m_splashTile[1];
    for (int axis = 0; axis < 3; ++axis)
        record.halfExtents[axis] = m_halfExtents[axis];
    // The camera in the box's frame, measured to the local box.
    const CEntityCamera* camera = GetWorld().GetCamera();
    float distance = 0.0f;
    if (camera != nullptr && node != NO_NODE)
    {
        // In its own frame the oriented box is axis-aligned, so a plain box distance will do: with
        // half extents of 5, a camera at local (5.5, 0, 0) is 0.5 away and counts as near.
        const Vec3 local = Transforms().GetInverseWorldMatrix(node).TransformPoint(camera->GetCameraPosition());
        distance = AABB(-m_halfExtents, m_halfExtents).DistanceToPoint(local);
    }
    record.cameraDistance = distance;
    record.cameraNear = distance <= kNearDistance ? 1 : 0;
}

void CEntityRainBox::AddToRenderList(CRenderList&, uint16_t, uint32_t flags, const AABB&)
{
    IEntityLightFrame* frame = m_context != nullptr ? m_context->GetLightFrame() : nullptr;
    if ((flags & 1) == 0 || frame == nullptr)
        return;
    SRenderRainBox record;
    FillFrameRecord(record);
    frame->AddRainBoxRecord(record);
}
