#pragma once

// Texture residency by view distance. Every frame the renderer finds, for
// every texture handle, the smallest distance at which the frame uses it.
// Two-level textures within range whose main image is not loaded go into the
// streaming service's list; main images of textures out of range stay loaded
// until the memory they hold passes a budget, and then the oldest are
// dropped back to their reduced images.
//
// One frame: BeginFrame, AddDrawRecord for every draw record the bucket fill
// walks, the extra uses (SetDistance, LowerDistance, PropagateRemaps), then
// UpdateResidency over the texture table.
//
// Threads: the render job only.

#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Vec3.h"
#include "render/GpuRecords.h"
#include "render/GpuTable.h"
#include "render/streaming/AsyncIO.h"

#include <cfloat>
#include <cstdint>
#include <functional>
#include <utility>

struct SDrawRecord;

// The bucket whose records always count their real distance under "r_vis" 1.
constexpr uint32_t kDistanceBucketAlwaysMeasured = 45;
constexpr float kFarDistance = FLT_MAX;

struct SResidencySettings
{
    float range = 40.0f;            // "r_tex_in_range", whole units
    uint64_t budgetBytes = 300ull << 20;   // "r_tex_lru_size" MiB
    int32_t vis = 2;                // "r_vis"
};

class CTextureResidency
{
public:
    // Grows the distance array to textureCount (it never shrinks). Without
    // keepDistances every distance becomes kFarDistance; with it only the
    // entries added since the last frame, the others keep last frame's.
    void BeginFrame(uint32_t textureCount, bool keepDistances);
    // One draw record of the fill: its vertex texture gets distance 0 (set),
    // each pixel texture the smaller of its distance and the record's (0
    // under "r_vis" 1 outside bucket 45; else the distance from the camera
    // to the record's box when it tests its bounds, else 0).
    void AddDrawRecord(const SDrawRecord& record, const Vec3& camera, int32_t vis);
    // Sets a distance (handles outside the array are ignored).
    void SetDistance(uint16_t handle, float distance);
    // Lowers a distance to at most distance.
    void LowerDistance(uint16_t handle, float distance);
    // Every replacement takes the distance of the texture it stands for.
    // remaps: {texture, replacement} pairs.
    void PropagateRemaps(const TDynArray<std::pair<uint16_t, uint16_t>>& remaps);

    // Residency over handles 1 .. count - 1 of two-level, requested records:
    // out of range and not kept resident, a loaded main image joins the
    // eviction list; otherwise an unloaded one gets a streaming entry and a
    // loaded one leaves the eviction list. Then the eviction list is walked
    // from its newest entry: from the first entry at which the sum of main
    // image bytes passes the budget, that entry and every older one are
    // evicted through evict (which must release the main image). skipMips
    // gives a streaming entry's top levels to skip. Returns the number of
    // streaming entries (GetStreamingList).
    uint32_t UpdateResidency(TGpuTable<STexture>& textures, const SResidencySettings& settings,
                             const std::function<uint8_t(const STexture&)>& skipMips,
                             const std::function<void(uint16_t, STexture&)>& evict);

    // Takes a handle off the eviction list (its texture is released).
    void Forget(uint16_t handle);
    void ClearEvictionList();

    float GetDistance(uint16_t handle) const { return handle < m_distances.Count() ? m_distances[handle] : kFarDistance; }
    uint32_t GetDistanceCount() const { return m_distances.Count(); }
    const TDynArray<uint32_t>& GetEvictionList() const { return m_eviction; }
    const TDynArray<SStreamEntry>& GetStreamingList() const { return m_streaming; }
    // Main images evicted so far.
    uint64_t GetEvictedCount() const { return m_evicted; }

private:
    TDynArray<float, TaggedAllocator<23>> m_distances;
    TDynArray<uint32_t> m_eviction;   // oldest first
    // Per handle: 1 while on the eviction list (membership without a search).
    TDynArray<uint8_t, TaggedAllocator<23>> m_listed;
    TDynArray<SStreamEntry> m_streaming;
    uint64_t m_evicted = 0;
};

// The distance from a point to an axis-aligned box (0 inside).
float DistanceToBox(const Vec3& point, const float boxMin[3], const float boxMax[3]);
