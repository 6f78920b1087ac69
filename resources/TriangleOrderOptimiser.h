#pragma once

#include <cstdint>

// Reorders an indexed triangle list for a post-transform vertex cache.
//
// Fans are built greedily around one vertex at a time under a weighted score
// (misses of the fan, live triangles of the vertex, age of the vertex in the
// cache); the cache model is a 14-entry FIFO. The finished order is then
// interleaved block by block so that the cost model's two vertex units, which
// take turns every 256 triangles, each see a contiguous run of it. The output
// always holds the same triangles as the input, each with its corners in the
// input order. Scratch memory is allocated per call; any thread may call.

struct STriangleOrderWeights
{
    float missWeight = 1.0f;   // A: per cache miss of the fan
    float liveWeight = 0.5f;   // B: per live triangle of the vertex (subtracted)
    float ageWeight = 1.3f;    // C: per cache entry older than the vertex, over 14
};

// Next state of the generator: state * 279470273 mod (2^32 - 5), in 64 bits.
// A zero state stays zero.
uint32_t NextRandom(uint32_t* state);

// Misses of the order in output under the two-unit FIFO model (triangles
// 0..255 on unit 0, 256..511 on unit 1, and so on).
uint32_t CountCacheMisses(const uint32_t* indices, uint32_t triangleCount);

// Writes 3 * triangleCount indices into output (which must not alias indices)
// in the order the weights give, interleaved by blocks of blockSize triangles
// (a block size of 0 is taken as 256).
void OptimizeTriangleOrderWithWeights(const uint32_t* indices, uint32_t triangleCount,
                                      const STriangleOrderWeights& weights, uint32_t* output,
                                      uint32_t blockSize);

// Runs the default weights and *trials random variations around the best so
// far (null or 0: the defaults only), leaves the best order in output and
// returns its miss count.
uint32_t OptimizeTriangleOrder(const uint32_t* indices, uint32_t triangleCount, const uint32_t* trials,
                               uint32_t* output, uint32_t blockSize);

// 16-bit index buffers: widened, optimised with one trial and blocks of 256,
// and written back in place. A count that is not a multiple of three leaves
// the trailing indices where they are.
void OptimizeIndexBuffer(uint32_t indexCount, uint16_t* indices);
