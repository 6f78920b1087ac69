// QPhysic's navigation queries from scripts over a scripted navigation and
// agents: the flags of the line and location tests, the agent's radius for
// a negative one, the safe-position rings in their order, meta
// connections, the capsule distance and the refusal of positions that are
// not finite numbers.

#include "ScriptApiFixture.h"

#include "script/api/ScriptAgents.h"
#include "support/RecordingMessageSink.h"

#include <cmath>
#include <functional>
#include <set>

namespace
{
// Formats with %g, which keeps six significant digits and drops trailing zeros, so 1.4142135 is
// written 1.41421 and 5.0 just 5. The expected strings in the tests are in this form.
std::string PointText(const Vec3& p)
{
    // The longest %g text of a widened float has 12 characters, such as -1.23457e-38, so three of
    // them with brackets, spaces and the terminator take 41 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "(%g %g %g)", double(p.x), double(p.y), double(p.z));
    return text;
}

// A floor at height 0 over x, y in [-10, 10] (none elsewhere) whose
// answers the test scripts; every call noted.
class CScriptedNavigation : public IScriptNavigation
{
public:
    // In call order, growing until a test clears it. GetHeightAt and GetHeight add no entry, so an
    // empty list does not rule out that a floor height was asked for.
    std::vector<std::string> calls;
    bool linePasses = true;
    bool creaturesPass = true;
    // Which points are safe (all when unset).
    std::function<bool(const Vec3&)> safe;

    // The edge belongs to the floor: x = 10 is on it, x = 11 is not. A NaN coordinate fails the
    // comparison and counts as off the floor.
    static bool OnFloor(const Vec3& p) { return std::fabs(p.x) <= 10.0f && std::fabs(p.y) <= 10.0f; }

    bool TestLine(const Vec3& from, const Vec3& to, float radius, uint32_t flags, int32_t excluded) override
    {
        // The radius is cut to the first four characters of its six-decimal text: 0.5 gives 0.50,
        // 0.8 gives 0.80 and -1 gives -1.0. Flags are written in decimal, so 0x10000 reads 65536.
        calls.push_back("line " + PointText(from) + " " + PointText(to) + " r " + std::to_string(radius).substr(0, 4) +
                        " flags " + std::to_string(flags) + " ex " + std::to_string(excluded));
        return linePasses;
    }
    bool TestLocation(const Vec3& point, float radius, uint32_t flags, int32_t excluded) override
    {
        calls.push_back("location " + PointText(point) + " r " + std::to_string(radius).substr(0, 4));
        // The call is noted before the answer, so refused points are in the list too. The safe
        // predicate is consulted just for points on the floor and cannot make a point beyond it
        // pass.
        return OnFloor(point) && (!safe || safe(point));
    }
    bool TestCreatureLine(const Vec3& from, const Vec3& to, float radius, int32_t excluded) override
    {
        calls.push_back("creature line ex " + std::to_string(excluded));
        return creaturesPass;
    }
    bool TestCreaturePoint(const Vec3& point, float radius, int32_t excluded) override
    {
        calls.push_back("creature point ex " + std::to_string(excluded));
        return creaturesPass;
    }
    bool GetHeightAt(const Vec3& point, float bottom, float top, float& height) override
    {
        // The window from bottom to top must contain the floor's height 0, ends included. On
        // failure height is left as the caller had it.
        if (!OnFloor(point) || bottom > 0.0f || top < 0.0f)
            return false;
        height = 0.0f;
        return true;
    }
    bool GetHeight(const Vec3& point, float& height) override
    {
        // Looks one unit up and down: from z 0.75 the window is -0.25 to 1.75 and finds the floor,
        // from z 5 it is 4 to 6 and does not.
        return GetHeightAt(point, point.z - 1.0f, point.z + 1.0f, height);
    }
    bool GetHeightAlong(const Vec3& target, const Vec3& start, float& height) override
    {
        calls.push_back("along " + PointText(target));
        // The window is wide enough that x and y alone decide for ordinary heights. The start is
        // neither used nor noted.
        return GetHeightAt(target, -1e9f, 1e9f, height);
    }
    int32_t SpawnMetaConnection(const Vec3& from, const Vec3& to, int32_t scriptId, int16_t flags, uint32_t mask,
                                float cost, int32_t group) override
    {
        calls.push_back("meta " + PointText(from) + " " + PointText(to) + " " + std::to_string(scriptId) + " " +
                        std::to_string(flags) + " " + std::to_string(mask) + " " + std::to_string(int(cost)) + " " +
                        std::to_string(group));
        // A zero mask is answered with -1 although the call has been noted, so a test can tell a
        // refusal by the navigation from a call that did not reach it.
        return mask == 0 ? -1 : 4;
    }
    void DestroyMetaConnection(int32_t id) override { calls.push_back("destroy " + std::to_string(id)); }
};

// Agent 7: radius 0.8, height 2, standing at (1, 1, 0).
class COneAgent : public IScriptAgents
{
public:
    bool GetAgent(uint32_t id, SScriptAgentView& out) override
    {
        if (id != 7)
            return false;
        out.id = 7;
        out.position = Vec3(1, 1, 0);
        out.radius = 0.8f;
        out.height = 2.0f;
        return true;
    }
};

// Hooks the fakes in after the base set-up and unhooks them before the base tear-down. They are
// members of this class and are destroyed before its base part, so no pointer to them may stay
// set.
class ScriptApiNavigationTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_api.GetState().SetNavigation(&navigation);
        m_api.SetAgents(&agents);
    }
    void TearDown() override
    {
        m_api.SetAgents(nullptr);
        m_api.GetState().SetNavigation(nullptr);
        ScriptApiTest::TearDown();
    }
    Vec3 EvalVec(const std::string& expr)
    {
        // The expression runs once and its result is kept in a script global; evaluating it for
        // each component would triple the noted calls. q_V stays set afterwards, and the
        // safe-position test reads it again.
        Run("q_V <- " + expr);
        return Vec3(Eval("q_V.X").ToFloat(), Eval("q_V.Y").ToFloat(), Eval("q_V.Z").ToFloat());
    }

    CScriptedNavigation navigation;
    COneAgent agents;
    CRecordingMessageSink sink;
};

