#pragma once
// The visibility code's fixed numbers in one place: handle and index
// sentinels, the tolerances of the plane and beam tests, job sizes and the
// list limits. Arithmetic is single precision and built without fused
// multiply-adds, so these values give the same answers everywhere.

#include <cstdint>

// 16-bit handles, cells, sectors and mesh indices: 0xFFFF means none, so at
// most 65535 of each exist.
constexpr uint16_t kVisNone = 0xFFFF;
constexpr uint32_t kVisIndexLimit = 0xFFFF;

// A polygon's plane needs a cross product longer than this.
constexpr float kOccluderPlaneMinLength = 0.001f;
// Vertices within this distance of a BSP splitting plane lie on it.
constexpr float kOccluderBspEpsilon = 0.001f;
// The BSP scores at most this many faces of a node's list (the first in list
// order) as its splitter, so a node costs at most this many passes over its
// list; shorter lists get the exact fewest-cuts choice.
constexpr uint32_t kOccluderBspSplitterCandidates = 64;
// Cutting stops once the set holds this many faces per prepared polygon (at
// least the minimum); further faces are left whole behind the plane, so the
// tree's size, and its build's work, stay bounded by the input's.
constexpr uint32_t kOccluderBspFacesPerPolygon = 16;
constexpr uint32_t kOccluderBspMinFaceBudget = 1024;
// Vertices within this distance of a beam-tree plane lie on it.
constexpr float kBeamSplitEpsilon = 0.1f;
// An occluder whose plane passes closer than this to the eye is skipped.
constexpr float kOccluderEyeDistance = 0.25f;
// A sun-tree occluder whose normal is this close to perpendicular to the
// sun direction is skipped.
constexpr float kOccluderSunDotLimit = 0.001f;
// Normals not longer than this are degenerate (fallback (1, 0, 0)).
constexpr float kBeamDegenerateLength = 1e-7f;
// Squared cross-product length below which a sun silhouette edge gives no
// plane, and below which a directional beam edge gives none.
constexpr float kSunSilhouetteMinLengthSq = 0.001f;
constexpr float kDirectionalEdgeMinLengthSq = 0.0001f;
// The sun tree's eye lies this far along the sun direction.
constexpr float kSunEyeDistance = 10000.0f;

// Front-to-back occluder leaves kept per pass.
constexpr uint32_t kMaxOccluderLeaves = 1000;
// Entries of the beam tree's box-test stack.
constexpr uint32_t kBeamTestStackSize = 512;
// Cells per gathering job, handles a gathering job keeps, handles per
// render-list job.
constexpr uint32_t kGatherCellsPerJob = 50;
constexpr uint32_t kGatherLocalHandles = 8096;
constexpr uint32_t kRenderListJobHandles = 50;

// View masks handed to the owners with each drawn object.
constexpr uint16_t kViewMaskNone = 0;
constexpr uint16_t kViewMaskCamera = 1;
constexpr uint16_t kViewMaskShadow = 2;
constexpr uint16_t kViewMaskMirror = 4;
constexpr uint16_t kViewMaskAlways = kViewMaskCamera | kViewMaskShadow;

// The script enum "EAlwaysVisibleLevel".
enum EAlwaysVisibleLevel : int32_t
{
    EAVL_None = 0,
    EAVL_Normal = 1,
    EAVL_Menu = 2,
};
