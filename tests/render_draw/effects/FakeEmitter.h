#pragma once
// A particle emitter as the effect renderers read it: every setting a plain
// member with the emitter's default, the particles in a buffer of records
// of the stride their trail points need.

#include "render/draw/ParticleData.h"

#include <cstring>
#include <vector>

struct CFakeEmitter : IParticleEmitterData
{
    explicit CFakeEmitter(uint32_t trailPoints = 0) : stride(ParticleStride(trailPoints)) {}

    // Appends a particle (its trail points copied from trail, as many as the
    // stride holds).
    SParticle& Add(const Vec3& position, float size = 1.0f, uint32_t colour = 0xFFFFFFFF,
                   const std::vector<Vec3>& trail = {})
    {
        // Room for the particle plus the three records past the count that
        // the renderer may read.
        const size_t at = bytes.size();
        bytes.resize(at + stride);
        SParticle p{};
        p.position = position;
        p.size = size;
        p.color = colour;
        p.intensity = 1.0f;
        std::memcpy(&bytes[at], &p, ParticleStride(0));
        for (size_t i = 0; i < trail.size() && ParticleStride(0) + 12 * (i + 1) <= stride; ++i)
            std::memcpy(&bytes[at + ParticleStride(0) + 12 * i], &trail[i], 12);
        ++count;
        return At(count - 1);
    }
    SParticle& At(uint32_t i) { return *reinterpret_cast<SParticle*>(&bytes[size_t(i) * stride]); }

    const uint8_t* GetParticles() const override { return bytes.data(); }
    uint32_t GetParticleStride() const override { return stride; }
    uint32_t GetParticleCount() const override { return count; }
    Matrix44 GetWorldMatrix() const override { return world; }
    AABB GetBoundingBox() const override { return box; }
    bool GetWorldSpace() const override { return worldSpace; }
    uint32_t GetEmitterType() const override { return type; }
    uint32_t GetTrailsNum() const override { return trails; }
    float GetTrailFadeOutDistance() const override { return trailFadeOutDistance; }
    uint32_t GetTrailSegmentPerTexture() const override { return trailSegmentPerTexture; }
    bool GetTrailSegmentFadeOut() const override { return trailSegmentFadeOut; }
    float GetMaxDistance() const override { return maxDistance; }
    float GetMaxDistanceFadeInverse() const override { return maxDistanceFadeInverse; }
    float GetMaxDistanceOffset() const override { return maxDistanceOffset; }
    float GetFadeOutStart() const override { return fadeOutStart; }
    float GetFadeOutEnd() const override { return fadeOutEnd; }
    bool GetOffscreenEnable() const override { return offscreenEnable; }
    uint32_t GetAlignParticle() const override { return align; }
    bool GetSorted() const override { return sorted; }
    float GetAspect() const override { return aspect; }
    float GetReferencePointX() const override { return refX; }
    float GetReferencePointY() const override { return refY; }
    uint32_t GetAnimationSets() const override { return animationSets; }
    uint32_t GetAnimationFrames() const override { return animationFrames; }
    float GetMotionDeformScaleA() const override { return deformA; }
    float GetMotionDeformScaleB() const override { return deformB; }
    float GetMotionDeformVelocity0() const override { return deformV0; }
    float GetMotionDeformVelocity1() const override { return deformV1; }
    const CTextureRes* GetTextureDiffuse() const override { return diffuse; }
    const CTextureRes* GetTextureNormal() const override { return nullptr; }
    uint32_t GetBlendMode() const override { return blendMode; }
    uint8_t GetBlendState() const override { return blendState; }
    float GetSoftnessStartDistance() const override { return softness; }
    float GetRefractionScale() const override { return refraction; }
    bool GetRefractionNoDiffuse() const override { return refractionNoDiffuse; }
    bool GetUseFog() const override { return useFog; }
    float GetZSortOffset() const override { return zSortOffset; }
    bool GetOnWeapon(uint32_t which) const override { return onWeapon[which & 1]; }
    bool GetGroupPlayer() const override { return groupPlayer; }
    float GetLighting(uint32_t which) const override { return lighting[which & 1]; }
    bool GetLightingParams(uint32_t which) const override { return lightingParams[which % 3]; }
    float GetSpecular() const override { return specular; }
    Vec4 GetSpecularColorPower() const override { return specularColourPower; }
    bool GetSpecularFromLighting() const override { return specularFromLighting; }
    const Vec4* GetLight() const override { return light; }
    uint32_t GetRenderLayer() const override { return renderLayer; }

    std::vector<uint8_t> bytes;
    uint32_t stride;
    uint32_t count = 0;
    Matrix44 world;
    AABB box{Vec3(-1, -1, -1), Vec3(1, 1, 1)};
    bool worldSpace = true;
    uint32_t type = 0;
    uint32_t trails = 0;
    float trailFadeOutDistance = 1.0f;
    uint32_t trailSegmentPerTexture = 0;
    bool trailSegmentFadeOut = false;
    float maxDistance = 100.0f;
    float maxDistanceFadeInverse = 0.0f;
    float maxDistanceOffset = 0.0f;
    float fadeOutStart = 0.0f;
    float fadeOutEnd = 0.0f;
    bool offscreenEnable = false;
    uint32_t align = 0;
    bool sorted = false;
    float aspect = 1.0f;
    float refX = 0.0f, refY = 0.0f;
    uint32_t animationSets = 1;
    uint32_t animationFrames = 1;
    float deformA = 1.0f, deformB = 1.0f, deformV0 = 0.0f, deformV1 = 1.0f;
    const CTextureRes* diffuse = nullptr;
    uint32_t blendMode = 0;
    uint8_t blendState = 8;
    float softness = 0.0f;
    float refraction = 0.0f;
    bool refractionNoDiffuse = false;
    bool useFog = false;
    float zSortOffset = 0.0f;
    bool onWeapon[2] = {false, false};
    bool groupPlayer = false;
    float lighting[2] = {0.0f, 0.0f};
    bool lightingParams[3] = {false, false, false};
    float specular = 0.0f;
    Vec4 specularColourPower{1.0f, 1.0f, 1.0f, 8.0f};
    bool specularFromLighting = false;
    Vec4 light[6] = {};
    uint32_t renderLayer = 0;
};
