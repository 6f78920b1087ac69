#pragma once

// What the effect renderers read of the world's particle emitters and of the
// other scene entities, declared here so that drawing does not depend on the
// entities library: the particle record every particle user shares, the
// settings an emitter exposes to its renderers, and the few entity answers
// drawing needs (fog toward a point, an area body's box, a hit owner's rain
// blocking, an emitter's paused flag). The emitter entity implements
// IParticleEmitterData; the program fills IDrawEntityHooks over the entity
// kinds; tests use fakes.

#include "core/AABB.h"
#include "core/Matrix44.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

#include <cstddef>
#include <cstdint>

// One particle. The emitter keeps its particles in one buffer of records of
// ParticleStride(trail points) bytes: these fixed fields, then the trail
// ring of earlier world positions as the record's last field.
struct SParticle
{
    float invLifeTime;
    float sizeRandom;
    uint32_t colorRandom;
    float luminanceRandom;
    Vec3 rotationSpeed;
    float age;
    float size;
    uint32_t color;   // ARGB, channels divided by intensity
    float intensity;
    Vec3 rotation;    // Euler angles, radians
    float pathDistance;
    Vec3 velocity;
    uint8_t frame;
    uint8_t trailHead;   // ring slot written next
    uint8_t flags;       // bit 0: carries a particle light
    uint8_t flip;        // bit 0: u mirrored, bit 1: v mirrored
    Vec3 position;       // world space for world-space emitters
    Vec3 trail[1];       // trail point count entries (the record's stride)

    // The record's trail ring, trailPoints entries long.
    const Vec3* Trail() const { return trail; }
};
static_assert(offsetof(SParticle, trail) == 88 && sizeof(Vec3) == 12);

// Bytes of one record with trailPoints trail points (at least the fixed
// fields; an emitter without trails has none).
constexpr uint32_t ParticleStride(uint32_t trailPoints)
{
    return uint32_t(offsetof(SParticle, trail)) + 12u * trailPoints;
}

class CTextureRes;
struct SChunkDrawRecord;
struct SMaterialParamOverride;

// What a mesh-particle draw reads of an emitter's geometry: its vertex
// buffer, its first mesh's local box and the draw record of that mesh's
// first chunk (per pass: list, flags, states, the instanced shaders; the
// chunk's range and textures) with that chunk's per-object constants (its
// material's parameters, in their order). chunk null: the geometry has no
// mesh.
struct SMeshParticleGeometry
{
    uint16_t vertexBuffer = 0;
    AABB meshBox;
    const SChunkDrawRecord* chunk = nullptr;
    const SMaterialParamOverride* constants = nullptr;
    uint32_t constantCount = 0;
};

// The active camera as the effect renderers see it (row vectors: a point p
// maps to p x view; the camera looks along its view-space -z).
struct SDrawCamera
{
    Matrix44 world;         // rows: right, up, back, position
    Matrix44 view;          // world to view
    Matrix44 projection;    // view to clip
    Matrix44 inverseViewProjection;   // clip to world
    float farDistance = 3000.0f;

    Vec3 GetPosition() const { return world.GetTranslation(); }
    // From a world matrix and a projection; the view and the inverse are
    // derived (a rigid world matrix is expected).
    static SDrawCamera Make(const Matrix44& world, const Matrix44& projection, float farDistance);
};

// An emitter's particles and the settings its renderers read, by the names of
// their setters. The particle buffer holds at least GetParticleCount()
// records of GetParticleStride() bytes, rounded up to a multiple of four
// records. Main thread; valid for the duration of the draw call.
class IParticleEmitterData
{
public:
    virtual ~IParticleEmitterData() = default;

    virtual const uint8_t* GetParticles() const = 0;
    virtual uint32_t GetParticleStride() const = 0;
    virtual uint32_t GetParticleCount() const = 0;
    const SParticle& GetParticle(uint32_t i) const
    {
        return *reinterpret_cast<const SParticle*>(GetParticles() + size_t(i) * GetParticleStride());
    }

    // Placement.
    virtual Matrix44 GetWorldMatrix() const = 0;
    virtual AABB GetBoundingBox() const = 0;
    virtual bool GetWorldSpace() const = 0;

    // Kind, trails and ribbons.
    virtual uint32_t GetEmitterType() const = 0;
    virtual uint32_t GetTrailsNum() const = 0;
    virtual float GetTrailFadeOutDistance() const = 0;
    virtual uint32_t GetTrailSegmentPerTexture() const = 0;
    virtual bool GetTrailSegmentFadeOut() const = 0;

