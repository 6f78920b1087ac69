/*
 * Reorders a triangle list so that vertices are used again while a small FIFO vertex cache still
 * holds them. A greedy pass emits all unused triangles around one vertex at a time and picks the
 * next vertex by a weighted score of misses, live triangles and cache age. The result is cut into
 * blocks taken alternately from its two halves, to suit a cost count that models two caches fed in
 * turn. An optional search repeats this with random weights and keeps the cheapest. Triangles keep
 * their corner order; only their sequence changes.
 */
#include "resources/TriangleOrderOptimiser.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kCacheSize = 14;
constexpr uint32_t kUnitRun = 256;
// 1 / 14, the inverse of kCacheSize: the two have to change together, or the age term no longer
// spans 0 to 1 times its weight.
constexpr float kInverseCacheSize = 0.071428575f;

// Sorts the values ascending and drops the repeats; returns the new count.
uint32_t SortUnique(std::vector<uint32_t>& values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return uint32_t(values.size());
}

// FIFO of vertex indices, oldest first.
class CVertexFifo
{
public:
    bool Contains(uint32_t vertex) const
    {
        for (uint32_t i = 0; i < m_count; ++i)
            if (m_entries[i] == vertex)
                return true;
        return false;
    }

    // Index of the first occurrence from the oldest end, or the length.
    uint32_t Age(uint32_t vertex) const
    {
        for (uint32_t i = 0; i < m_count; ++i)
            if (m_entries[i] == vertex)
                return i;
        return m_count;
    }

    void Push(uint32_t vertex)
    {
        // When full, the entry at index 0 is shifted out, so the entries stay in order of arrival
        // and an index can serve as an age.
        if (m_count == kCacheSize)
        {
            std::memmove(m_entries, m_entries + 1, (kCacheSize - 1) * sizeof(uint32_t));
            --m_count;
        }
        m_entries[m_count++] = vertex;
    }

    // Misses of the triangle against the cache as it stands before it.
    uint32_t Misses(const uint32_t* corners) const
    {
        uint32_t misses = 0;
        for (int k = 0; k < 3; ++k)
            if (!Contains(corners[k]))
                ++misses;
        return misses;
    }

    // Tests the triangle, pushes its missing corners in corner order and
    // returns the misses; a repeated missing corner is pushed and counted twice.
    uint32_t PushTriangleToCache(const uint32_t* corners)
    {
        // All three corners are tested before any is pushed, because a push can evict another
        // corner and turn its hit into a miss.
        bool missing[3];
        uint32_t misses = 0;
        for (int k = 0; k < 3; ++k)
        {
            missing[k] = !Contains(corners[k]);
            misses += missing[k] ? 1 : 0;
        }
        for (int k = 0; k < 3; ++k)
            if (missing[k])
                Push(corners[k]);
        return misses;
    }

    uint32_t Count() const { return m_count; }
    uint32_t Entry(uint32_t i) const { return m_entries[i]; }

private:
    uint32_t m_entries[kCacheSize] = {};
    uint32_t m_count = 0;
};

// Greedy ordering over an index array that it views without copying, so the array has to outlive
// it. A triangle is live until Fan writes it out; m_liveCounts[v] is the number of live triangles
// touching v.
class COptimiser
{
public:
    COptimiser(const uint32_t* indices, uint32_t triangleCount, const STriangleOrderWeights& weights)
        : m_indices(indices), m_triangleCount(triangleCount), m_weights(weights)
    {
    }

