// The zone registry: ids of the kinds from one counter, look-ups on both
// sides, script-id look-up order, destruction, and a disabled zone.
#include "AgentsFakes.h"

#include "support/ScriptRecorder.h"

#include <gtest/gtest.h>

namespace
{
// Creates zones of several kinds through the manager, then looks them up, counts, destroys and
// draws them. An id joins a shared running number with top bits that tell the side: none for
// active and moveable zones, 0x80000000 for passive ones and 0xC0000000 for flyers. A look-up
// picks the side from those bits before it compares numbers. The expected ids therefore depend on
// the order in which a test creates its zones.
class ZoneRegistry : public testing::Test, public CAgentsFixture
{
};
} // namespace

TEST_F(ZoneRegistry, KindsShareOneCounterAndFindTheirSide)
{
    CAreaTrigger* active = manager.CreateZone(TRIGGER_TYPE_DEFAULT, 10);
    CAreaTrigger* passive = manager.CreateZone(TRIGGER_TYPE_PASSIVE, 11);
    CAreaTrigger* flyer = manager.CreateZone(TRIGGER_TYPE_FLYER, 12);
    // Type 7 is accepted rather than refused, and the zone is later counted among the flyers,
    // which is why that count is 2.
    CAreaTrigger* odd = manager.CreateZone(7, 13); // any other type: a flyer zone
    CAreaTrigger* moveable = manager.CreateZone(TRIGGER_TYPE_MOVEABLE, 14);
    EXPECT_EQ(active->GetId(), 1u);
    EXPECT_EQ(passive->GetId(), 2u | 0x80000000u);
    EXPECT_EQ(flyer->GetId(), 3u | 0xC0000000u);
    EXPECT_EQ(odd->GetId(), 4u | 0xC0000000u);
    EXPECT_NE(dynamic_cast<CFlyerZone*>(odd), nullptr);
    EXPECT_NE(moveable->AsMoveable(), nullptr);
    EXPECT_EQ(active->GetScriptId(), 10);
    // The key 2 | 0xC0000000 finds the passive zone although that zone's own id carries
    // 0x80000000: the top bit selects the side and the number 2 does the rest. A bare 2 goes to
    // the active side, which holds only 1 and 5.
    struct
    {
        uint32_t id;
        CAreaTrigger* found;
    } cases[] = {
        {1, active},
        {2 | 0x80000000u, passive},
        {2 | 0xC0000000u, passive}, // only the low 24 bits count on the passive side
        {3 | 0xC0000000u, flyer},
        {5, moveable},
        {2, nullptr}, // a passive key asked on the active side
        {99, nullptr},
        {0, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager.GetZoneById(c.id), c.found) << std::hex << c.id;
    EXPECT_EQ(manager.CountZones(TRIGGER_TYPE_DEFAULT), 1u);
    EXPECT_EQ(manager.CountZones(TRIGGER_TYPE_MOVEABLE), 1u);
    EXPECT_EQ(manager.CountZones(TRIGGER_TYPE_PASSIVE), 1u);
    EXPECT_EQ(manager.CountZones(TRIGGER_TYPE_FLYER), 2u);

    // Destroying one zone must leave its neighbour on the same side, the flyer with number 3, in
    // place. The counter does not step back either: five zones were made, so the next gets 6.
    manager.DestroyZone(2 | 0x80000000u);
    manager.DestroyZone(2 | 0x80000000u); // unknown now: nothing
    manager.DestroyZone(12345);
    EXPECT_EQ(manager.GetZoneById(2 | 0x80000000u), nullptr);
    EXPECT_EQ(manager.GetZoneById(3 | 0xC0000000u), flyer);
    // Ids are not reused.
    EXPECT_EQ(manager.CreateZone(TRIGGER_TYPE_DEFAULT, -1)->GetId(), 6u);
}

TEST_F(ZoneRegistry, TheScriptIdLookUpPrefersPassiveThenTheFirstActive)
{
    CAreaTrigger* first = manager.CreateZone(TRIGGER_TYPE_DEFAULT, 5);
    manager.CreateZone(TRIGGER_TYPE_DEFAULT, 5);
    EXPECT_EQ(manager.GetZoneIdByScriptId(5), first->GetId());
    CAreaTrigger* passive = manager.CreateZone(TRIGGER_TYPE_PASSIVE, 5);
    // The passive zone was created last, yet it wins over both active zones with the same script
    // id.
    EXPECT_EQ(manager.GetZoneIdByScriptId(5), passive->GetId());
    // A failed look-up by script id answers with all bits set, not with 0.
    EXPECT_EQ(manager.GetZoneIdByScriptId(6), 0xFFFFFFFFu);
}

TEST_F(ZoneRegistry, ADisabledZoneHoldsNobodyUntilItsFlagsChange)
{
    CScriptRecorder scripts;
    scripts.RecordObject("q_TriggerEvents", {"Event"});
    auto* zone = static_cast<CTriggerZone*>(manager.CreateZone(TRIGGER_TYPE_DEFAULT, -1));
    zone->SetHeight(3.0f);
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 4, 0), Vec3(0, 4, 0)})
        zone->AddPoint(p);
    // Set before the creature is created at (2, 2), inside the 4 by 4 square, so that its arrival
    // there raises no event.
    zone->SetFlags(TRIGGER_DISABLED);
    CMoveAgent& creature = Creature(1, Vec3(2, 2, 0));
    EXPECT_TRUE(scripts.TakeArgumentLines().empty());
    zone->SetFlags(TRIGGER_DEFAULT);
    // The move stays inside the square. The single event shows that the zone had not been holding
    // the creature while it was disabled.
    creature.SetPosition(Vec3(2, 3, 0));
    EXPECT_EQ(scripts.TakeArgumentLines(), (std::vector<std::string>{"1 0 1"}));
}

TEST_F(ZoneRegistry, TheDebugViewDrawsActiveZonesByTheirFlags)
{
    CAreaTrigger* plain = manager.CreateZone(TRIGGER_TYPE_DEFAULT, 1);
    CAreaTrigger* flagged = manager.CreateZone(TRIGGER_TYPE_MOVEABLE, 2);
    CAreaTrigger* passive = manager.CreateZone(TRIGGER_TYPE_PASSIVE, 3);
    // Flags are set by hand so that the expected colours do not depend on those CreateZone gives
    // each kind.
    plain->SetFlags(0);
    flagged->SetFlags(1);
    for (CAreaTrigger* zone : {plain, flagged, passive})
    {
        zone->SetHeight(2.0f);
        zone->AddPoint(Vec3(0, 0, 0));
        zone->AddPoint(Vec3(4, 0, 0));
        zone->AddPoint(Vec3(4, 4, 0));
    }
    CRecordingDrawing drawing;
    EXPECT_EQ(manager.DrawZones(drawing), 2u) << "the passive trigger is not an active zone";
    // Each zone: its walls, then its white outline.
    ASSERT_EQ(drawing.batches.size(), 4u);
    // Batches come in pairs per zone: 0 and 1 belong to the plain zone, 2 and 3 to the flagged
    // one.
    EXPECT_EQ(drawing.batches[0].vertices[0].colour, CAgentsManager::kZoneWithoutFlagsColour);
    EXPECT_EQ(drawing.batches[2].vertices[0].colour, CAgentsManager::kZoneWithFlagsColour);
    EXPECT_EQ(drawing.batches[3].vertices[0].colour, 0xFFFFFFFFu);
}
