// COccludersGroup: the members of a multi-shape model, each asked only when
// its box passes the question's pre-test.

#include "navigation/Occluder.h"

namespace PathLib
{
    COccludersGroup::COccludersGroup(bool persistent) : m_persistent(persistent) { m_members.Reserve(3); }

    // The group owns its members, since AddOccluder took them out of their unique_ptr, so they are
    // freed here.
    COccludersGroup::~COccludersGroup()
    {
        for (COccluder* member : m_members)
            delete member;
    }

    // Takes ownership of the member, which must not be null because its box is read unchecked. Two
    // opposite corners are enough to make the group's box cover the member's.
    void COccludersGroup::AddOccluder(std::unique_ptr<COccluder> member)
    {
        box.AddPoint(member->box.min);
        box.AddPoint(member->box.max);
        // Released only after its box was read, as release() leaves the pointer null.
        m_members.PushBack(member.release());
    }

    namespace
    {
        // Whether every member that passes the pre-test passes the test.
        template <typename PreTest, typename Test>
        bool AllPass(const TDynArray<COccluder*>& members, PreTest&& preTest, Test&& test)
        {
            for (COccluder* member : members)
            {
                // The box check runs first, so a member it rejects is not asked, and the first
                // failure ends the loop. If A is rejected by the box check and B fails, neither
                // A's nor C's test runs.
                if (preTest(member->box) && !test(*member))
                    return false;
            }
            // Also reached with no members at all: an empty group blocks nothing.
            return true;
        }

        // The smallest answer below FLT_MAX of the members that pass the
        // pre-test; ask(member, outs) answers into the outs given.
        template <typename PreTest, typename Ask>
        float Smallest(const TDynArray<COccluder*>& members, Vec3& outA, Vec3& outB, PreTest&& preTest, Ask&& ask)
        {
            float best = FLT_MAX;
            for (COccluder* member : members)
            {
                if (!preTest(member->box))
                    continue;
                // Fresh outs for each member, so one that writes points but loses the comparison
                // can't overwrite the winner's.
                Vec3 a, b;
                const float distance = ask(*member, a, b);
                // Strictly less, so on a tie the earlier member stays. Answers 5, FLT_MAX, 3, 3
                // end with 3 and the third member's points; with no answer below FLT_MAX, outA and
                // outB stay untouched.
                if (distance < best)
                {
                    best = distance;
                    outA = a;
                    outB = b;
                }
            }
            return best;
        }
    }

    bool COccludersGroup::TestLine(const Vec3& start, const Vec3& end)
    {
        return AllPass(
            m_members, [&](const AABB& b) { return SOccluderBoxTests::MeetsSegment(b, start, end, 0.0f); },
            [&](COccluder& m) { return m.TestLine(start, end); });
    }

    // The pre-test gets the same radius as the member's own test; with TestLine's 0 it could skip
    // a member that only the swept width touches.
    bool COccludersGroup::TestLineSwept(const Vec3& start, const Vec3& end, float radius)
    {
        return AllPass(
            m_members, [&](const AABB& b) { return SOccluderBoxTests::MeetsSegment(b, start, end, radius); },
            [&](COccluder& m) { return m.TestLineSwept(start, end, radius); });
    }

    bool COccludersGroup::TestLocation(const Vec3& point, float radius)
    {
        return AllPass(
            m_members, [&](const AABB& b) { return SOccluderBoxTests::MeetsDisc(b, point, radius); },
            [&](COccluder& m) { return m.TestLocation(point, radius); });
    }

    bool COccludersGroup::TestPoint(const Vec3& point)
    {
        return AllPass(
            m_members, [&](const AABB& b) { return SOccluderBoxTests::HoldsPoint(b, point); },
            [&](COccluder& m) { return m.TestPoint(point); });
    }

    float COccludersGroup::GetSegmentDistance(const Vec3& start, const Vec3& end, float radius, Vec3& outOnSegment,
                                              Vec3& outOnOccluder)
    {
        return Smallest(
            m_members, outOnSegment, outOnOccluder,
            [&](const AABB& b) { return SOccluderBoxTests::MeetsSegment(b, start, end, radius); },
            [&](COccluder& m, Vec3& a, Vec3& b) { return m.GetSegmentDistance(start, end, radius, a, b); });
    }

    float COccludersGroup::GetNearestPoint(const Vec3& point, float radius, Vec3& out)
    {
        Vec3 unused;
        return Smallest(
            m_members, out, unused, [&](const AABB& b) { return SOccluderBoxTests::MeetsDisc(b, point, radius); },
            [&](COccluder& m, Vec3& a, Vec3&) { return m.GetNearestPoint(point, radius, a); });
    }

    float COccludersGroup::GetNearestPointAhead(const Vec2& direction, const Vec3& point, float radius, Vec3& out)
    {
        Vec3 unused;
        return Smallest(
            m_members, out, unused, [&](const AABB& b) { return SOccluderBoxTests::MeetsDisc(b, point, radius); },
            [&](COccluder& m, Vec3& a, Vec3&) { return m.GetNearestPointAhead(direction, point, radius, a); });
    }

    bool COccludersGroup::FindFreePosition(CNavmesh& navmesh, const Vec3& point, float radius, Vec3& out)
    {
        // The first member whose box holds the point and whose TestPoint refuses it settles the
        // answer: its result is returned even when false, and later members are not asked.
        for (COccluder* member : m_members)
        {
            if (SOccluderBoxTests::HoldsPoint(member->box, point) && !member->TestPoint(point))
                return member->FindFreePosition(navmesh, point, radius, out);
        }
        // No member refuses the point, so out is left unwritten.
        return true;
    }
}