    void Run(uint32_t* output)
    {
        BuildVertexTriangleLists();
        std::vector<uint32_t> remaining(m_indices, m_indices + 3 * m_triangleCount);
        SortUnique(remaining);

        CVertexFifo cache;
        uint32_t written = 0;
        std::vector<uint32_t> noted;
        // Each pass ends with at least one triangle written, since the chosen vertex has a live
        // one; that is what makes the loop finish.
        while (!remaining.empty())
        {
            uint32_t vertex = ChooseFanVertex(cache, remaining);
            // The fan's corners are noted before it is emitted, because emitting clears the live
            // flags that LiveTriangles goes by. Only these vertices can have run out of triangles,
            // so only they are tested for removal.
            noted.clear();
            for (uint32_t t : LiveTriangles(vertex))
                noted.insert(noted.end(), m_indices + 3 * t, m_indices + 3 * t + 3);
            EmitVertexFan(vertex, cache, output, written);
            SortUnique(noted);
            for (uint32_t v : noted)
            {
                if (m_liveCounts[v] != 0)
                    continue;
                // Erasing keeps the list sorted, which this binary search relies on.
                auto found = std::lower_bound(remaining.begin(), remaining.end(), v);
                if (found != remaining.end() && *found == v)
                    remaining.erase(found);
            }
        }
    }

private:
    void BuildVertexTriangleLists()
    {
        uint32_t largest = 0;
        for (uint32_t i = 0; i < 3 * m_triangleCount; ++i)
            largest = std::max(largest, m_indices[i]);
        // Counts go in at v + 1 and running sums turn them into starts, so the triangles of v lie
        // from m_offsets[v] up to m_offsets[v + 1]. Triangles (0, 1, 2) and (2, 1, 3) give counts
        // 1, 2, 2, 1 and offsets 0, 1, 3, 5, 6.
        m_offsets.assign(static_cast<size_t>(largest) + 2, 0);
        m_liveCounts.assign(static_cast<size_t>(largest) + 1, 0);
        for (uint32_t t = 0; t < m_triangleCount; ++t)
            ForDistinctCorners(t, [&](uint32_t v) { ++m_offsets[v + 1]; });
        for (size_t v = 1; v < m_offsets.size(); ++v)
            m_offsets[v] += m_offsets[v - 1];
        m_lists.assign(m_offsets.back(), 0);
        // A copy serves as the write positions, so m_offsets keeps the starts.
        std::vector<uint32_t> fill(m_offsets.begin(), m_offsets.end() - 1);
        for (uint32_t t = 0; t < m_triangleCount; ++t)
            ForDistinctCorners(t, [&](uint32_t v) {
                m_lists[fill[v]++] = t;
                ++m_liveCounts[v];
            });
        m_live.assign(m_triangleCount, 1);
    }

    // Visits a repeated corner once: (5, 5, 7) visits 5 and 7. Lists and live counts both go
    // through here, so a count falls by exactly what it rose.
    template <typename F>
    void ForDistinctCorners(uint32_t t, F&& visit) const
    {
        const uint32_t* c = m_indices + 3 * t;
        visit(c[0]);
        if (c[1] != c[0])
            visit(c[1]);
        if (c[2] != c[0] && c[2] != c[1])
            visit(c[2]);
    }

    std::vector<uint32_t> LiveTriangles(uint32_t vertex) const
    {
        std::vector<uint32_t> live;
        for (uint32_t i = m_offsets[vertex]; i < m_offsets[vertex + 1]; ++i)
            if (m_live[m_lists[i]])
                live.push_back(m_lists[i]);
        return live;
    }

    // Emits (or, without output, only simulates) the fan of the vertex:
    // the candidate with the fewest misses first, the earliest on ties.
    uint32_t Fan(uint32_t vertex, CVertexFifo& cache, uint32_t* output, uint32_t* written)
    {
        // A simulation changes only the cache it is given, which is why ChooseFanVertex passes a
        // copy. Misses are counted again for every pick, as each pushed triangle changes the cache
        // for the rest.
        std::vector<uint32_t> candidates = LiveTriangles(vertex);
        uint32_t misses = 0;
        while (!candidates.empty())
        {
            size_t best = 0;
            uint32_t bestMisses = cache.Misses(m_indices + 3 * candidates[0]);
            // Zero misses cannot be beaten, so the search stops there.
            for (size_t i = 1; i < candidates.size() && bestMisses != 0; ++i)
            {
                uint32_t m = cache.Misses(m_indices + 3 * candidates[i]);
                if (m < bestMisses)
                {
                    best = i;
                    bestMisses = m;
                }
            }
            uint32_t t = candidates[best];
            misses += cache.PushTriangleToCache(m_indices + 3 * t);
            if (output)
            {
                m_live[t] = 0;
                ForDistinctCorners(t, [&](uint32_t v) { --m_liveCounts[v]; });
                std::memcpy(output + *written, m_indices + 3 * t, 3 * sizeof(uint32_t));
                *written += 3;
            }
            // The last candidate fills the gap, so later ties follow this changed order, not the
            // triangle order.
            candidates[best] = candidates.back();
            candidates.pop_back();
        }
        return misses;
    }

