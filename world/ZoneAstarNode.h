#pragma once
// The search records a flyer zone carries for the agents' flyer-zone graph.
// They are plain data: the graph (agents/FlyerZoneGraph.h) fills and reads
// them, the world only owns them as part of each CFlyerZone.
//
// A node with n links has a distance table over n + 1 points: point 0 is the
// zone's centre, point k (1 <= k <= n) the crossing point of link k - 1; the
// straight 3D distance between points a < b is at b(b - 1)/2 + a.

#include "core/DynArray.h"
#include "core/Vec3.h"

#include <cstdint>

namespace ZoneAstar
{
class CNode;

// One crossing between a zone and one neighbour, with the state the search
// writes on it (valid only while `stamp` is the current search's).
struct SZoneLink
{
    CNode* node = nullptr;
    Vec3 point{0.0f, 0.0f, 0.0f};
    // The search that last wrote cost and from; -1 before any.
    int32_t stamp = -1;
    // Best route length from the start to point; -1 once the crossing is
    // closed in that search.
    float cost = 0.0f;
    // The zone this one was entered from on that route; null for the start.
    CNode* from = nullptr;
};

class CNode
{
public:
    // The last search that offered the node to its acceptor and was refused.
    int32_t acceptStamp = -1;
    TDynArray<float> distances;
    // One per neighbour, in the order of the zone's neighbour list.
    TDynArray<SZoneLink> links;
    // The connected component; -1 until the graph numbers it.
    int32_t component = -1;

    // Index of point pair a < b (or b < a) in distances; a == b has none.
    static uint32_t DistanceIndex(uint32_t a, uint32_t b)
    {
        if (a > b)
        {
            const uint32_t t = a;
            a = b;
            b = t;
        }
        return b * (b - 1) / 2 + a;
    }
};
} // namespace ZoneAstar
