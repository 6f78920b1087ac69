// NPCs that walk by their steering alone (each frame moved by the desired
// velocity at 2 m/s) around the wall of the walled level: the path's
// completion or its blocking reaches the scripts once.
#include "SteeringFixtures.h"

#include "core/AABB.h"

#include <algorithm>

namespace
{
using SteeringWalk = CSteeringFixture;

// Walks until the path is no longer followed (or the frames run out); the
// frames walked.
int WalkOut(CSteeringFixture& fixture, CSteeringAgent& s, int frames)
{
    int walked = 0;
    while (walked < frames && s.state == PathLib::PATH_FOLLOWING)
    {
        fixture.Walk(s);
        ++walked;
    }
    return walked;
}
} // namespace

TEST_F(SteeringWalk, AnNpcWalksAroundTheWallAndArrivesOnce)
{
    CSteeringAgent& s = Npc(30, Vec3(2, 2, 0));
    ASSERT_EQ(s.MoveTo(Vec3(14, 2, 0), 0.5f, false, 0.0f), 1);
    const int frames = WalkOut(*this, s, 1500);
    EXPECT_LT(frames, 1500);
    EXPECT_EQ(s.state, PathLib::PATH_IDLE);
    const Vec3 p = s.GetAgent()->GetPosition();
    EXPECT_LE((p - Vec3(14, 2, 0)).Length(), 0.55f);
    for (int i = 0; i < 50; ++i)
        Walk(s);
    EXPECT_EQ(Events(), (std::vector<std::string>{"30 2"}));
}

TEST_F(SteeringWalk, TwoNpcsPassEachOtherInTheGap)
{
    CSteeringAgent& a = Npc(31, Vec3(8, 10, 0));
    CSteeringAgent& b = Npc(32, Vec3(13, 10.2f, 0));
    ASSERT_EQ(a.MoveTo(Vec3(13, 10, 0), 0.5f, false, 0.0f), 1);
    ASSERT_EQ(b.MoveTo(Vec3(8, 10, 0), 0.5f, false, 0.0f), 1);
    float closest = 100.0f;
    for (int i = 0; i < 1500 && (a.state == PathLib::PATH_FOLLOWING || b.state == PathLib::PATH_FOLLOWING); ++i)
    {
        if (a.state == PathLib::PATH_FOLLOWING)
            Walk(a);
        if (b.state == PathLib::PATH_FOLLOWING)
            Walk(b);
        closest = std::min(closest, (a.GetAgent()->GetPosition() - b.GetAgent()->GetPosition()).Length());
    }
    std::vector<std::string> events = Events();
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"31 2", "32 2"}));
    EXPECT_GT(closest, 0.3f) << "they kept apart";
}

// An obstacle dropped around a walking NPC hides every point of its path:
// the path is blocked, told once, and the NPC gets out of the obstacle.
TEST_F(SteeringWalk, AnObstacleThatHidesThePathBlocksItOnce)
{
    CSteeringAgent& s = Npc(33, Vec3(2, 2, 0));
    ASSERT_EQ(s.MoveTo(Vec3(14, 2, 0), 0.5f, false, 0.0f), 1);
    for (int i = 0; i < 30; ++i)
        Walk(s);
    const Vec3 p = s.GetAgent()->GetPosition();
    ASSERT_NE(pathfinder.CreateOccluderFromBox(false, AABB(p - Vec3(0.6f, 0.6f, 1), p + Vec3(0.6f, 0.6f, 2)),
                                               Vec3(0, 0, 0), 0),
              -1);
    WalkOut(*this, s, 100);
    EXPECT_EQ(s.state, PathLib::PATH_BLOCKED);
    for (int i = 0; i < 50; ++i)
        Walk(s);
    EXPECT_EQ(Events(), (std::vector<std::string>{"33 3"}));
    EXPECT_TRUE(pathfinder.TestLocation(s.GetAgent()->GetPosition(), 0.0f, 0, -1)) << "out of the obstacle";
}