TEST_F(ScriptApiNavigationTest, TheLineTestAsksWhatItsFlagsSay)
{
    struct SCase
    {
        const char* what;
        const char* flags;
        // The first two are the fake's answers, the third the script's result. An answer of false
        // beside an expected true shows that this question was not asked, as with creatures in the
        // first case.
        bool line, creatures, expected;
        std::vector<std::string> calls;
    } cases[] = {
        {"the geometry alone", "0", true, false, true, {"line (0 0 0) (5 0 0) r 0.50 flags 0 ex -1"}},
        {"blocked geometry", "0", false, true, false, {"line (0 0 0) (5 0 0) r 0.50 flags 0 ex -1"}},
        {"no geometry", "0x20000", false, false, true, {}},
        {"creatures only", "0x30000", false, false, false, {"creature line ex 3"}},
        {"both", "0x10000", true, true, true,
         {"line (0 0 0) (5 0 0) r 0.50 flags 65536 ex -1", "creature line ex 3"}},
        {"start put on the mesh", "0x40000", true, true, true, {"line (0 0 0) (5 0 0) r 0.50 flags 262144 ex -1"}},
    };
    for (const SCase& c : cases)
    {
        navigation.calls.clear();
        navigation.linePasses = c.line;
        navigation.creaturesPass = c.creatures;
        // The start stands half a unit over the floor: only NO_STARTPOINT_Z
        // puts it on the mesh (the others pass it as it is, below as 0).
        const std::string z = std::string(c.flags) == "0x40000" ? "0.5" : "0.0";
        EXPECT_EQ(Eval("QPhysic.TestLine(0.0, 0.0, " + z + ", 5.0, 0.0, 0.0, 0.5, " + c.flags + ", 3)").ToBool(),
                  c.expected)
            << c.what;
        // Compares the whole list, so it also fixes that geometry is asked before creatures. The
        // agent, 3, is excluded from the creature test, while the geometry test gets -1.
        EXPECT_EQ(navigation.calls, c.calls) << c.what;
    }
    // Without a mesh under the start, NO_STARTPOINT_Z fails at once.
    navigation.calls.clear();
    EXPECT_FALSE(Eval("QPhysic.TestLine(50.0, 0.0, 0.0, 5.0, 0.0, 0.0, 0.5, 0x40000, -1)").ToBool());
    EXPECT_TRUE(navigation.calls.empty());
}

