#pragma once
// CEntityRainBox: an oriented box inside which rain falls, with a splash and
// a fall texture. Its frame record (FillFrameRecord) carries the box and
// node matrices, the camera's distance to the box and the look settings;
// the renderer has no rain-box list yet to take it.
//
// Threads: main thread; FillFrameRecord from the render preparation.

#include "core/Matrix44.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "world/EntityRenderable.h"

#include <cstdint>

class CTextureRes;
template <class T>
class CResourceManager;

struct SRainBoxFrameRecord
{
    Matrix44 box;    // the node's world matrix, rows 0-2 scaled by the half extents
    Matrix44 world;  // the node's world matrix
    float cameraDistance = 0.0f;
    uint16_t splashTexture = 0;
    uint16_t fallTexture = 0;
    float splashIntensity = 0.0f;
    float fallIntensity = 0.0f;
    float fallSpeed = 0.0f;
    float falloffSize = 0.0f;
    float fallTile[2] = {};
    float splashTile[2] = {};
    Vec3 halfExtents;
    uint8_t cameraNear = 0;
};

class CEntityRainBox : public CEntityRenderable
{
public:
    // A camera this close to the box (or inside) is near it.
    static constexpr float kNearDistance = 0.6f;

    explicit CEntityRainBox(CWorld& world) : CEntityRenderable(world, TYPE_RAIN_BOX) {}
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
    void FillFrameRecord(SRainBoxFrameRecord& record);

    int32_t GetAgent() override { return m_agentCopy; }
    void SetAgent(int32_t agent) override;
    // The box (-half extents, +half extents) under the node's world matrix.
    AABB GetBoundingBox() override;

private:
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
