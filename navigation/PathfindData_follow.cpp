// Following a planned path, the meta connections an agent holds, and the
// navigation tests made with the agent's own radius and flags.

#include "navigation/PathfindData.h"

#include "navigation/MetaConnectionList.h"
#include "navigation/Navmesh.h"
#include "navigation/PathfindManager.h"
#include "navigation/WaypointGraph.h"

#include <cfloat>
#include <cmath>

namespace PathLib
{
    namespace
    {
        // Height is left out, so a point counts as reached even when the agent stands above or
        // below it. The result stays squared: FollowPath compares it with 0.01, which is 0.1
        // squared.
        float HorizontalDistanceSq(const Vec3& a, const Vec3& b)
        {
            const float dx = a.x - b.x, dy = a.y - b.y;
            return dx * dx + dy * dy;
        }
    }

    void CPathfindData::Bind(CPathfindManager& owner)
    {
        // Both pointers are borrowed. The manager keeps one CNavmesh from its constructor to its
        // destructor, so they stay good across level loads but must not be used after the manager
        // is gone.
        manager = &owner;
        navigation = &owner.GetNavmesh();
    }

    void CPathfindData::StartCustomLink()
    {
        CWaypointGraph* graph = navigation != nullptr ? navigation->GetGraph(graphIndex) : nullptr;
        if (graph == nullptr || customLinkId == kNoLink)
            return;
        if (CCustomLink* link = AsCustomLink(graph->FindLink(customLinkId)))
        {
            // Cleared before Traverse, since the loops in FollowPath test this flag and would
            // otherwise start the same link again. If the link is not found, the flag stays set.
            flags &= ~uint32_t(PRF_CUSTOM_LINK_PENDING);
            link->Traverse(this);
        }
    }

    // Gives the point to steer at in target and moves pathIndex along the path. False means there
    // is nothing to follow or the path is blocked; PRF_FINAL_POINT tells whether target is the
    // path's last point.
    bool CPathfindData::FollowPath(const Vec3& position, Vec3& target)
    {
        if (navigation == nullptr || path.Empty())
            return false;
        CNavmesh& navmesh = *navigation;
        // An index left over from a longer path is pulled back: 7 on a path of 5 points becomes 4.
        // The path is not empty here, so the subtraction cannot wrap.
        if (pathIndex >= path.Count())
            pathIndex = path.Count() - 1;
        const uint32_t last = path.Count() - 1;

        // 1. Points reached (within 0.1 horizontally).
        while (HorizontalDistanceSq(position, path[pathIndex]) <= 0.01f)
        {
            // Returning before the increment keeps path[pathIndex] in range. The target is copied
            // out first, so it does not depend on what OnPathCompleted does to the path.
            if (pathIndex == last)
            {
                target = path[last];
                OnPathCompleted();
                return true;
            }
            // The link starts when its index becomes the current one, that is on reaching the
            // point before it: with customLinkIndex 3, on reaching point 2.
            ++pathIndex;
            if ((flags & PRF_CUSTOM_LINK_PENDING) != 0 && int32_t(pathIndex) == customLinkIndex)
                StartCustomLink();
        }

        // 2. The farthest point ahead in sight, or 3. one of three behind.
        uint32_t j;
        if (navmesh.TestLine(position, path[pathIndex], radius, testFlags))
        {
            // The scan stops at the first hidden point. From index 2, with 3 and 4 in sight, 5
            // hidden and 6 in sight again, j is 4.
            j = pathIndex;
            while (j + 1 < path.Count() && navmesh.TestLine(position, path[j + 1], radius, testFlags))
                ++j;
            // The jump to j may pass over the link's index, so the points in between are checked
            // one by one. Going from 2 to 4 still starts a link at 3. The loop ends once the
            // pending flag is cleared.
            for (uint32_t k = pathIndex + 1; k <= j && (flags & PRF_CUSTOM_LINK_PENDING) != 0; ++k)
            {
                if (int32_t(k) == customLinkIndex)
                    StartCustomLink();
            }
            pathIndex = j;
        }
        else
        {
            // Off the mesh the agent is told to stay where it is. This is not reported as blocked,
            // and the path and its index are kept for the next call.
            if (navmesh.FindTriangle(position) == CNavmesh::kNoTriangle)
            {
                target = position;
                return true;
            }
            bool seen = false;
            j = pathIndex;
            // Nearest first. The test against pathIndex keeps the unsigned subtraction from
            // wrapping: at index 1 only point 0 is tried, at index 0 none. pathIndex itself stays,
            // so the next call looks ahead again.
            for (uint32_t back = 1; back <= 3 && back <= pathIndex && !seen; ++back)
            {
                if (navmesh.TestLine(position, path[pathIndex - back], radius, testFlags))
                {
                    j = pathIndex - back;
                    seen = true;
                }
            }
            if (!seen)
            {
                OnPathBlocked();
                return false;
            }
        }

        // 4. The last point, or 5. the farthest point in sight on the next
        // segment, put on the mesh.
        if (j == last)
        {
            target = path[j];
            flags |= PRF_FINAL_POINT;
            return true;
        }
        // The last point was handled above, so path[j + 1] exists. The halving stops at a span of
        // 0.2 (0.04 squared): a segment 3 long takes four steps, down to 0.1875.
        target = CPathfindManager::LineBisection(navmesh, path[j], path[j + 1], position, radius,
                                                 testFlags | CNavmesh::NO_ENDPOINT, 0.04f);
        float height = 0.0f;
        if (navmesh.GetHeight(target, height))
            target.z = height;
        else
        {
            // Second try for the height, through the triangle the walk finds. If that fails too,
            // target keeps the z from the bisection.
            const uint16_t triangle = navmesh.WalkToTriangle(target, position);
            if (triangle != CNavmesh::kNoTriangle)
                target.z = navmesh.GetTriangleHeight(triangle, Vec2(target.x, target.y));
        }
        // An earlier call may have set the flag; an agent pushed back behind the last point is no
        // longer heading straight for it.
        flags &= ~uint32_t(PRF_FINAL_POINT);
        return true;
    }

