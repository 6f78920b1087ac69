#pragma once

// The renderer's per-frame view state: the six camera sets derived from the
// frame's camera block, the sizes and view range every pass reads, and the
// view constant block every shader reads at constant slot 0. Rewritten by
// CRenderer::PrepareFrame on the render job; nothing here survives a frame
// except what the next PrepareFrame overwrites (the camera sets, kept while
// their inputs stay).

#include "core/Matrix44.h"
#include "render/RenderFrameData.h"

#include <cstdint>

constexpr uint32_t kCameraSetCount = 6;

enum ECameraSet : uint32_t
{
    CAMERA_MAIN = 0,
    CAMERA_MAIN_DECAL = 1,    // main with the decal depth bias
    CAMERA_SCREEN = 2,        // output pixels to clip space
    CAMERA_WEAPON = 3,
    CAMERA_WEAPON_DECAL = 4,
    CAMERA_MIRROR = 5,
};

// One camera set: per view (0..2) the view-projection, the projection and
// their inverses, and the camera matrix (world to view space) with its
// inverse (the camera's world matrix, whose fourth row is its position),
// which the views share.
struct SCameraSet
{
    enum : uint32_t
    {
        VIEW_PROJECTION = 0,
        PROJECTION = 3,
        INVERSE_PROJECTION = 6,
        INVERSE_VIEW_PROJECTION = 9,
        CAMERA = 12,
        CAMERA_WORLD = 13,
        MATRIX_COUNT = 14,
    };
    Matrix44 m[MATRIX_COUNT];

    const Matrix44& ViewProjection(uint32_t view) const { return m[VIEW_PROJECTION + view]; }
    const Matrix44& Projection(uint32_t view) const { return m[PROJECTION + view]; }
    const Matrix44& InverseProjection(uint32_t view) const { return m[INVERSE_PROJECTION + view]; }
};

// Fills the six sets from the frame's camera block: 0 and 3 as the block
// gives them (main and weapon), 1 and 4 with the decal depth biases added to
// the projection's depth term and the view-projection recomputed, 2 the
// screen set for an output of outputWidth x outputHeight, 5 the mirror
// (the same for every view). Inverses by cofactors; a singular matrix
// inverts to the identity.
void BuildCameraSets(const SRenderCameraBlock& camera, uint32_t outputWidth, uint32_t outputHeight,
                     float decalBias, float weaponDecalBias, SCameraSet sets[kCameraSetCount]);

// The sets last built and what they were built from: a frame whose camera
// block, output size and biases are those of the last keeps its sets (a
// still camera, every menu frame) instead of inverting them all again.
class CCameraSetMemo
{
public:
    // Builds sets as BuildCameraSets does, unless the inputs equal those of
    // the last build into them; true when it built.
    bool Build(const SRenderCameraBlock& camera, uint32_t outputWidth, uint32_t outputHeight, float decalBias,
               float weaponDecalBias, SCameraSet sets[kCameraSetCount]);
    // The sets were written by other code: the next Build builds.
    void Forget() { m_valid = false; }

private:
    // The block last built from: only its matrices are compared (the sets
    // read nothing else of it).
    SRenderCameraBlock m_camera;
    uint32_t m_outputWidth = 0;
    uint32_t m_outputHeight = 0;
    float m_decalBias = 0.0f;
    float m_weaponDecalBias = 0.0f;
    bool m_valid = false;
};

struct SFrameView
{
    uint32_t renderWidth = 0;
    uint32_t renderHeight = 0;
    uint32_t outputWidth = 0;
    uint32_t outputHeight = 0;
    // Left, top, width, height in output pixels.
    int32_t hudRegion[4] = {};
    uint8_t gBufferVariant = 1;
    float mipBias = 0.0f;
    // The text run last rendered this frame, or the negated video id.
    int32_t currentAnimatixItem = 0;
    // From the eye to a corner of the near plane, views 0 and 1.
    float nearCornerDistance[2] = {};
    uint32_t firstView = 0;
    uint32_t endView = 1;
    // The mirror pass drew this frame: target 27 holds the reflection.
    bool mirrorDrawn = false;
    // The frame's mirror is on (its mode and blend above 0, something in
    // its buckets): the shaders get its blend whether or not the pass drew,
    // as it is skipped only when no surface composed reads the reflection.
    bool mirrorOn = false;
    // The stencil bits that records drawn since the frame cleared the views'
    // depth targets may have set (any target: more bits only skip less).
    // While stencilKnown holds, records are drawn into a view's depth target
    // (the G-buffer and compose passes) and one whose stencil test passes
    // nowhere under these bits is left out: the water's compose tests the
    // mark its masks leave, and with them not drawn it would shade nothing.
    uint8_t stencilMarks = 0;
    bool stencilKnown = false;
    // Bit v: view v's light target (10 + v) owes the clear deferred lighting
    // gives it when no sun or ambient light draws. The clear is made by the
    // first pass that draws into the target or reads it (the lights, a
    // compose that draws a record, the tone map with post-processing); the
    // sun shafts' clear of the whole target settles it. Kept across frames
    // until then, so the target never shows what the clear would have hidden.
    uint8_t lightClearOwed = 0;
};

constexpr uint32_t kViewRegisterCount = 38;

// The view constant block: 38 registers of four floats (608 bytes).
// Matrices are stored transposed: register i of a matrix is its column i.
struct SViewConstants
{
    float r[kViewRegisterCount][4] = {};
};
static_assert(sizeof(SViewConstants) == 608, "the view constants are 38 registers of 16 bytes");
