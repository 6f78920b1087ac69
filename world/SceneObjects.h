#pragma once
// Scene objects as the world's queries see them: lights, environment maps
// and mirrors. They are entities of the scene-entities subsystem, which
// implements these faces; the world only lists and asks them.

#include "core/AABB.h"
#include "core/Vec4.h"

#include <cstdint>

class CEntity;
class CTextureRes;

// A light (the visibility scene hands them out by handle). Queried from any
// thread that prepares drawing; a light does not change meanwhile.
class IWorldLight
{
public:
    // The forward light block: four slots, each field an array of four
    // floats (slot i's colour at 16 x i, its position x at 64 + 4 x i ...).
    static constexpr uint32_t kBlockBytes = 240;
    static constexpr uint32_t kBlockSlots = 4;

    virtual ~IWorldLight() = default;
    // Half the bounding-box diagonal plus a quarter of intensity x luminance.
    // Several queries ask one light at once: the answer goes into the
    // query's own list, never into a field the queries share.
    virtual float GetImportance() = 0;
    // Whether the light reaches the box (always for the far-reaching kinds).
    virtual bool ReachesBox(const AABB& box) = 0;
    // Writes the light's entries of slot (0 to 3) of the block (kBlockBytes,
    // cleared by the caller); the other slots stay as they are.
    virtual void FillLightBlock(uint8_t* block, uint32_t slot) = 0;
    // The light's colour at the box; true when it multiplies rather than adds.
    virtual bool GetColorAtBox(const AABB& box, Vec4& colour) = 0;
};

// An environment map (listed by the world while attached).
class IWorldEnvMap
{
public:
    virtual ~IWorldEnvMap() = default;
    // A map without a clip box contains everything.
    virtual bool ContainsBox(const AABB& box) = 0;
    virtual int32_t GetPriority(const AABB& box) = 0;
    virtual CTextureRes* GetCubeTexture() = 0;
};

// A mirror (in the world's local or global slot while enabled).
class IWorldMirror
{
public:
    virtual ~IWorldMirror() = default;
    // The mirror entity: its UpdateView runs after the camera's.
    virtual CEntity& GetMirrorEntity() = 0;
    // The plane {x, y, z, w} in world space.
    virtual Vec4 GetMirrorPlane() = 0;
    virtual float GetReflectionFactor() = 0;
};