    void EmitVertexFan(uint32_t vertex, CVertexFifo& cache, uint32_t* output, uint32_t& written)
    {
        Fan(vertex, cache, output, &written);
    }

    // The lowest score among cached vertices with live triangles wins, the oldest entry on ties.
    // If there is none, the remaining vertex with the fewest live triangles is taken, the lowest
    // index on ties because the list is sorted.
    uint32_t ChooseFanVertex(const CVertexFifo& cache, const std::vector<uint32_t>& remaining)
    {
        bool found = false;
        float bestScore = 0.0f;
        uint32_t bestVertex = 0;
        for (uint32_t e = 0; e < cache.Count(); ++e)
        {
            uint32_t vertex = cache.Entry(e);
            if (m_liveCounts[vertex] == 0)
                continue;
            CVertexFifo simulated = cache;
            uint32_t misses = Fan(vertex, simulated, nullptr, nullptr);
            uint32_t live = m_liveCounts[vertex];
            // Measured after the simulated fan and from the oldest end: 0 is the next to be
            // evicted. A vertex that the fan itself pushed out gets 14, and so the whole
            // ageWeight.
            uint32_t age = simulated.Age(vertex);
            float score = static_cast<float>(misses) * m_weights.missWeight -
                          static_cast<float>(live) * m_weights.liveWeight;
            float ageTerm = static_cast<float>(age) * m_weights.ageWeight;
            ageTerm = ageTerm * kInverseCacheSize;
            score = score + ageTerm;
            if (!found || score < bestScore)
            {
                found = true;
                bestScore = score;
                bestVertex = vertex;
            }
        }
        if (found)
            return bestVertex;
        uint32_t fewest = 0;
        for (uint32_t v : remaining)
        {
            if (!found || m_liveCounts[v] < fewest)
            {
                found = true;
                fewest = m_liveCounts[v];
                bestVertex = v;
            }
        }
        return bestVertex;
    }

    const uint32_t* m_indices;
    uint32_t m_triangleCount;
    STriangleOrderWeights m_weights;
    std::vector<uint32_t> m_offsets;
    std::vector<uint32_t> m_lists;
    std::vector<uint32_t> m_liveCounts;
    std::vector<uint8_t> m_live;
};

// Interleaves blocks from two sources; see the header.
void InterleaveBlocks(std::vector<uint32_t>& order, uint32_t triangleCount, uint32_t blockSize, uint32_t* output)
{
    // 1000 triangles in blocks of 256 make 4 blocks, written 0, 2, 1, 3; 5 blocks are written 2,
    // 0, 3, 1, 4. An odd count starts with the upper half so that the last block, which may be
    // short, is still written last and the others stay aligned.
    uint32_t blocks = (triangleCount + blockSize - 1) / blockSize;
    uint32_t half = blocks / 2;
    uint32_t first = (blocks % 2 == 0) ? 0 : half;
    uint32_t firstEnd = (blocks % 2 == 0) ? half : blocks;
    uint32_t second = (blocks % 2 == 0) ? half : 0;
    uint32_t secondEnd = (blocks % 2 == 0) ? blocks : half;
    uint32_t written = 0;
    auto copyBlock = [&](uint32_t block) {
        uint32_t start = block * blockSize;
        uint32_t count = std::min(blockSize, triangleCount - start);
        std::memcpy(output + written, order.data() + 3 * static_cast<size_t>(start), 3 * count * sizeof(uint32_t));
        written += 3 * count;
    };
    bool takeFirst = true;
    while (first < firstEnd || second < secondEnd)
    {
        if ((takeFirst && first < firstEnd) || second >= secondEnd)
            copyBlock(first++);
        else
            copyBlock(second++);
        takeFirst = !takeFirst;
    }
}
}

