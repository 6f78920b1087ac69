#pragma once
// The program's source of particles until the particle emitter entity
// exists: rain over the level's first water volume. When a level with water
// loads, the rain map is switched on over the water's box (up to 25 units
// above it) and this stand-in plays the rain emitter: drops placed by the
// rain map's GetRandomDrop around the box's top centre, falling along the
// rain to their fall limit and placed anew, drawn as motion-stretched
// sprites through the particle renderer. Main thread.

#include "render/draw/ParticleData.h"

#include <cstdint>
#include <vector>

class CCrtRandom;
class CRainMap;

class CRainStandIn final : public IParticleEmitterData
{
public:
    static constexpr uint32_t kDrops = 256;
    static constexpr float kFallSpeed = 12.0f;

    // Rain over box (the water's box); the map gets its script box, used
    // and enabled. An empty box ends the rain.
    void Start(CRainMap& rain, const AABB& box);
    void Stop();
    bool IsRaining() const { return m_on; }
    // Moves the drops by dt seconds; a drop that reached its fall limit (or
    // was never placed) is placed anew.
    void Tick(float dt, const CRainMap& rain, CCrtRandom& random);

    const uint8_t* GetParticles() const override { return m_bytes.data(); }
    uint32_t GetParticleStride() const override { return ParticleStride(0); }
    uint32_t GetParticleCount() const override { return m_on ? m_live : 0; }
    Matrix44 GetWorldMatrix() const override { return m_world; }
    AABB GetBoundingBox() const override { return m_box; }
    bool GetWorldSpace() const override { return true; }
    uint32_t GetEmitterType() const override { return 0; }
    uint32_t GetTrailsNum() const override { return 0; }
    float GetTrailFadeOutDistance() const override { return 0.0f; }
    uint32_t GetTrailSegmentPerTexture() const override { return 0; }
    bool GetTrailSegmentFadeOut() const override { return false; }
    float GetMaxDistance() const override { return 200.0f; }
    float GetMaxDistanceFadeInverse() const override { return 0.02f; }
    float GetMaxDistanceOffset() const override { return 0.0f; }
    float GetFadeOutStart() const override { return 0.0f; }
    float GetFadeOutEnd() const override { return 0.0f; }
    bool GetOffscreenEnable() const override { return false; }
    uint32_t GetAlignParticle() const override { return 2; }
    bool GetSorted() const override { return false; }
    float GetAspect() const override { return 1.0f; }
    float GetReferencePointX() const override { return 0.0f; }
    float GetReferencePointY() const override { return 0.0f; }
    uint32_t GetAnimationSets() const override { return 1; }
    uint32_t GetAnimationFrames() const override { return 1; }
    float GetMotionDeformScaleA() const override { return 1.0f; }
    float GetMotionDeformScaleB() const override { return 8.0f; }
    float GetMotionDeformVelocity0() const override { return 0.0f; }
    float GetMotionDeformVelocity1() const override { return 100.0f; }
    const CTextureRes* GetTextureDiffuse() const override { return nullptr; }
    const CTextureRes* GetTextureNormal() const override { return nullptr; }
    uint32_t GetBlendMode() const override { return 0; }
    uint8_t GetBlendState() const override { return 8; }
    float GetSoftnessStartDistance() const override { return 0.0f; }
    float GetRefractionScale() const override { return 0.0f; }
    bool GetRefractionNoDiffuse() const override { return false; }
    bool GetUseFog() const override { return true; }
    float GetZSortOffset() const override { return 0.0f; }
    bool GetOnWeapon(uint32_t) const override { return false; }
    bool GetGroupPlayer() const override { return false; }
    float GetLighting(uint32_t) const override { return 0.0f; }
    bool GetLightingParams(uint32_t) const override { return false; }
    float GetSpecular() const override { return 0.0f; }
    Vec4 GetSpecularColorPower() const override { return Vec4(0, 0, 0, 0); }
    bool GetSpecularFromLighting() const override { return false; }
    const Vec4* GetLight() const override { return nullptr; }
    uint32_t GetRenderLayer() const override { return 0; }

private:
    SParticle& Record(uint32_t i) { return *reinterpret_cast<SParticle*>(&m_bytes[size_t(i) * ParticleStride(0)]); }

    struct SDrop
    {
        float fallen = 0.0f;
        float limit = -1.0f;   // below 0: not placed
    };

    bool m_on = false;
    AABB m_box = AABB::Empty();
    Matrix44 m_world;
    Vec3 m_centre{0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
    uint32_t m_live = 0;
    // kDrops records of ParticleStride(0) bytes.
    std::vector<uint8_t> m_bytes;
    std::vector<SDrop> m_drops;
};