TEST_F(ScriptApiNavigationTest, ANegativeRadiusIsTheAgentsOwn)
{
    struct SCase
    {
        const char* radius;
        const char* agent;
        // The first four characters of the radius as the fake notes it, which is why an unknown
        // agent's zero is written 0.00.
        const char* used;
    } cases[] = {
        {"-1.0", "7", "0.80"}, // the agent's
        {"-1.0", "-1", "-1.0"}, // no agent named: unchanged
        {"-1.0", "9", "0.00"}, // no such agent
        {"0.25", "7", "0.25"}, // a radius of its own
    };
    for (const auto& c : cases)
    {
        navigation.calls.clear();
        Eval(std::string("QPhysic.TestLine(0.0, 0.0, 0.0, 1.0, 0.0, 0.0, ") + c.radius + ", 0, " + c.agent + ")");
        Eval(std::string("QPhysic.TestLocation(0.0, 0.0, 0.0, ") + c.radius + ", 0, " + c.agent + ")");
        // Flags of 0 ask for geometry alone, hence one entry from each call. This has to stop the
        // test on failure, because the next lines index both entries.
        ASSERT_EQ(navigation.calls.size(), 2u);
        EXPECT_NE(navigation.calls[0].find(std::string("r ") + c.used), std::string::npos) << navigation.calls[0];
        EXPECT_NE(navigation.calls[1].find(std::string("r ") + c.used), std::string::npos) << navigation.calls[1];
    }
}

TEST_F(ScriptApiNavigationTest, TheLocationTestAsksWhatItsFlagsSay)
{
    EXPECT_TRUE(Eval("QPhysic.TestLocation(1.0, 1.0, 0.0, 0.5, 0, -1)").ToBool());
    EXPECT_FALSE(Eval("QPhysic.TestLocation(20.0, 1.0, 0.0, 0.5, 0, -1)").ToBool());
    EXPECT_TRUE(Eval("QPhysic.TestLocation(20.0, 1.0, 0.0, 0.5, 0x20000, -1)").ToBool()) << "no geometry";
    navigation.creaturesPass = false;
    navigation.calls.clear();
    // The point is on the floor and passes the geometry test, so the refusal can come just from
    // the creatures, which are asked last.
    EXPECT_FALSE(Eval("QPhysic.TestLocation(1.0, 1.0, 0.0, 0.5, 0x10000, 7)").ToBool());
    EXPECT_EQ(navigation.calls.back(), "creature point ex 7");
}

TEST_F(ScriptApiNavigationTest, TheSafePositionIsThePointOrTheFirstSafeRingCandidate)
{
    // A safe point comes back put on the floor.
    EXPECT_EQ(EvalVec("QPhysic.GetSafePosition(2.0, 3.0, 0.75, 0.5)"), (Vec3{2, 3, 0}));
    // Unsafe within 1.5 of (0, 0): ring 1's axis offsets are all unsafe,
    // the first diagonal (+x, +y) of ring 1 lies at 2 and is the answer.
    navigation.safe = [](const Vec3& p) { return p.x * p.x + p.y * p.y > 1.5f * 1.5f; };
    // Drops the entries of the query above, since the list of tested points below has to start
    // with this one's.
    navigation.calls.clear();
    EXPECT_EQ(EvalVec("QPhysic.GetSafePosition(0.0, 0.0, 0.0, 0.5)"), (Vec3{1.4142135f, 1.4142135f, 0}));
    std::vector<std::string> tested;
    // Keeps the location entries and cuts out their point: "location " has nine characters, so
    // "location (1 0 0) r 0.50" leaves "(1 0 0)".
    for (const std::string& call : navigation.calls)
        if (call.rfind("location", 0) == 0)
            tested.push_back(call.substr(9, call.find(" r ") - 9));
    // The axis points have a squared distance of 1, not above 2.25, and fail; the diagonal has 4
    // and passes. The list ends there, so the search stops at its first safe candidate.
    EXPECT_EQ(tested, (std::vector<std::string>{"(0 0 0)", "(0 0 0)", "(0 0 0)", "(0 0 0)", "(0 0 0)", "(0 0 0)",
                                                "(0 0 0)", "(0 0 0)", "(0 0 0)", "(1 0 0)", "(-1 0 0)", "(0 1 0)",
                                                "(0 -1 0)", "(1.41421 1.41421 0)"}))
        << "the point, ring 0's eight, then ring 1 in its order";
    // A candidate off the floor takes its height along the walk from the
    // point (none: skipped), here from a point at the floor's edge.
    navigation.safe = [](const Vec3& p) { return p.x > 10.5f; };
    navigation.calls.clear();
    // The predicate wants x above 10.5 while the floor ends at 10, so no point can satisfy both
    // and the search has to run out.
    const Vec3 none = EvalVec("QPhysic.GetSafePosition(10.0, 0.0, 0.0, 0.5)");
    EXPECT_EQ(none, Vec3());
    EXPECT_TRUE(Eval("QPhysic.GetSafePositionFailed(q_V)").ToBool());
    // (11, 0, 0) is one unit beyond the edge. Looks for the entry anywhere in the list, as the
    // order of the walk is not at issue here.
    EXPECT_NE(std::find(navigation.calls.begin(), navigation.calls.end(), "along (11 0 0)"), navigation.calls.end());
    // Without ground nothing is safe: the failure point.
    navigation.safe = nullptr;
    // With the predicate unset a point is refused just for being off the floor, so no candidate
    // around (50, 50) may come as near as the edge at 10.
    EXPECT_EQ(EvalVec("QPhysic.GetSafePosition(50.0, 50.0, 0.0, 0.5)"), Vec3());
    EXPECT_FALSE(Eval("QPhysic.GetSafePositionFailed(CPPVec(0.0, 0.0, 0.5))").ToBool());
}