// The product is taken in 64 bits so the modulo is exact. The state must not be 0, which would
// stay 0; from 1 the next value is 279470273.
uint32_t NextRandom(uint32_t* state)
{
    *state = static_cast<uint32_t>((static_cast<uint64_t>(*state) * 279470273u) % 4294967291u);
    return *state;
}

uint32_t CountCacheMisses(const uint32_t* indices, uint32_t triangleCount)
{
    CVertexFifo units[2];
    uint32_t misses = 0;
    // Triangles 0 to 255 go to the first unit, 256 to 511 to the second, 512 onwards to the first
    // again, which still holds what its earlier run left.
    for (uint32_t t = 0; t < triangleCount; ++t)
        misses += units[(t / kUnitRun) % 2].PushTriangleToCache(indices + 3 * t);
    return misses;
}

void OptimizeTriangleOrderWithWeights(const uint32_t* indices, uint32_t triangleCount,
                                      const STriangleOrderWeights& weights, uint32_t* output,
                                      uint32_t blockSize)
{
    if (triangleCount == 0)
        return;
    if (blockSize == 0)
        blockSize = kUnitRun;
    std::vector<uint32_t> order(3 * static_cast<size_t>(triangleCount), 0xFFFFFFFFu);
    COptimiser(indices, triangleCount, weights).Run(order.data());
    InterleaveBlocks(order, triangleCount, blockSize, output);
}

uint32_t OptimizeTriangleOrder(const uint32_t* indices, uint32_t triangleCount, const uint32_t* trials,
                               uint32_t* output, uint32_t blockSize)
{
    STriangleOrderWeights best;
    // The indices are read again for each trial after output has been written, so the two must not
    // overlap.
    OptimizeTriangleOrderWithWeights(indices, triangleCount, best, output, blockSize);
    uint32_t bestCost = CountCacheMisses(output, triangleCount);
    if (trials == nullptr || *trials == 0)
        return bestCost;

    uint32_t state = 1;
    for (uint32_t trial = 0; trial < *trials; ++trial)
    {
        STriangleOrderWeights candidate;
        // Each weight moves from the best so far by -0.5 to 0.45 in steps of 0.05. The first draw,
        // 279470273, leaves 13 modulo 20 and adds 0.15. The fixed starting state makes every run
        // repeat the same trials.
        candidate.missWeight = static_cast<float>(NextRandom(&state) % 20) * 0.05f - 0.5f + best.missWeight;
        candidate.liveWeight = static_cast<float>(NextRandom(&state) % 20) * 0.05f - 0.5f + best.liveWeight;
        candidate.ageWeight = static_cast<float>(NextRandom(&state) % 20) * 0.05f - 0.5f + best.ageWeight;
        OptimizeTriangleOrderWithWeights(indices, triangleCount, candidate, output, blockSize);
        uint32_t cost = CountCacheMisses(output, triangleCount);
        // An equal cost is accepted too, so the search can drift across weights that do equally
        // well.
        if (cost <= bestCost)
        {
            bestCost = cost;
            best = candidate;
        }
    }
    // The output holds the last trial, which may not be the best, so the best weights are run once
    // more.
    OptimizeTriangleOrderWithWeights(indices, triangleCount, best, output, blockSize);
    return CountCacheMisses(output, triangleCount);
}

void OptimizeIndexBuffer(uint32_t indexCount, uint16_t* indices)
{
    uint32_t triangles = indexCount / 3;
    if (triangles == 0)
        return;
    // The 32-bit copy keeps the source apart from the result. One or two indices beyond the last
    // whole triangle stay as they are.
    std::vector<uint32_t> wide(indices, indices + 3 * static_cast<size_t>(triangles));
    std::vector<uint32_t> out(wide.size());
    uint32_t one = 1;
    OptimizeTriangleOrder(wide.data(), triangles, &one, out.data(), kUnitRun);
    for (size_t i = 0; i < out.size(); ++i)
        indices[i] = static_cast<uint16_t>(out[i]);
}
