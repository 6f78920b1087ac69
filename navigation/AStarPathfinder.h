#pragma once

// PathLib::CAStarPathfinder: the searcher of one waypoint graph. Three
// searches share its open list (a binary min-heap on the estimated total)
// and its generation counter: FindPath (A* from a start to a goal),
// FloodFill (spreads an island number) and FindTargets (one best-first
// sweep that collects goals in the order reached).
//
// Search state lives in the nodes (predecessor, cost so far, estimated
// total, search and goal generations) and goes stale through the
// generation: a search touches only the nodes it reaches.
//
// Links are admitted when (flags & exclude) == 0 and (flags & include) ==
// include; the cost over a link is extra cost + cost.
//
// Threads: one search at a time per searcher, on the thread that owns the
// graph. The inputs are not checked: start and goal must be non-null nodes
// of the graph or of its registered node sets.

#include "core/Vec2.h"
#include "navigation/PathGraphRecords.h"

#include <cstdint>

namespace PathLib
{
    class CWaypointGraph;

    struct SPathRequest
    {
        CPathNode* start = nullptr;
        uint32_t include = 0;
        uint32_t exclude = 0;
        CPathNode* goal = nullptr;
        // Filled on success, start first, goal last.
        TGraphArray<CPathNode*> path;
    };

    struct SFloodRequest
    {
        CPathNode* start = nullptr;
        uint32_t include = 0;
        uint32_t exclude = 0;
    };

    struct SMultiGoalRequest
    {
        // Copies the nodes into the goals; masks of island numbering (include
        // WIDE, exclude REMOVED | NO_ISLAND | META_OFF); no target.
        SMultiGoalRequest(CPathNode* const* nodes, uint32_t count);

        // Moves the last goal to start and appends it to reached. The goals
        // must not be empty.
        void TakeStart();

        CPathNode* start = nullptr;
        uint32_t include;
        uint32_t exclude;
        // The output: the start, then goals in the order reached.
        TGraphArray<CPathNode*> reached;
        // Consumed: what is left was not reached.
        TGraphArray<CPathNode*> goals;
        // The sweep orders by cost so far plus the planar distance to the
        // target when there is one, by cost so far alone without (the island
        // update gives none; the reached set is the same either way).
        bool hasTarget = false;
        Vec2 target;
    };

    class CAStarPathfinder
    {
    public:
        // The owner is not read by the searches.
        explicit CAStarPathfinder(CWaypointGraph* owner) : m_owner(owner) {}
        CAStarPathfinder(const CAStarPathfinder&) = delete;
        CAStarPathfinder& operator=(const CAStarPathfinder&) = delete;

        // A* with the 3-D distance to the goal as heuristic. True when the
        // goal was reached; the path then holds start .. goal (any length:
        // the parent chain is gathered in a buffer that grows). False leaves
        // the path as it was.
        bool FindPath(SPathRequest& request);
        // Gives every node reachable from the start whose island differs
        // from the start's the start's island. The caller numbers the start.
        void FloodFill(const SFloodRequest& request);
        // True when every goal was reached; else the reached list holds the
        // start and the goals reached, and the goals those that were not.
        bool FindTargets(SMultiGoalRequest& request);

        CWaypointGraph* Owner() const { return m_owner; }
        uint32_t Generation() const { return m_generation; }
        // Empty between searches.
        uint32_t OpenCount() const { return m_open.Count(); }

    private:
        // The start of a search of generation g: no parent, cost 0, pushed.
        void Open(CPathNode* start, uint32_t g);
        void Push(CPathNode* node);
        CPathNode* Pop();
        void SiftUp(uint32_t index);
        void SiftDown(uint32_t index);
        // Re-places a node whose estimated total fell, or pushes it again
        // when it was expanded already.
        void Improve(CPathNode* node);
        // Expands the node's admitted links for a search of generation g;
        // h gives the heuristic of a neighbour.
        template <typename Heuristic>
        void Expand(CPathNode* node, uint32_t include, uint32_t exclude, uint32_t g, Heuristic&& h);

        CWaypointGraph* m_owner;
        TGraphArray<CPathNode*> m_open;
        uint32_t m_generation = 0;
        // FindPath's parent chain, goal first; grows with the longest path.
        TGraphArray<CPathNode*> m_chain;
    };
}
