#pragma once

// A fixed pool of 200 occlusion queries for the lens flares. A flare looks
// its entry up by id every frame (Find); an entry not looked up in this
// frame or the one before goes to the next flare that needs one (least
// recently used first, lowest index on ties). The render-list playback
// brackets the flare's test draw with Begin and End; Update folds a finished
// sample count into a smoothed visibility 0..1. Results are polled without
// flushing and never waited for: while a query is in flight a flare keeps
// its last visibility and further Begin/End requests are ignored. A reused
// entry whose query is still in flight reads that old result as its own.
//
// An entry whose query could not be created has no test: Begin and End skip
// it and Update makes it fully visible.
//
// Threads: the render job (the thread that owns the device).

#include "platform/gpu/Device.h"

#include <cstdint>

class COcclusionQueryCache
{
public:
    static constexpr uint32_t kEntryCount = 200;

    struct SEntry
    {
        int32_t key = -1;              // owning flare id; -1 free
        uint64_t lastUsedFrame = 0;
        float visibility = 0.0f;
        uint16_t queryIndex = 0;       // equals the entry's position
        int32_t state = 0;             // 0 idle, 1 begun, 2 ended and waiting
    };

    // Resets every entry and creates the queries on gpu (not owned; must
    // outlive ReleaseQueries).
    void Init(gpu::CDevice& gpu);
    // Releases the queries; the entries stay.
    void Release();

    // The entry of key, taking over a free or idle one when key has none;
    // null when all 200 were used in this frame or the previous one.
    // frame: the renderer's frame number, counting from 1.
    SEntry* Find(int32_t key, uint64_t frame);
    void Begin(uint16_t queryIndex);
    void End(uint16_t queryIndex);
    // totalSamples: the samples of a fully visible test square; timeStep in
    // seconds.
    void Update(SEntry& entry, uint32_t totalSamples, float fadeSpeed, float timeStep);

    const SEntry& GetEntry(uint32_t index) const { return m_entries[index]; }

    // What the cache has done since it was made: lookups answered with an
    // entry, tests begun and results folded into a visibility.
    struct SCounts
    {
        uint64_t lookups = 0;
        uint64_t begun = 0;
        uint64_t results = 0;
    };
    const SCounts& GetCounts() const { return m_counts; }
    // Entries owned by a flare.
    uint32_t CountOwnedEntries() const;

    // The query objects (the device services of the cache).
    void ClearQueries();
    void CreateQueries(gpu::CDevice& gpu);
    void ReleaseQueries();
    void BeginQuery(uint32_t index);
    void EndQuery(uint32_t index);
    // True with the sample count when the result was there.
    bool GetQueryResult(uint32_t index, uint64_t& samples);

private:
    gpu::CDevice* m_gpu = nullptr;
    SEntry m_entries[kEntryCount];
    gpu::QueryHandle m_queries[kEntryCount];
    SCounts m_counts;
};
