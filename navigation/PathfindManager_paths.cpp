// Path requests: planning (a straight line when the goal is in sight, else
// A* between the start's and the goal's nodes, with substitute goals),
// adapting a path to a moved goal, reachability, and shortening by string
// pulling. Every test uses the request's radius and test flags.

#include "navigation/PathfindManager.h"

#include "navigation/WaypointGraph.h"

#include <algorithm>

namespace PathLib
{
    namespace
    {
        // The id stored for a step whose link was not found.
        constexpr uint32_t kMissingLink = 0xFFFFFFFFu;
    }

    // On success data.path holds the start, the positions of the A* nodes and the end point. Each
    // failure returns before the path is cleared, so an earlier path survives a failed request.
    bool CPathfindManager::FindPath(CPathfindData& data)
    {
        data.Bind(*this);
        CNavmesh& navmesh = *m_navmesh;
        const float radius = data.radius;
        const uint32_t flags = data.testFlags;
        if (navmesh.TestLine(data.start, data.goal, radius, flags))
        {
            data.path.Clear();
            data.path.Reserve(2);
            data.path.PushBack(data.start);
            data.path.PushBack(data.goal);
            return true;
        }
        if (!navmesh.TestPoint(data.start, radius, flags))
            return false;
        CWaypointGraph* graph = GraphOf(data);
        CPathNode* startNode = graph != nullptr ? FindStartNode(data.start, data) : nullptr;
        // A missing graph and a start without a reachable node are reported the same way, through
        // OnOutOfNavGraph.
        if (startNode == nullptr)
        {
            data.OnOutOfNavGraph();
            return false;
        }
        const int16_t island = startNode->island;
        const bool allowSubstitute = (data.flags & PRF_ALLOW_SUBSTITUTE) != 0;
        // A negative limit means no distance bound for the island node search.
        const float limit = (data.flags & PRF_LIMIT_SUBSTITUTE) != 0 ? data.substituteRange : -1.0f;

        CPathNode* goalNode = nullptr;
        Vec3 end = data.goal;
        bool substitute = false;
        // A free goal can still end up without a node when none on the start's island reaches it.
        // That case falls through to the island search below, just like a blocked goal.
        if (navmesh.TestPoint(data.goal, radius, flags))
            goalNode = FindReachableNode(data.goal, data, island);
        else
        {
            if (!allowSubstitute)
                return false;
            Vec3 free;
            if (navmesh.FindSafeLocation(data.goal, radius, std::min(radius + 1.5f, limit), free, flags))
            {
                goalNode = FindReachableNode(free, data, island);
                // The free spot replaces the goal only if a node on the start's island reaches it;
                // otherwise end stays at the real goal for the next fallback to work from.
                if (goalNode != nullptr)
                {
                    end = free;
                    substitute = true;
                }
            }
        }
        if (goalNode == nullptr)
        {
            // FindReachableNode takes an island of zero or less as any island, but the island
            // search compares ids exactly, so it needs a real one.
            if (!allowSubstitute || island <= 0)
                return false;
            goalNode = FindIslandNode(data.goal, data, island, limit);
            if (goalNode == nullptr)
                return false;
            // The path ends as far from the node towards the goal as the line tests allow, to
            // within 0.5 units.
            end = LineBisection(navmesh, goalNode->position, data.goal, goalNode->position, radius, flags, 0.25f);
            substitute = true;
        }
        // ExtendPath reads this flag: only a path with a substitute goal may later be stretched
        // towards a goal it cannot fully reach.
        if (substitute)
            data.flags |= PRF_SUBSTITUTE_GOAL;

        SPathRequest request;
        request.start = startNode;
        request.goal = goalNode;
        request.include = data.includeMask;
        request.exclude = data.excludeMask;
        if (!graph->Searcher().FindPath(request))
            return false;
        const uint32_t n = request.path.Count();
        data.path.Clear();
        // Two extra slots for start and end. Node i of the request therefore sits at index i + 1
        // of data.path, an offset that matters for customLinkIndex.
        data.path.Reserve(n + 2);
        data.path.PushBack(data.start);
        bool custom = false;
        for (CPathNode* node : request.path)
        {
            data.path.PushBack(node->position);
            custom = custom || (node->flags & GraphFlags::CUSTOM) != 0;
        }
        data.path.PushBack(end);

        // Link ids are recorded only when a custom node or a path weight needs them. Entry i joins
        // nodes i and i + 1, so four nodes give three entries, and a link not found still takes a
        // slot to keep the indices aligned.
        if (custom || data.pathWeight != 0.0f)
        {
            data.pathLinks.Clear();
            for (uint32_t i = 0; i + 1 < n; ++i)
            {
                CPathLink* link = request.path[i]->FindLinkTo(request.path[i + 1]);
                data.pathLinks.PushBack(link != nullptr ? link->id : kMissingLink);
                // Added to the link's existing extra cost, not assigned: a weight of 0.5 on a link
                // of cost 50 adds 25.
                if (link != nullptr && data.pathWeight != 0.0f)
                    link->extraCost += data.pathWeight * link->cost;
            }
        }
        if (custom && n > 1)
        {
            // Looks for the first pair of neighbouring custom nodes whose link really is a custom
            // link, and reserves that one only. Pairs that merely carry the flag are passed over.
            // The ids are present because a custom node also triggers the recording above.
            for (uint32_t i = 0; i + 1 < n; ++i)
            {
                if ((request.path[i]->flags & request.path[i + 1]->flags & GraphFlags::CUSTOM) == 0)
                    continue;
                CCustomLink* link = AsCustomLink(graph->FindLink(data.pathLinks[i]));
                if (link == nullptr)
                    continue;
                link->Reserve(&data);
                data.customLinkId = link->id;
                // A link that begins at the first node is traversed at once, so it is no longer
                // pending. A later one is remembered by its node index, which in data.path is the
                // point just before the link's first node.
                if (i == 0)
                {
                    link->Traverse(&data);
                    data.flags &= ~uint32_t(PRF_CUSTOM_LINK_PENDING);
                }
                else
                    data.customLinkIndex = int32_t(i);
                break;
            }
        }
        return true;
    }

