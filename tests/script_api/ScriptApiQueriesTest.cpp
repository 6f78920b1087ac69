// The spatial queries with script callbacks over the map-object grid and a
// list of agents, the IK blockers and the physics triggers.
#include "ScriptApiFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "script/api/ScriptAgents.h"
#include "support/WorldFakes.h"
#include "world/MapObjectGrid.h"
#include "core/Random.h"
#include "script/api/ScriptApiState.h"
#include "world/Trigger.h"
#include "world/TriggerZone.h"

namespace
{
// Agents by x, creatures in list order, zones and triggers by id.
class CQueryAgents : public IScriptAgents
{
public:
    std::vector<SScriptAgentView> moving;
    std::vector<SScriptAgentView> creatures;
    std::vector<std::unique_ptr<CAreaTrigger>> zones;
    std::vector<int32_t> triggers;
    int32_t nextTrigger = 1;
    // The agents moveable zones report to (none: every zone is a plain one).
    IAgentsManager* zoneAgents = nullptr;

    void Add(uint32_t id, const Vec3& position, int32_t behavior = 1, uint32_t flags = 0, float radius = 0.5f,
             float height = 2.0f)
    {
        SScriptAgentView agent;
        agent.id = id;
        agent.position = position;
        agent.radius = radius;
        agent.height = height;
        agent.collisionFlags = flags;
        agent.behaviorType = behavior;
        moving.push_back(agent);
        std::stable_sort(moving.begin(), moving.end(),
                         [](const SScriptAgentView& a, const SScriptAgentView& b) { return a.position.x < b.position.x; });
    }

