#pragma once

// The frame's local lights as draw records: per light its deferred-light
// permutation, its volume mesh, its volume matrix and inside test for each
// view, and one 64-bit state key by which the lists sort (larger first),
// so that lights sharing culling, shader and mesh lie next to each other.
//
// Key bytes: 0 the camera is inside the volume in view 1; 1 inside in view
// 0; 2 the volume mesh slot; 3 to 6 the permutation's shader program
// handle; 7 zero.
//
// Pure functions of their inputs; the renderer builds the lists on the
// render job.

#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "render/FrameRecords.h"

#include <cstdint>

struct SLightDraw
{
    Matrix44 volume[2];      // volume world transform x view-projection, per view
    float shape[4];
    float position[4];       // view space, w 0
    float side[4];           // view space (angle tubes)
    float forward[4];        // view space
    uint64_t key;
    const SRenderLight* light;
};

using TLightDrawList = TDynArray<SLightDraw>;

// What a light's record needs of the frame: the camera matrix (world to
// view space), each view's view-projection and near-corner distance, the
// volume scales of the point, spot and tube meshes, and the two variables.
struct SLightListView
{
    Matrix44 camera;
    Matrix44 viewProjection[2];
    float nearCorner[2] = {};
    float meshScale[3] = {};
    int32_t forceInside = 0;     // "r_lights_force_cam_inter": 1 outside, 2 inside
    bool shadowFiltering = false;
};

// Permutation flags of the deferred-light table.
enum ELightFlag : uint32_t
{
    LIGHT_FLAG_SHADOWS = 1,
    LIGHT_FLAG_PROJECTOR = 2,
    LIGHT_FLAG_CLIP_BOX = 4,
    LIGHT_FLAG_SPOT_SHADOWS = 8,
    LIGHT_FLAG_SHADOW_FILTERING = 16,
    LIGHT_FLAG_MODULATOR = 32,
};

// A negative intensity with negative light mode 1.
bool IsMultiplicativeLight(const SRenderLight& light);
uint32_t LightFlags(const SRenderLight& light, bool shadowFiltering);
// The deferred-light table entry: flags + subtype x 64 + kind x 256.
uint32_t LightPermutationIndex(const SRenderLight& light, bool shadowFiltering);
// The mesh slot of a light kind (angle tubes use the tube).
uint32_t LightMeshSlot(int32_t kind);

// Axis r of the light's orientation: 0 side, 1 forward, 2 up.
inline Vec3 LightAxis(const SRenderLight& light, int r)
{
    return {light.orientation[r][0], light.orientation[r][1], light.orientation[r][2]};
}

// The record of light (kinds 0 to 3) drawn with shader program handle.
void BuildLightDraw(const SRenderLight& light, const SLightListView& view, uint16_t shader, SLightDraw& out);

// The sort order: larger keys first.
inline bool CompareLightDraws(const SLightDraw& a, const SLightDraw& b)
{
    return a.key > b.key;
}