    // Adapts an existing path to a moved goal without running A*. False means the path could not
    // be adapted; true may also mean that it was deliberately left as it is.
    bool CPathfindManager::ExtendPath(CPathfindData& data)
    {
        CNavmesh& navmesh = *m_navmesh;
        const float radius = data.radius;
        const uint32_t flags = data.testFlags;
        if (navmesh.TestLine(data.start, data.goal, radius, flags))
        {
            // The old path's links are released before the path is replaced, and the progress
            // index returns to the new start.
            data.ReleasePathLinks();
            data.pathIndex = 0;
            data.path.Clear();
            data.path.PushBack(data.start);
            data.path.PushBack(data.goal);
            return true;
        }
        // Checked after the direct line, so even a kept path gives way once the goal is in plain
        // reach.
        if ((data.flags & PRF_KEEP_PATH) != 0)
            return true;
        if (data.path.Empty())
            return false;
        const Vec3 last = data.path.Back();
        Vec3 end = data.goal;
        if (!navmesh.TestLine(last, data.goal, radius, flags))
        {
            if ((data.flags & PRF_SUBSTITUTE_GOAL) == 0)
                return false;
            // The real goal may have become reachable: search again.
            if (navmesh.TestPoint(data.goal, radius, 0) && CanReach(data, data.start, data.goal, -1.0f, nullptr))
                return false;
            end = LineBisection(navmesh, last, data.goal, last, radius, flags, 0.16f);
        }
        // Walks back from the end while the previous point also has a clear line to the new end,
        // never past the point at pathIndex. With five points, pathIndex 1 and a clear line from
        // points 3 and 2 but not 1, k stops at 2 and the path becomes points 0, 1, 2 and the end.
        uint32_t k = data.path.Count() - 1;
        const uint32_t lastIndex = k;
        while (k > data.pathIndex && navmesh.TestLine(data.path[k - 1], end, radius, flags))
            --k;
        if (k == lastIndex)
            data.path.PushBack(end);
        else
        {
            data.path[k + 1] = end;
            data.path.Resize(k + 2);
        }
        return true;
    }

