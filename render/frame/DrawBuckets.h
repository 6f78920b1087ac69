#pragma once

// The 49 draw buckets: once per frame the render job puts a reference to
// every draw record of the frame's eight render lists into the bucket the
// record names, and sorts the buckets whose order matters; the passes then
// draw whole buckets, or slices of them, at fixed points of the frame.
//
// An entry is (render-list index) | (record index << 16). Buckets keep
// their storage from frame to frame (growth: twice the capacity plus two),
// so a steady frame allocates nothing.
//
// Sort keys are unsigned 64-bit values, smaller drawn first:
// - state key: instance geometry << 48 | constant buffer << 32 | shader << 16
//   | geometry, so records sharing state play back to back;
// - near-first depth key: the coarse logarithmic depth range of the record
//   (the top ten bits of its depth's order-preserving image) in bits 48..57,
//   then instance geometry, constant buffer and shader;
// - far-first depth key: the full order-preserving image of the depth in the
//   low 32 bits.
// Depths are measured along a row of the camera's world matrix (the third,
// four elements) from the centre of the record's bounds, plus its depth bias.

#include "core/DynArray.h"
#include "core/Memory.h"
#include "render/RenderList.h"

#include <cstdint>

constexpr uint32_t kDrawBucketCount = 49;

// Buckets the frame passes address by number.
enum EDrawBucket : uint32_t
{
    // The mirror pass: the scene's meshes, then the sky, each plain and
    // alpha-tested.
    BUCKET_MIRROR = 1,
    BUCKET_MIRROR_ALPHA_TEST = 2,
    BUCKET_MIRROR_SKY = 3,
    BUCKET_MIRROR_SKY_ALPHA_TEST = 4,
    BUCKET_OCCLUSION_QUERIES = 25,
    BUCKET_OUTLINES = 26,
    BUCKET_TRANSLUCENT = 29,
    BUCKET_TRANSLUCENT_GUN = 30,
    BUCKET_TRANSLUCENT_GUN2 = 31,
    BUCKET_TRANSLUCENT_GUN_LATE = 32,
    BUCKET_TRANSLUCENT_33 = 33,
    BUCKET_TRANSLUCENT_34 = 34,
    BUCKET_TRANSLUCENT_35 = 35,
    BUCKET_POST_PROCESS = 36,
    BUCKET_OVERLAY_37 = 37,
    BUCKET_OVERLAY_38 = 38,
    BUCKET_HUD = 39,
    BUCKET_HUD_REFRACTION = 40,
    BUCKET_HUD_41 = 41,
    BUCKET_HUD_42 = 42,
    BUCKET_HUD_43 = 43,
    BUCKET_CONSOLE = 44,
    BUCKET_SHADOW_CASCADES = 45,
    BUCKET_SHADOW_MAPS = 46,
    BUCKET_PANELS = 47,
    BUCKET_ANIMATIX_TEXT = 48,
};

using TDrawBucket = TDynArray<uint32_t, TaggedAllocator<MEMTAG_RENDER>>;

inline uint32_t MakeBucketEntry(uint32_t list, uint32_t record)
{
    return list | (record << 16);
}
inline uint32_t EntryList(uint32_t entry)
{
    return entry & 0xFFFFu;
}
inline uint32_t EntryRecord(uint32_t entry)
{
    return entry >> 16;
}

// How a bucket is ordered before it is drawn.
enum class ESortKind : uint8_t
{
    NearFirstMain,    // near-first depth key along the main camera
    NearFirstMirror,  // near-first depth key along the mirror camera
    FarFirst,         // far-first depth key along the main camera
    State,            // state key
    Existing,         // the key the producer wrote
};

struct SBucketSort
{
    uint8_t bucket;
    ESortKind kind;
};

// The sorted buckets, in the order they are sorted ("r_sort" on).
extern const SBucketSort kBucketSorts[];
extern const uint32_t kBucketSortCount;

uint64_t StateSortKey(const SDrawRecord& record);
// row: the third row of the camera's world matrix (x, y, z, w).
uint64_t NearFirstDepthKey(const SDrawRecord& record, const float row[4]);
uint64_t FarFirstDepthKey(const SDrawRecord& record, const float row[4]);