    CAreaTrigger* CreateZone(int32_t type, int32_t scriptId) override
    {
        if (type == TRIGGER_TYPE_MOVEABLE && zoneAgents != nullptr)
            zones.push_back(std::make_unique<CMoveableTriggerZone>(*zoneAgents));
        else
            zones.push_back(std::make_unique<CAreaTrigger>());
        zones.back()->SetId(uint32_t(zones.size()));
        zones.back()->SetScriptId(scriptId);
        return zones.back().get();
    }
    CAreaTrigger* GetZoneById(uint32_t id) override { return id >= 1 && id <= zones.size() ? zones[id - 1].get() : nullptr; }
    uint32_t GetMovingAgentCount() override { return uint32_t(moving.size()); }
    uint32_t LowerBoundX(float x) override
    {
        return uint32_t(std::lower_bound(moving.begin(), moving.end(), x,
                                         [](const SScriptAgentView& a, float v) { return a.position.x < v; }) -
                        moving.begin());
    }
    bool GetMovingAgent(uint32_t index, SScriptAgentView& out) override
    {
        if (index >= moving.size())
            return false;
        out = moving[index];
        return true;
    }
    bool GetAgent(uint32_t id, SScriptAgentView& out) override
    {
        for (const SScriptAgentView& agent : moving)
            if (agent.id == id)
            {
                out = agent;
                return true;
            }
        return false;
    }
    uint32_t GetCreatureCount() override { return uint32_t(creatures.size()); }
    bool GetCreature(uint32_t index, SScriptAgentView& out) override
    {
        if (index >= creatures.size())
            return false;
        out = creatures[index];
        return true;
    }
    int32_t CreatePhysicsTrigger(int32_t, const Vec3&, const Quaternion&, const Vec3&) override
    {
        triggers.push_back(nextTrigger);
        return nextTrigger++;
    }
    void DestroyPhysicsTrigger(int32_t id) override { std::erase(triggers, id); }
};

// One grid object: an entity (or one of its bones) over a box.
class CBoxObject : public CEntityMapObject
{
public:
    CBoxObject(CEntity& entity, const AABB& bounds, int32_t bone = -1) : m_entity(entity), m_bounds(bounds), m_bone(bone) {}
    Vec3 GetPosition() override { return m_bounds.GetCenter(); }
    CEntity* GetEntity() override { return &m_entity; }
    int32_t GetSubObjectId() override { return m_bone; }
    AABB GetBoundingBox() override { return m_bounds; }

private:
    CEntity& m_entity;
    AABB m_bounds;
    int32_t m_bone;
};

struct SBlockerCall
{
    int32_t id;
    float width;
    float length;
};
class CRecordingBlockers : public IScriptAnimation
{
public:
    std::vector<SBlockerCall> added;
    std::vector<int32_t> removed;
    void AddBlocker(int32_t id, const Vec3&, const Quaternion&, float width, float length) override
    {
        added.push_back({id, width, length});
    }
    bool RemoveBlocker(int32_t id) override
    {
        removed.push_back(id);
        return id == 4;
    }
};

class ScriptApiQueriesTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        world = std::make_unique<CWorld>(fixture.jobs, fixture.system, fixture.Services());
        m_api.SetWorld([this] { return world.get(); });
        m_api.SetAgents(&agents);
        agents.zoneAgents = &fixture.agents;
        // A 64 x 64 grid of 16 m cells from the origin.
        fixture.agents.grid.SetUp(AABB(Vec3(0, 0, -10), Vec3(64, 64, 10)));
        Run("q_Hits <- []; function Note(...) { local hit = []; for (local i = 0; i < vargc; ++i) hit.append(vargv[i]);"
            " q_Hits.append(hit) }");
    }
    void TearDown() override
    {
        for (auto& object : objects)
            fixture.agents.grid.Remove(*object);
        objects.clear();
        m_api.SetAgents(nullptr);
        m_api.SetWorld(nullptr);
        ScriptApiTest::TearDown();
        world.reset();
    }
    // A dummy entity at the point (its physics position) with a grid object
    // of the box around it; its agent id given.
    CEntity& Object(const Vec3& at, float half = 0.5f, int32_t agentId = -1, int32_t bone = -1)
    {
        auto* entity = new CTestEntity(*world);
        entity->AttachToWorld(*world);
        entity->SetLocalPosition(at);
        world->GetTransformManager().Update();
        entity->SetAgent(agentId);
        objects.push_back(std::make_unique<CBoxObject>(*entity, AABB(at - Vec3(half, half, half), at + Vec3(half, half, half)), bone));
        fixture.agents.grid.Add(*objects.back());
        return *entity;
    }
    // The hits of the last query as text: "[a, b, ...] [..]".
    std::string Hits(const std::string& query)
    {
        Run("q_Hits = []; " + query);
        return Eval("(function() { local t = \"\"; foreach (h in q_Hits) { t += \"[\"; foreach (i, v in h)"
                    " t += (i > 0 ? \",\" : \"\") + v; t += \"]\" } return t })()")
            .ToStringConverted()
            .GetText();
    }

    CWorldFixture fixture;
    std::unique_ptr<CWorld> world;
    CQueryAgents agents;
    std::vector<std::unique_ptr<CBoxObject>> objects;
};
}

