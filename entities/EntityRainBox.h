#pragma once
// CEntityRainBox: an oriented box inside which rain falls, with a splash and
// a fall texture. While it is seen in the main view it appends its frame
// record (the box and node matrices, the camera's distance to the box and
// the look settings) to the frame's rain boxes through its context's frame
// face; the renderer keeps its textures as near as the camera is.
//
// Threads: main thread; AddToRenderList and FillFrameRecord from the
// gather jobs (reading only).

#include "core/Matrix44.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "render/FrameRecords.h"
#include "world/EntityRenderable.h"

#include <cstdint>

class CEntityContext;
class CTextureRes;
template <class T>
class CResourceManager;

class CEntityRainBox : public CEntityRenderable
{
public:
    // A camera this close to the box (or inside) is near it.
    static constexpr float kNearDistance = 0.6f;

    // context: where its frame records go (not owned; null: nowhere).
    explicit CEntityRainBox(CWorld& world, CEntityContext* context = nullptr)
        : CEntityRenderable(world, TYPE_RAIN_BOX), m_context(context)
    {
    }
    // Releases both textures.
    ~CEntityRainBox() override;

    // Releases the slot's texture; a non-empty path takes the texture of
    // its file name (the part after the last separator) from textures.
    void SetSplashTexture(const String& path, CResourceManager<CTextureRes>* textures);
    void SetFallTexture(const String& path, CResourceManager<CTextureRes>* textures);
    void SetSplashIntensity(float value) { m_splashIntensity = value; }
    void SetFallIntensity(float value) { m_fallIntensity = value; }
    void SetFallSpeed(float value) { m_fallSpeed = value; }
    void SetFalloffSize(float value) { m_falloffSize = value; }
    // Axis 0, 1 or 2 (x, y, z); another axis changes nothing.
    void SetSize(int axis, float value)
    {
        if (axis >= 0 && axis < 3)
            m_halfExtents[axis] = value;
    }
    void SetFallTextureTile(float x, float y)
    {
        m_fallTile[0] = x;
        m_fallTile[1] = y;
    }
    void SetSplashTextureTile(float x, float y)
    {
        m_splashTile[0] = x;
        m_splashTile[1] = y;
    }
    CTextureRes* GetSplashTexture() const { return m_splash; }
    // The stored settings (tiles as x, y).
    const float* GetFallTextureTile() const { return m_fallTile; }
    const float* GetSplashTextureTile() const { return m_splashTile; }
    const Vec3& GetHalfExtents() const { return m_halfExtents; }
    float GetSplashIntensity() const { return m_splashIntensity; }
    float GetFallIntensity() const { return m_fallIntensity; }
    CTextureRes* GetFallTexture() const { return m_fall; }

    // The record for the active camera (distance 0 without one).
    void FillFrameRecord(SRenderRainBox& record);
    // In the main view (flag 1): the frame record to the context's frame.
    void AddToRenderList(CRenderList& list, uint16_t item, uint32_t flags, const AABB& bounds) override;

    int32_t GetAgent() override { return m_agentCopy; }
    void SetAgent(int32_t agent) override;
    // The box (-half extents, +half extents) under the node's world matrix.
    AABB GetBoundingBox() override;

private:
    CEntityContext* m_context;
    int32_t m_agentCopy = -1;
    CTextureRes* m_splash = nullptr;
    CTextureRes* m_fall = nullptr;
    float m_splashIntensity = 1.0f;
    float m_fallIntensity = 1.0f;
    float m_fallSpeed = 1.0f;
    float m_falloffSize = 0.5f;
    Vec3 m_halfExtents{5.0f, 5.0f, 5.0f};
    float m_fallTile[2] = {0.5f, 0.5f};
    float m_splashTile[2] = {0.5f, 0.5f};
};