    // Distances.
    virtual float GetMaxDistance() const = 0;
    virtual float GetMaxDistanceFadeInverse() const = 0;   // 0: no fade band
    virtual float GetMaxDistanceOffset() const = 0;
    virtual float GetFadeOutStart() const = 0;
    virtual float GetFadeOutEnd() const = 0;
    virtual bool GetOffscreenEnable() const = 0;

    // Look.
    virtual uint32_t GetAlignParticle() const = 0;
    virtual bool GetSorted() const = 0;
    virtual float GetAspect() const = 0;
    virtual float GetReferencePointX() const = 0;
    virtual float GetReferencePointY() const = 0;
    virtual uint32_t GetAnimationSets() const = 0;
    virtual uint32_t GetAnimationFrames() const = 0;
    virtual float GetMotionDeformScaleA() const = 0;   // across the motion
    virtual float GetMotionDeformScaleB() const = 0;   // along it
    virtual float GetMotionDeformVelocity0() const = 0;
    virtual float GetMotionDeformVelocity1() const = 0;
    virtual const CTextureRes* GetTextureDiffuse() const = 0;
    virtual const CTextureRes* GetTextureNormal() const = 0;
    virtual uint32_t GetBlendMode() const = 0;
    virtual uint8_t GetBlendState() const = 0;   // the renderer state of the blend mode
    virtual float GetSoftnessStartDistance() const = 0;
    virtual float GetRefractionScale() const = 0;
    virtual bool GetRefractionNoDiffuse() const = 0;
    virtual bool GetUseFog() const = 0;
    virtual float GetZSortOffset() const = 0;
    virtual bool GetOnWeapon(uint32_t which) const = 0;   // which: 0 or 1
    virtual bool GetGroupPlayer() const = 0;

    // Lighting.
    virtual float GetLighting(uint32_t which) const = 0;       // 0 amount, 1 ambient scale
    virtual bool GetLightingParams(uint32_t which) const = 0;   // flags 0, 1, 2
    virtual float GetSpecular() const = 0;                       // intensity
    virtual Vec4 GetSpecularColorPower() const = 0;
    virtual bool GetSpecularFromLighting() const = 0;            // the last SetSpecular flag
    virtual const Vec4* GetLight() const = 0;                    // six rows
    virtual uint32_t GetRenderLayer() const = 0;

    // Mesh particles: an emitter with a geometry draws each particle as a
    // mesh instance instead of a sprite.
    virtual bool HasGeometry() const { return false; }
    // The geometry's draw inputs; false when there is no geometry.
    virtual bool GetMeshGeometry(SMeshParticleGeometry& out) const { return false; }
};

// The answers of other scene entities that drawing needs. Main thread.
class IDrawEntityHooks
{
public:
    virtual ~IDrawEntityHooks() = default;
    // The fog volumes' colour and transmittance toward point: each volume the
    // camera-to-point segment crosses overwrites fog, in list order. Returns
    // whether the world has fog volumes at all.
    virtual bool GetFogTowardPoint(const Vec3& point, Vec4& fog) { return false; }
    // The world box of an area-geometry entity's physics body; false when the
    // entity has none.
    virtual bool GetAreaBodyBox(uint32_t index, AABB& box) { return false; }
    virtual uint32_t GetAreaBodyCount() { return 0; }
    // The owner entity of a physics hit: its rain-map state (0 blocks when
    // fixed, 2 always, others never) and whether its body is fixed (mass 0).
    virtual bool GetHitOwnerRain(const void* body, int32_t& rainState, bool& fixed) { return false; }
    // Pauses or resumes the particle emitters directly under an entity
    // (entity: the world index; -1 none).
    virtual void SetEmittersPaused(int32_t entity, bool paused) {}
    // Moves an entity to a world position.
    virtual void SetEntityPosition(int32_t entity, const Vec3& position) {}
    // The world's particle lighting inside box for a render list and render
    // layer: additive light colours summed into add, multiplicative ones
    // multiplied into mult.
    virtual void GetParticleLighting(uint32_t listIndex, const AABB& box, uint32_t renderLayer, Vec4& add,
                                     Vec4& mult) {}
    // The lights that reach box for a render list and render layer, written
    // into the 240-byte block; answers the light value (bit 1: the block
    // holds lights; the value also picks the shader variant, 0 .. 3).
    virtual uint32_t GetLightsForBounds(uint32_t listIndex, uint8_t block[240], const AABB& box,
                                        uint32_t renderLayer) { return 0; }
};
