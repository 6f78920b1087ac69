#include "entities/EntityRainBox.h"

#include "core/AABBTransform.h"
#include "entities/EntityTextureSlot.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"
#include "world/EntityCamera.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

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
    m_agentCopy = agent;
}

AABB CEntityRainBox::GetBoundingBox()
{
    const AABB local(-m_halfExtents, m_halfExtents);
    if (GetTransformNode() == NO_NODE)
        return local;
    return TransformAABB(local, Transforms().GetWorldMatrix(GetTransformNode()));
}

void CEntityRainBox::FillFrameRecord(SRainBoxFrameRecord& record)
{
    const uint32_t node = GetTransformNode();
    record.world = node != NO_NODE ? Transforms().GetWorldMatrix(node) : Matrix44();
    record.box = record.world;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 3; ++row)
            record.box.m[row][c] *= m_halfExtents[row];
    record.splashTexture = m_splash != nullptr ? m_splash->GetRenderHandle() : 0;
    record.fallTexture = m_fall != nullptr ? m_fall->GetRenderHandle() : 0;
    record.splashIntensity = m_splashIntensity;
    record.fallIntensity = m_fallIntensity;
    record.fallSpeed = m_fallSpeed;
    record.falloffSize = m_falloffSize;
    record.fallTile[0] = m_fallTile[0];
    record.fallTile[1] = m_fallTile[1];
    record.splashTile[0] = m_splashTile[0];
    record.splashTile[1] = m_splashTile[1];
    record.halfExtents = m_halfExtents;
    // The camera in the box's frame, measured to the local box.
    const CEntityCamera* camera = GetWorld().GetCamera();
    float distance = 0.0f;
    if (camera != nullptr && node != NO_NODE)
    {
        const Vec3 local = Transforms().GetInverseWorldMatrix(node).TransformPoint(camera->GetCameraPosition());
        distance = AABB(-m_halfExtents, m_halfExtents).DistanceToPoint(local);
    }
    record.cameraDistance = distance;
    record.cameraNear = distance <= kNearDistance ? 1 : 0;
}
