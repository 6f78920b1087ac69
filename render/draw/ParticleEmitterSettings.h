/*
 * Joins a struct of public settings to the emitter interface by multiple inheritance: the owner
 * writes plain fields and the renderers read the same fields through the virtual getters. Nothing
 * is cached or validated, so a changed field shows at the next getter call. Textures, particles
 * and geometry are bare pointers, and copying an emitter shares what they point at.
 */
#pragma once

// An emitter as plain values: the settings the renderers read, with a new
// emitter's defaults, and the IParticleEmitterData over them and a particle
// buffer that someone else owns. For code that places particles itself
// (the program's stand-ins, tools, tests and benchmarks); the emitter
// entity answers from its own fields.

#include "render/draw/ParticleData.h"

// The defaults give type 0 without trails, lighting, refraction, softness or fog, which
// CParticleRenderer draws with key 0 unless off-screen drawing is forced.
struct SParticleEmitterSettings
{
    // Its translation is the point from which the renderer measures the distance fade and around
    // which it gathers light.
    Matrix44 world;
    // In world space: the renderer compares it with the camera position and copies it into the
    // draw record's bounds. It does not follow world or the particles, so whoever moves them has
    // to update it.
    AABB box{Vec3(-1, -1, -1), Vec3(1, 1, 1)};
    bool worldSpace = true;
    // CParticleRenderer draws 0 as sprites or trails and skips 2; other values become one ribbon
    // through the particles.
    uint32_t type = 0;
    // Trail points per particle. The buffer's stride has to make room for them, and any value but
    // 0 turns off lighting and specular in CParticleRenderer.
    uint32_t trails = 0;
    float trailFadeOutDistance = 1.0f;
    uint32_t trailSegmentPerTexture = 0;
    bool trailSegmentFadeOut = false;
    float maxDistance = 100.0f;
    // The reciprocal of the fade band's width: a band 20 units wide is 0.05.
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
    // Frames along one side of a set's square grid, so 4 means 16 frames; 9 is the exception and
    // means one row of 16.
    uint32_t animationFrames = 1;
    float deformA = 1.0f, deformB = 1.0f, deformV0 = 0.0f, deformV1 = 1.0f;
    const CTextureRes* diffuse = nullptr;
    const CTextureRes* normal = nullptr;
    uint32_t blendMode = 0;
    // Used as it stands only for ordinary draws; refraction and off-screen drawing put their own
    // state in its place.
    uint8_t blendState = 8;
    float softness = 0.0f;
    float refraction = 0.0f;
    bool refractionNoDiffuse = false;
    bool useFog = false;
    float zSortOffset = 0.0f;
    // Either flag changes the depth state, but only the second moves the draw to the weapon list.
    bool onWeapon[2] = {false, false};
    bool groupPlayer = false;
    float lighting[2] = {0.0f, 0.0f};
    bool lightingParams[3] = {false, false, false};
    float specular = 0.0f;
    // The fourth component is kept even when specularFromLighting replaces the first three.
    Vec4 specularColourPower{1.0f, 1.0f, 1.0f, 8.0f};
    bool specularFromLighting = false;
    Vec4 light[6] = {};
    uint32_t renderLayer = 0;
};

// particles: count records of stride bytes (plus the three the renderers
// may read past the count), owned by the caller and kept alive while drawn.
class CSettingsEmitter : public IParticleEmitterData, public SParticleEmitterSettings
{
public:
    const uint8_t* particles = nullptr;
    // Has to match trails: ParticleStride(0) is 88 bytes and each trail point adds 12, so 4 points
    // need 124.
    uint32_t stride = ParticleStride(0);
    // Mesh particles: the geometry's draw inputs (null: sprites), owned by
    // the caller.
    const SMeshParticleGeometry* meshGeometry = nullptr;
    // Leave at 0 while particles is null, because GetParticle indexes the buffer without a check.
    uint32_t count = 0;

    const uint8_t* GetParticles() const override { return particles; }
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
    const CTextureRes* GetTextureNormal() const override { return normal; }
    uint32_t GetBlendMode() const override { return blendMode; }
    uint8_t GetBlendState() const override { return blendState; }
    float GetSoftnessStartDistance() const override { return softness; }
    float GetRefractionScale() const override { return refraction; }
    bool GetRefractionNoDiffuse() const override { return refractionNoDiffuse; }
    bool GetUseFog() const override { return useFog; }
    float GetZSortOffset() const override { return zSortOffset; }
    // The mask keeps the index inside the two entries; 2 reads entry 0 again.
    bool GetOnWeapon(uint32_t which) const override { return onWeapon[which & 1]; }
    bool GetGroupPlayer() const override { return groupPlayer; }
    float GetLighting(uint32_t which) const override { return lighting[which & 1]; }
    // Three entries, so the index wraps by remainder instead of by mask.
    bool GetLightingParams(uint32_t which) const override { return lightingParams[which % 3]; }
    float GetSpecular() const override { return specular; }
    Vec4 GetSpecularColorPower() const override { return specularColourPower; }
    bool GetSpecularFromLighting() const override { return specularFromLighting; }
    const Vec4* GetLight() const override { return light; }
    uint32_t GetRenderLayer() const override { return renderLayer; }
    bool HasGeometry() const override { return meshGeometry != nullptr; }
    bool GetMeshGeometry(SMeshParticleGeometry& out) const override
    {
        // Without a geometry, out is left as the caller passed it. The copy is shallow: the chunk
        // and constants pointers still refer to the caller's data.
        if (meshGeometry != nullptr)
            out = *meshGeometry;
        return meshGeometry != nullptr;
    }
};