TEST_F(ScriptApiNavigationTest, MetaConnectionsPassTheirArgumentsInOrder)
{
    EXPECT_EQ(Eval("QPhysic.SpawnMetaConnection(1.0, 2.0, 0.0, 3.0, 4.0, 0.0, 5, 6, 0, 7.0, 8)").ToInteger(), -1)
        << "sizes 0";
    EXPECT_EQ(Eval("QPhysic.SpawnMetaConnection(1.0, 2.0, 0.0, 3.0, 4.0, 0.0, 5, 6, 3, 7.0, 8)").ToInteger(), 4);
    // The second call leaves no entry in the list below: an id of -1, which a failed spawn
    // returns, is dropped before it reaches the navigation.
    Run("QPhysic.DestroyMetaConnection(4); QPhysic.DestroyMetaConnection(-1)");
    EXPECT_EQ(navigation.calls, (std::vector<std::string>{"meta (1 2 0) (3 4 0) 5 6 0 7 8", "meta (1 2 0) (3 4 0) 5 6 3 7 8",
                                                          "destroy 4"}));
}

TEST_F(ScriptApiNavigationTest, TheCapsuleDistanceIsToTheAgentsUprightCylinder)
{
    // The point is 0.2 from the axis, within the radius 0.8. The next is 3.8 away, less 0.8 makes
    // 3; the one above is at 5, less the height 2 makes 3. An unknown agent gives -1, which no
    // distance can be.
    EXPECT_EQ(Eval("QPhysic.DistanceFromAgentCapsule(7, 1.2, 1.0, 1.0)").ToFloat(), 0.0f) << "inside";
    EXPECT_NEAR(Eval("QPhysic.DistanceFromAgentCapsule(7, 4.8, 1.0, 1.0)").ToFloat(), 3.0f, 1e-5f);
    EXPECT_NEAR(Eval("QPhysic.DistanceFromAgentCapsule(7, 1.0, 1.0, 5.0)").ToFloat(), 3.0f, 1e-5f) << "above";
    EXPECT_EQ(Eval("QPhysic.DistanceFromAgentCapsule(9, 1.0, 1.0, 1.0)").ToFloat(), -1.0f);
}

TEST_F(ScriptApiNavigationTest, PositionsThatAreNotFiniteAreRefusedWithAWarning)
{
    // The product, 1e60, is beyond the largest single-precision float, about 3.4e38, and becomes
    // infinity.
    Run("q_nan <- 0.0 / 0.0; q_inf <- 1e30 * 1e30");
    // The flag 0x20000 skips the geometry, so with finite numbers these calls would return true
    // without asking the navigation. False therefore shows the refusal itself.
    for (const char* call : {"QPhysic.TestLine(q_nan, 0.0, 0.0, 1.0, 0.0, 0.0, 0.5, 0x20000, -1)",
                             "QPhysic.TestLine(0.0, 0.0, 0.0, q_inf, 0.0, 0.0, 0.5, 0x20000, -1)",
                             "QPhysic.TestLocation(0.0, q_inf, 0.0, 0.5, 0x20000, -1)"})
        EXPECT_FALSE(Eval(call).ToBool()) << call;
    EXPECT_EQ(EvalVec("QPhysic.GetSafePosition(q_nan, 0.0, 0.0, 0.5)"), Vec3());
    // The mask is 1, for which the fake would answer 4, so -1 means the call was stopped before
    // it. Likewise agent 7 exists in the next line.
    EXPECT_EQ(Eval("QPhysic.SpawnMetaConnection(q_nan, 0.0, 0.0, 1.0, 0.0, 0.0, 0, 0, 1, 1.0, 0)").ToInteger(), -1);
    EXPECT_EQ(Eval("QPhysic.DistanceFromAgentCapsule(7, q_nan, 1.0, 1.0)").ToFloat(), -1.0f);
    EXPECT_TRUE(navigation.calls.empty());
    // One warning for each refused call: three from the loop and one each from the three calls
    // after it.
    EXPECT_EQ(sink.lines.size(), 6u);
    EXPECT_NE(sink.lines[0].find("QPhysic.TestLine: position ("), std::string::npos) << sink.lines[0];
}
}
