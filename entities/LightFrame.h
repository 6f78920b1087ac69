#pragma once
// What the placed lights, probes and rain boxes need of the frame being
// prepared and of the texture manager, kept behind two small faces so that
// the kinds never reach the renderer or the resource system themselves: the
// program answers them from its renderer and resources, tests from fakes.
//
// Threads: IEntityLightFrame from the render-list gather jobs (several at
// once: AddLightRecord, AddRainBoxRecord and AddShadowCasters must be safe
// to call concurrently), GetSunCurveValue also from the post-tick jobs;
// IEntityTextures on the main thread.

#include "core/Matrix44.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>

class CTextureRes;
struct SRenderLight;
struct SRenderRainBox;

class IEntityLightFrame
{
public:
    virtual ~IEntityLightFrame() = default;
    // Appends a copy of a finished light record to the frame's light array.
    virtual void AddLightRecord(const SRenderLight& record) = 0;
    // Appends a copy of a rain box's record to the frame's rain boxes.
    virtual void AddRainBoxRecord(const SRenderRainBox& record) {}
    // Grows the frame's shadow-caster count by n and answers the count
    // before (the light's first caster).
    virtual uint32_t AddShadowCasters(uint32_t n) = 0;
    // The shadow atlas in texels (0 x 0: no atlas).
    virtual void GetShadowAtlasSize(uint32_t& width, uint32_t& height) = 0;
    // The back buffer in pixels.
    virtual void GetScreenSize(float& width, float& height) = 0;
    // The scene's sun intensity curve now; 1 without a curve.
    virtual float GetSunCurveValue() { return 1.0f; }
    // Sends render command `id` with the payload (the probe's capture
    // request, which the renderer reads and ignores).
    virtual void SendCommand(uint32_t id, const void* payload, uint32_t size) {}
};

// Textures by name, each answer holding one reference the caller gives back
// with Release.
class IEntityTextures
{
public:
    virtual ~IEntityTextures() = default;
    // The texture of a data path; the manager's default when nothing loads;
    // null when there is no texture manager.
    virtual CTextureRes* Get(const String& path) = 0;
    // One of the resource set's fixed textures ("black_cube", "blank_d");
    // null when there is none.
    virtual CTextureRes* GetFixed(const char* name) = 0;
    virtual bool IsDefault(const CTextureRes* texture) = 0;
    // The renderer's kinds of texture image that GetKind tells apart.
    static constexpr uint32_t kFlatKind = 2;
    static constexpr uint32_t kCubeKind = 3;

    // The renderer's kind of the texture's image: kFlatKind (two-dimensional),
    // kCubeKind, 0 unknown.
    virtual uint32_t GetKind(const CTextureRes* texture) = 0;
    virtual void Release(CTextureRes* texture) = 0;
};