    // Answers from islands and line tests, without A*. With a maxDistance of zero or more it is
    // enough to get that close to the target; a negative one asks for a node with a clear line to
    // it. Out, which may be null, is written only on success.
    bool CPathfindManager::CanReach(CPathfindData& data, const Vec3& from, const Vec3& to, float maxDistance,
                                    Vec3* out)
    {
        CNavmesh& navmesh = *m_navmesh;
        if (navmesh.TestLine(from, to, data.radius, data.testFlags))
        {
            if (out != nullptr)
                *out = to;
            return true;
        }
        if (!navmesh.TestPoint(from, data.radius, data.testFlags))
            return false;
        CPathNode* startNode = FindStartNode(from, data);
        if (startNode == nullptr)
            return false;
        const int16_t island = startNode->island;
        // With a maxDistance of 50, nodes up to 60 units from the target are considered. One 56
        // units away must have a clear line to the spot 6 units closer, where the 50 begins.
        CPathNode* node = maxDistance >= 0.0f && island > 0 ? FindIslandNodeWithinReach(to, data, island, maxDistance)
                                                            : FindReachableNode(to, data, island);
        if (node == nullptr)
            return false;
        if (out != nullptr)
            *out = LineBisection(navmesh, node->position, to, node->position, data.radius, data.testFlags, 0.25f);
        return true;
    }

    // Two points leave nothing to drop, and paths beyond the local buffer's size are left
    // unshortened.
    void CPathfindManager::ShortenPath(CPathfindData& data)
    {
        const uint32_t n = data.path.Count();
        if (n < 3 || n > kMaxPullPoints)
            return;
        Vec3 pulled[kMaxPullPoints];
        if ((data.flags & PRF_CUSTOM_LINK_PENDING) != 0 && data.customLinkIndex >= 0)
        {
            // Only up to the pending custom link: the points after it belong
            // to the far side of the connection.
            const uint32_t m = std::min(uint32_t(data.customLinkIndex) + 1, n);
            if (m <= 2)
                return;
            const uint32_t c = PullString(data, data.path.Data(), m, pulled);
            if (c >= m)
                return;
            for (uint32_t i = 0; i < c; ++i)
                data.path[i] = pulled[i];
            // Closes the gap of m - c points. Copying upwards is needed because each target lies
            // below its source. With m 4, c 2 and 7 points, point 4 moves to 2, 5 to 3 and 6 to 4,
            // and customLinkIndex drops by the same two.
            for (uint32_t i = m; i < n; ++i)
                data.path[i - (m - c)] = data.path[i];
            data.path.Resize(n - (m - c));
            data.customLinkIndex -= int32_t(m - c);
            return;
        }
        const uint32_t c = PullString(data, data.path.Data(), n, pulled);
        if (c < n)
            data.path.Assign(pulled, c);
    }

    // Greedy string pulling: from each kept point, jump to the farthest later point the probing
    // finds in sight. First and last points are always kept. Every round consumes at least one
    // point, so out needs room for count points at most.
    uint32_t CPathfindManager::PullString(CPathfindData& data, const Vec3* points, uint32_t count, Vec3* out)
    {
        if (count == 0)
            return 0;
        CNavmesh& navmesh = *m_navmesh;
        auto sees = [&](const Vec3& from, const Vec3& to) {
            return navmesh.TestLine(from, to, data.radius, data.testFlags);
        };
        uint32_t written = 0;
        out[written++] = points[0];
        uint32_t i = 1;
        while (i < count)
        {
            // Steps count from the last kept point, so step s means points[i + s - 1]. Step 1 is
            // taken as seen without a test, as it is the original path's next point, and this
            // guarantees progress.
            const Vec3 from = out[written - 1];
            // Doubling probes, then a binary search between the last step
            // seen (h) and the first not seen (l).
            uint32_t h = 1;
            uint32_t l;
            for (;;)
            {
                l = 2 * h;
                if (l > count - i)
                {
                    // One step past the last point serves as the unseen bound, so the binary
                    // search can still settle on the last point.
                    l = count - i + 1;
                    break;
                }
                if (!sees(from, points[i + l - 1]))
                    break;
                h = l;
            }
            // Assumes that sight, once lost, stays lost, so a visible point beyond a hidden one
            // can be missed. With six points where point 0 sees up to 3, the probes hit 2, miss 4,
            // then hit 3; from 3 the last point is seen, leaving 0, 3 and 5.
            while (l - h > 1)
            {
                const uint32_t middle = (h + l) / 2;
                if (sees(from, points[i + middle - 1]))
                    h = middle;
                else
                    l = middle;
            }
            i += h;
            out[written++] = points[i - 1];
        }
        return written;
    }
}