    // Returns -1 when CanReach fails, otherwise how far the reached point lies from the target
    // horizontally, 0 for an exact hit. A real distance is never negative, so the two cannot be
    // confused.
    float CPathfindData::CheckTargetReachable(const Vec3& position, const Vec3& target, float maxDistance)
    {
        if (manager == nullptr)
            return -1.0f;
        Vec3 reached;
        if (!manager->CanReach(*this, position, target, maxDistance, &reached))
            return -1.0f;
        if (reached.x == target.x && reached.y == target.y)
            return 0.0f;
        return std::sqrt(HorizontalDistanceSq(reached, target));
    }

    void CPathfindData::UseMetaconnection(int32_t index)
    {
        if (navigation == nullptr)
            return;
        CMetaConnectionList& list = navigation->GetMetaConnections();
        // An agent holds one group at a time, so the old one is given back before the new one is
        // taken. Using the same index again ends with its group disabled, as before.
        if (metaconnectionId != kNone)
            list.EnableGroup(uint32_t(metaconnectionId));
        metaconnectionId = index;
        if (index < 0 || uint32_t(index) >= list.Count())
            return;
        // The group is disabled and the id stored before the action fires, so a completion
        // reported from within the action finds something to release.
        list.DisableGroup(uint32_t(index));
        list.Record(uint32_t(index)).FireAction(this);
    }

    void CPathfindData::OnExternalScriptCompleted()
    {
        // Clearing the id below makes a second completion harmless: the group is enabled once for
        // each use.
        if (metaconnectionId == kNone)
            return;
        if (navigation != nullptr)
            navigation->GetMetaConnections().EnableGroup(uint32_t(metaconnectionId));
        metaconnectionId = kNone;
    }

    void CPathfindData::EnableMetaconnections()
    {
        // The mask bit and metaconnectionsEnabled describe the same state and must change
        // together, here and in DisableMetaconnections.
        excludeMask &= ~GraphFlags::META_LINK;
        metaconnectionsEnabled = 1;
    }

    void CPathfindData::DisableMetaconnections()
    {
        excludeMask |= GraphFlags::META_LINK;
        metaconnectionsEnabled = 0;
    }

    void CPathfindData::OnCustomLinkReached(int32_t index)
    {
        // StartCustomLink clears the pending flag, so a link started from here is not started
        // again by FollowPath.
        if (index == customLinkIndex)
            StartCustomLink();
    }

    void CPathfindData::SetGraphIndex(uint32_t oneBased)
    {
        if (oneBased == 0)
            return;
        // One-based 3 gives graphIndex 2 and test flag bit 10. Zero is refused because the
        // subtraction would wrap; the shift is defined up to 24, which gives bit 31.
        graphIndex = oneBased - 1;
        testFlags |= 1u << (oneBased + 7);
    }

    // ---- Tests

    bool CPathfindData::TestLine(const Vec3& from, const Vec3& to, float testRadius, bool strict)
    {
        const uint32_t lineFlags = strict ? testFlags : testFlags | CNavmesh::NO_ENDPOINT;
        // The manager's route also puts the question to the creature service, leaving out ownerId.
        // Without a manager the navigation is asked directly, and without either the line counts
        // as blocked.
        if (manager != nullptr)
            return manager->TestLine(from, to, testRadius, lineFlags, ownerId);
        return navigation != nullptr && navigation->TestLine(from, to, testRadius, lineFlags);
    }

    bool CPathfindData::TestLocation(const Vec3& point, float testRadius)
    {
        if (manager != nullptr)
            return manager->TestLocation(point, testRadius, testFlags, ownerId);
        return navigation != nullptr && navigation->TestPoint(point, testRadius, testFlags);
    }

    float CPathfindData::GetClearance(const Vec3& point, float testRadius, Vec3& outObstacle)
    {
        // FLT_MAX reads as no obstacle near; outObstacle is not written in this case, so check the
        // result first.
        if (navigation == nullptr)
            return FLT_MAX;
        return navigation->FindNearestPoint(point, testRadius, outObstacle, testFlags);
    }

    float CPathfindData::GetClearanceAhead(const Vec3& point, const Vec3& ahead, float testRadius,
                                           Vec3& outObstacle)
    {
        if (navigation == nullptr)
            return FLT_MAX;
        Vec2 direction(ahead.x - point.x, ahead.y - point.y);
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        // Guards the division below. Only x and y count, so a point straight above or below gives
        // length 0 and takes the undirected search; the negated test also catches NaN.
        if (!(length > 0.0f))
            return navigation->FindNearestPoint(point, testRadius, outObstacle, testFlags);
        direction = Vec2(direction.x / length, direction.y / length);
        return navigation->FindNearestPointDirected(direction, point, testRadius, outObstacle, testFlags);
    }

    bool CPathfindData::FindFreePosition(const Vec3& point, float testRadius, float maxDistance, Vec3& out)
    {
        return navigation != nullptr && navigation->FindSafeLocation(point, testRadius, maxDistance, out, testFlags);
    }

    bool CPathfindData::IsOnNavmesh(const Vec3& point) const
    {
        return navigation != nullptr && navigation->FindTriangle(point) != CNavmesh::kNoTriangle;
    }
}