TEST_F(ScriptApiQueriesTest, RangeFindsAgentsAndObjectsBetweenTheDistances)
{
    // Agent centres at z + 1 (height 2); a behaviour without bit 1 is not
    // asked about.
    agents.Add(1, Vec3(20, 20, -1));     // centre at distance 0
    agents.Add(2, Vec3(23, 20, -1));     // 3: at the maximum
    agents.Add(3, Vec3(21, 20, -1));     // 1: at the minimum
    agents.Add(4, Vec3(20.5f, 20, -1));  // 0.5: inside the minimum
    agents.Add(5, Vec3(22, 20, -1), 8);  // behaviour without bit 1
    agents.Add(6, Vec3(24, 20, -1));     // beyond the box
    CEntity& a = Object(Vec3(22, 20, 0), 0.5f, 70);
    CEntity& b = Object(Vec3(20, 20, 0), 0.5f, 71);
    const std::string ia = std::to_string(a.GetId()), ib = std::to_string(b.GetId());
    const struct
    {
        const char* args;
        std::string expected;
    } cases[] = {
        {"20, 20, 0, 1.0, 3.0, -1", "[0,3,-1,-1][0,2,-1,-1][1,70," + ia + ",-1]"},
        // Agents by x, then objects in their cell's order.
        {"20, 20, 0, 0.0, 3.0, -1",
         "[0,1,-1,-1][0,4,-1,-1][0,3,-1,-1][0,2,-1,-1][1,70," + ia + ",-1][1,71," + ib + ",-1]"},
        // The excluded id leaves its agent and its entity's objects out.
        {"20, 20, 0, 1.0, 3.0, 3", "[0,2,-1,-1][1,70," + ia + ",-1]"},
        {"20, 20, 0, 1.0, 3.0, 70", "[0,3,-1,-1][0,2,-1,-1]"},
        // The maximum below the minimum: nothing.
        {"20, 20, 0, 3.0, 1.0, -1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hits(std::string("QPhysic.FindObjectsInRange(Note, ") + c.args + ")"), c.expected) << c.args;
}

TEST_F(ScriptApiQueriesTest, GridObjectsAreReportedOnceInColumnOrder)
{
    // One object over four cells, one in a later column, one in a later row.
    CEntity& wide = Object(Vec3(16, 16, 0), 3.0f, 1);
    CEntity& east = Object(Vec3(40, 10, 0), 0.5f, 2);
    CEntity& north = Object(Vec3(10, 40, 0), 0.5f, 3);
    const std::string hits = Hits("QPhysic.EffectPhysicsObjects(Note, 24, 24, 0, 40)");
    // Columns outer: the object of column 0 row 2 comes before the east one.
    const std::string expected = "[" + std::to_string(wide.GetId()) + ",1,-1,";
    ASSERT_EQ(hits.rfind(expected, 0), 0u) << hits;
    EXPECT_LT(hits.find("[" + std::to_string(north.GetId()) + ",3"), hits.find("[" + std::to_string(east.GetId()) + ",2"))
        << hits;
    EXPECT_EQ(std::count(hits.begin(), hits.end(), '['), 3) << hits;
}

TEST_F(ScriptApiQueriesTest, ConesWithUnequalEqualAndZeroRadii)
{
    // Along +x from (10, 20, 0), length 10.
    Object(Vec3(19, 20, 0), 0.1f, 1);     // on the axis near the end
    Object(Vec3(19, 21.5f, 0), 0.1f, 2);  // 1.5 off the axis near the end
    Object(Vec3(11, 21.5f, 0), 0.1f, 3);  // 1.5 off near the start
    Object(Vec3(21, 20, 0), 0.1f, 4);     // beyond the end
    const auto ids = [this](const std::string& args) {
        std::string text = Hits("QPhysic.FindObjectsInCone(Note, 10, 20, 0, 10, 1, 0, 0, " + args + ", -1)");
        std::string agentIds;
        for (size_t at = text.find("[1,"); at != std::string::npos; at = text.find("[1,", at + 1))
            agentIds += text.substr(at + 3, 1);
        return agentIds;
    };
    // Growing from 0.5 to 2: wide at the end only.
    EXPECT_EQ(ids("0.5, 2.0"), "12");
    // Equal radii: the cylinder of radius 2 around the segment (the grid's
    // column of x 0..16 first).
    EXPECT_EQ(ids("2.0, 2.0"), "312");
    // Both 0: the segment itself.
    EXPECT_EQ(ids("0.0, 0.0"), "1");
}

TEST_F(ScriptApiQueriesTest, CallbacksMayDeleteWhatTheyAreToldAbout)
{
    std::vector<CEntity*> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(&Object(Vec3(20.0f + float(i), 20, 0), 0.4f, 100 + i));
    // The first callback deletes every entity: the walk is over, the later
    // hits still come, with their ids.
    std::string ids = "q_Ids <- [";
    for (CEntity* entity : made)
        ids += std::to_string(entity->GetId()) + ",";
    Run(ids + "]");
    Run("q_Seen <- []; function Deleting(kind, id, worldIndex, bone) { q_Seen.append(id);"
        " if (q_Seen.len() == 1) foreach (i in q_Ids) CEntity.Delete(CEntity.GetById(i)) }");
    Run("QPhysic.FindObjectsInRange(Deleting, 21, 20, 0, 0.0, 10.0, -1)");
    EXPECT_EQ(Eval("q_Seen.len()").ToInteger(), 4);
    EXPECT_EQ(Eval("q_Seen[3]").ToInteger(), 103);
    EXPECT_TRUE(Eval("CEntity.IsNull(CEntity.GetById(q_Ids[3]))").ToBool());
}

TEST_F(ScriptApiQueriesTest, PhysicsObjectsStopAt256AndZonesAt512)
{
    for (int i = 0; i < 300; ++i)
        Object(Vec3(20.0f + float(i % 20) * 0.1f, 20.0f + float(i / 20) * 0.1f, 0), 0.05f, i);
    Run("q_Count <- 0; function Count(...) { ++q_Count }");
    Run("QPhysic.EffectPhysicsObjects(Count, 21, 21, 0, 5)");
    EXPECT_EQ(Eval("q_Count").ToInteger(), 256);

    // A zone around them takes all 300 (under its cap of 512).
    Run("q_Z <- CTriggerZone.CreateNew(0, 5);"
        "foreach (p in [[-3, -3], [3, -3], [3, 3], [-3, 3]]) q_Z.ComputePoint(CPPVec(21, 21, -1), CPPQuat(),"
        " CPPVec(p[0], p[1], 0)); q_Z.SetHeight(4.0); q_Count = 0; CTriggerZone.EffectPhysicsObjects(Count, q_Z)");
    EXPECT_EQ(Eval("q_Count").ToInteger(), 300);
    Run("q_Count = 0; CTriggerZone.EffectPhysicsObjects(Count, null)");
    EXPECT_EQ(Eval("q_Count").ToInteger(), 0);
}

TEST_F(ScriptApiQueriesTest, ActorAndPickupSweepsAtTheirBounds)
{
    agents.Add(1, Vec3(20, 20, 2.5f));            // flat: 2.5 above, still tested
    agents.Add(2, Vec3(20.5f, 20, 2.6f));         // flat: too high
    agents.Add(3, Vec3(22.5f, 20, 0), 1, 0x80);   // 2.5 away, radius 0.5: at reach
    agents.Add(4, Vec3(30, 20, 0), 1, 0x80);      // far
    EXPECT_EQ(Hits("QPhysic.EffectActors(Note, 0, 20, 20, 0, 2.0)"), "[1][3]");
    // The distance argument: to the agent's side, never below 0.
    EXPECT_EQ(Hits("QPhysic.EffectActors(Note, 2, 20, 20, 0, 2.0)"), "[1,0][3,2]");
    // The cylinder test: 2.5 to the agent 1's bottom.
    EXPECT_EQ(Hits("QPhysic.EffectActors(Note, 1, 20, 20, 0, 2.0)"), "[3]");
    EXPECT_EQ(Hits("QPhysic.EffectActorsByFlags(Note, 0, 20, 20, 0, 2.0, 0x80)"), "[3]");
    // Pickup: exactly 1 to the side of the segment is a hit.
    EXPECT_EQ(Hits("QPhysic.CheckPickup(Note, 21.5, 20, 0)"), "[3]");
    EXPECT_EQ(Hits("QPhysic.CheckPickup(Note, 21.4, 20, 0)"), "");
    agents.creatures = agents.moving;
    EXPECT_EQ(Hits("QPhysic.EffectAllCreaturesByFlags(Note, 0x80)"), "[3][4]");
    EXPECT_EQ(m_api.GetState().physicsCounts.queries, 7u);
}

TEST_F(ScriptApiQueriesTest, BlockersAndPhysicsTriggersByTheirIds)
{
    CRecordingBlockers blockers;
    m_api.GetState().SetAnimation(&blockers);
    Run("QIKBlockersManager.AddBlocker(4, CPPVec(1, 2, 3), CPPQuat(), -0.5, 2.0);"
        "q_Removed <- [QIKBlockersManager.RemoveBlocker(4), QIKBlockersManager.RemoveBlocker(99)]");
    EXPECT_TRUE(Eval("q_Removed[0]").ToBool());
    EXPECT_FALSE(Eval("q_Removed[1]").ToBool()) << "no blocker had that id";
    ASSERT_EQ(blockers.added.size(), 1u);
    EXPECT_EQ(blockers.added[0].id, 4);
    EXPECT_FLOAT_EQ(blockers.added[0].width, 0.5f);
    EXPECT_EQ(blockers.removed, (std::vector<int32_t>{4, 99}));
    m_api.GetState().SetAnimation(nullptr);

    Run("q_A <- QPhysicsTrigger.CreateNewPhysicsTrigger(7, CPPVec(), CPPQuat(), CPPVec(1, 1, 1));"
        "q_B <- QPhysicsTrigger.CreateNewPhysicsTrigger(7, CPPVec(), CPPQuat(), CPPVec(1, 1, 1));"
        "QPhysicsTrigger.DestroyPhysicsTrigger(q_A); QPhysicsTrigger.DestroyPhysicsTrigger(1000)");
    EXPECT_EQ(Eval("q_B - q_A").ToInteger(), 1);
    EXPECT_EQ(agents.triggers, (std::vector<int32_t>{int32_t(Eval("q_B").ToInteger())}));
    // Without agents: -1.
    m_api.SetAgents(nullptr);
    EXPECT_EQ(Eval("QPhysicsTrigger.CreateNewPhysicsTrigger(7, CPPVec(), CPPQuat(), CPPVec(1, 1, 1))").ToInteger(), -1);
}

TEST_F(ScriptApiQueriesTest, ExplosionsDamageInTheirStepOrder)
{
    // Agent 1 listed (its template reaches 1 beyond its position), agent 2
    // affected by explosions (flag 0x100) 1 m beside its cylinder, agent 3
    // listed but far; the object of agent id 50 at 2 m.
    agents.Add(1, Vec3(22, 20, 0));
    agents.Add(2, Vec3(18.5f, 20, 0), 1, 0x100);
    agents.Add(3, Vec3(60, 60, 0));
    Object(Vec3(20, 22, 0), 0.5f, 50);
    Run("q_Log <- [];"
        "class Vector { constructor(x, y, z) { X = x; Y = y; Z = z } X = 0; Y = 0; Z = 0 }"
        "function QDamageInfo(amount, source, kind, extra) { return { Amount = amount } }"
        "function Scripted(id) { return { Id = id, qm_Template = { DamageReceivedRadius = 1.0,"
        " OnExplosionDamage = function(centre, radius, damage, agent, kind) { ::q_Log.append(\"told \" + agent.Id) } },"
        " ApplyDamage = function(damage, force, ...) { ::q_Log.append(\"damage \" + Id + \" \" + damage.Amount) },"
        " AddExplosionBurn = function(kind, centre, burn) { ::q_Log.append(\"burn \" + Id + \" \" + burn) } } }"
        "q_Objects <- { [1] = Scripted(1), [2] = Scripted(2), [3] = Scripted(3), [50] = Scripted(50) };"
        "function GetById(id) { return id in q_Objects ? q_Objects[id] : null }");
    const auto log = [this](const std::string& call) -> std::string {
        Run("q_Log = []; " + call);
        return Eval("(function() { local t = \"\"; foreach (l in q_Log) t += l + \";\"; return t })()")
            .ToStringConverted()
            .GetText();
    };
    // Radius 4, damage 100: agent 1 at 2 - 1 = 1 (falloff 0.75); agent 3 is
    // told but not damaged; the object's box at sqrt(2.5) (falloff 0.605);
    // agent 2 at 1 from its cylinder.
    EXPECT_EQ(log("QPhysic.DoExplosion(20, 20, 1, 100, 4, 10, 3, null, null, 0, [1, 3], 7, 0)"),
              "damage 1 75;burn 1 7;told 1;told 3;damage 50 60.4715;damage 2 75;burn 2 7;");
    // The agent callback handles agent 1 (no damage, no burn); the object
    // callback deletes the entity it is told about: its default damage is
    // skipped as the entity is gone.
    Run("function Handle(id, radius, distance, damage, force, kind) { return id == 1 }"
        "function Remove(object, worldIndex, bone, force, radius) { CEntity.Delete(CEntity.GetById(worldIndex));"
        " return false }");
    EXPECT_EQ(log("QPhysic.DoExplosion(20, 20, 1, 100, 4, 10, 3, Handle, Remove, 0, { a = 1 }, null, 0)"),
              "told 1;damage 2 75;");
    // No radius: nothing.
    EXPECT_EQ(log("QPhysic.DoExplosion(20, 20, 1, 100, 0, 10, 3, null, null, 0, [1], null, 0)"), "");
}

TEST_F(ScriptApiQueriesTest, ZonePointQueriesWithTheFloorTolerance)
{
    // A 4 x 4 square from (10, 10), floor at z 1, 2 high.
    Run("q_Z <- CTriggerZone.CreateNew(0, 1); foreach (p in [[0, 0], [4, 0], [4, 4], [0, 4]])"
        " q_Z.ComputePoint(CPPVec(10, 10, 1), CPPQuat(), CPPVec(p[0], p[1], 0)); q_Z.SetHeight(2.0)");
    EXPECT_FLOAT_EQ(Eval("q_Z.GetMinZ()").ToFloat(), 1.0f);
    EXPECT_FLOAT_EQ(Eval("q_Z.GetMaxZ()").ToFloat(), 3.0f);
    const struct
    {
        const char* point;
        bool inside;
    } points[] = {{"12, 12, 2", true}, {"12, 12, 0.6", true}, {"12, 12, 0.4", false},
                  {"12, 12, 3.0", true}, {"12, 12, 3.1", false}, {"15, 12, 2", false}};
    for (const auto& p : points)
        EXPECT_EQ(Eval(std::string("q_Z.IsInside(") + p.point + ")").ToBool(), p.inside) << p.point;
    EXPECT_FLOAT_EQ(Eval("q_Z.PointDistance2D(12, 12)").ToFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Eval("q_Z.PointDistance2D(17, 12)").ToFloat(), 3.0f);
    EXPECT_FLOAT_EQ(Eval("q_Z.PointDistance(12, 12, 2)").ToFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Eval("q_Z.CalculateNearestPoint(17, 12).X").ToFloat(), 14.0f);
    EXPECT_FLOAT_EQ(Eval("q_Z.CalculateNearestPoint(17, 12).Y").ToFloat(), 12.0f);
}

// The occluders the zone rows ask the path finder for.
class CRecordingOccluders : public IScriptNavigation
{
public:
    int32_t SpawnOccluder(bool persistent, const Vec2* points, uint32_t count, float bottom, float top,
                          uint32_t flags) override
    {
        call = std::to_string(persistent) + " " + std::to_string(count) + " " + std::to_string(points[2].x) + " " +
               std::to_string(bottom) + " " + std::to_string(top) + " " + std::to_string(flags);
        return 7;
    }
    std::string call;
};

TEST_F(ScriptApiQueriesTest, ZoneOutlinesMoveTraceLinesAndSpawnOccluders)
{
    Run("q_Z <- CTriggerZone.CreateNew(0, 1); foreach (p in [[0, 0], [4, 0], [4, 4], [0, 4]])"
        " q_Z.ComputePoint(CPPVec(10, 10, 1), CPPQuat(), CPPVec(p[0], p[1], 0)); q_Z.SetHeight(2.0)");
    GetGlobalRandom().Seed(5);
    for (int mode : {0, 1})
        for (int draw = 0; draw < 8; ++draw)
        {
            Run("q_P <- q_Z.CalculateRandomPoint(" + std::to_string(mode) + ")");
            EXPECT_TRUE(Eval("q_Z.IsInside(q_P.X, q_P.Y, q_P.Z)").ToBool()) << "mode " << mode;
        }
    // Moving takes the outline along x and y; a move that is no number
    // changes nothing.
    Run("q_Z.Move(5.0, 0.0, 3.0); q_Z.Move(0.0 / 0.0, 0.0, 0.0)");
    EXPECT_FLOAT_EQ(Eval("q_Z.PointDistance2D(17, 12)").ToFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Eval("q_Z.PointDistance2D(12, 12)").ToFloat(), 3.0f);
    EXPECT_TRUE(Eval("q_Z.IsLineInside(16, 12, 2, 18, 12, 2)").ToBool());
    EXPECT_FALSE(Eval("q_Z.IsLineInside(16, 12, 2, 25, 12, 2)").ToBool());
    EXPECT_FLOAT_EQ(Eval("q_Z.TraceLineInside(16, 12, 2, 25, 12, 2).X").ToFloat(), 19.0f);
    // A plain zone is no moveable one and lists nobody.
    EXPECT_TRUE(Eval("CMoveableTriggerZone.IsNull(q_Z.AsMoveable())").ToBool());
    Run("q_Z.UpdateObjectsInside()");
    EXPECT_EQ(Eval("q_Z.GetObjectInside(0)").ToInteger(), -1);
    EXPECT_EQ(Eval("q_Z.GetObjectInside(-3)").ToInteger(), -1);

    // The occluder of the outline over the zone's height range.
    EXPECT_EQ(Eval("q_Z.SpawnOccluder(true, 4)").ToInteger(), -1) << "no navigation";
    CRecordingOccluders occluders;
    m_api.GetState().SetNavigation(&occluders);
    EXPECT_EQ(Eval("q_Z.SpawnOccluder(true, 4)").ToInteger(), 7);
    EXPECT_EQ(occluders.call, "1 4 19.000000 1.000000 3.000000 4");
    m_api.GetState().SetNavigation(nullptr);
}

TEST_F(ScriptApiQueriesTest, MoveableZonesArePlacedByPositionAndHeading)
{
    Run("q_Z <- CTriggerZone.CreateNew(1, 2); q_M <- q_Z.AsMoveable();"
        " foreach (p in [[-1, -2], [1, -2], [1, 2], [-1, 2]]) q_M.ComputePoint(CPPVec(p[0], p[1], 0));"
        " q_Z.SetHeight(2.0)");
    ASSERT_FALSE(Eval("CMoveableTriggerZone.IsNull(q_M)").ToBool());
    EXPECT_FALSE(Eval("CMoveableTriggerZone.IsNull(q_M.AsMoveable())").ToBool());
    Run("q_M.SetPosition(30, 30, 0); q_M.SetPosition(0.0 / 0.0, 1, 1)");
    EXPECT_FLOAT_EQ(Eval("q_Z.PointDistance2D(30, 31.5)").ToFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Eval("q_Z.PointDistance2D(31.5, 30)").ToFloat(), 0.5f);
    // A quarter turn about z (w first) lays the long side along x.
    Run("q_M.SetOrientation(0.70710678, 0, 0, 0.70710678)");
    EXPECT_NEAR(Eval("q_Z.PointDistance2D(31.5, 30)").ToFloat(), 0.0f, 1e-4f);
    Run("q_M.SetTransformation(50, 50, 0, 1, 0, 0, 0)");
    EXPECT_NEAR(Eval("q_Z.PointDistance2D(50, 51.5)").ToFloat(), 0.0f, 1e-4f);
    EXPECT_NEAR(Eval("q_Z.PointDistance2D(30, 50)").ToFloat(), 20.0f - 1.0f, 1e-3f);
}
