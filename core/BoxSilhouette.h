#pragma once

// Outlines of a box-shaped volume (a frustum or a box, corners numbered as in
// CFrustum) seen along a direction. A user forms a 6-bit mask from the planes of a
// CFrustum built with SetFromMatrix: bit k is set when plane k's normal has a
// positive dot product with the direction. The entry of that mask is the loop of
// corner indices between the faces in the mask and those outside it (the first
// corner not repeated), or no corners when those edges do not form one loop of
// 1 to 6 edges.

#include <cstdint>

struct SBoxSilhouetteTable
{
    static constexpr int kMaskCount = 64;
    static constexpr int kIndexCount = 240;

    uint32_t offsets[kMaskCount]; // start of each entry in indices
    uint32_t counts[kMaskCount];  // 0, 4 or 6 corners
    uint32_t indices[kIndexCount];
};

// Fills the table; always returns true.
bool BuildBoxSilhouetteTable(SBoxSilhouetteTable& table);

// The process-wide table, built on first use and read-only afterwards; safe to call
// from any thread.
const SBoxSilhouetteTable& GetBoxSilhouetteTable();
