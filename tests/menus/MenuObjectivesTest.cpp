/*
 * Checks how objectives and hints are read from script tables and sorted, how a status text
 * becomes a number, and what the game state queries return. The sorting tests build entries by
 * hand, sort them and turn them back into keys or names to compare. The reading and query tests
 * run script text first and then look at the tables it made, changing them step by step, so the
 * order of their steps matters. Missing data must give empty lists, empty texts, 0 or the status
 * 3, not a failure.
 */
#include "menus/GameStateQueries.h"
#include "menus/MenuObjectives.h"
#include "script/ScriptTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Built on ScriptTest because the entries hold script tables and some tests run script text.
class MenuObjectivesTest : public ScriptTest
{
protected:
    // A table with "OrderId" = id, or without it when missing; "Name"
    // tells the tables apart.
    static SObjectiveEntry Entry(int64_t id, bool missing, int index)
    {
        SObjectiveEntry entry;
        entry.m_table = CScriptObject::CreateTable();
        if (!missing)
            entry.m_table.SetValue("OrderId", id);
        // The same number goes into the table and the name, as Index 3 and "e3". A sort that moved
        // one member without the other would leave a pair that disagrees.
        entry.m_table.SetValue("Index", index);
        entry.m_name = String::Format("e%d", index);
        return entry;
    }

    // An entry without "OrderId" yields 0 here, which the random test's reference relies on.
    static std::vector<int64_t> Keys(const TDynArray<SObjectiveEntry>& entries)
    {
        std::vector<int64_t> keys;
        for (const SObjectiveEntry& e : entries)
            keys.push_back(e.m_table.GetInt("OrderId"));
        return keys;
    }

    static std::vector<std::string> Names(const TDynArray<SObjectiveEntry>& entries)
    {
        std::vector<std::string> names;
        for (const SObjectiveEntry& e : entries)
            names.push_back(e.m_name.GetText());
        return names;
    }
};

TEST_F(MenuObjectivesTest, SortByOrderIdOrdersHighestFirstLikeAReferenceSort)
{
    // The fixed seed gives the same rounds on each run, so a round number in a failure can be
    // reproduced.
    std::mt19937 random(117);
    for (int round = 0; round < 200; ++round)
    {
        // Gives 0 to 23 entries, so empty and single-entry lists come up too.
        const int count = int(random() % 24);
        TDynArray<SObjectiveEntry> entries;
        std::vector<int64_t> reference;
        for (int i = 0; i < count; ++i)
        {
            // Small ranges make equal keys common; about one in four has no id.
            const bool missing = random() % 4 == 0;
            // Gives ids from -2 to 6. The cast comes before the subtraction, because the
            // generator's unsigned result would wrap below zero.
            const int64_t id = int64_t(random() % 9) - 2;
            entries.PushBack(Entry(id, missing, i));
            reference.push_back(missing ? 0 : id);
        }
        TDynArray<SObjectiveEntry> sorted = entries;
        SortByOrderId(sorted);
        std::sort(reference.begin(), reference.end(), std::greater<int64_t>());
        // Only the keys are compared, so the order among entries with equal keys is left open.
        ASSERT_EQ(Keys(sorted), reference) << "round " << round;
        // Both members travel together and every entry is still there once.
        std::set<int64_t> seen;
        for (const SObjectiveEntry& e : sorted)
        {
            const int64_t index = e.m_table.GetInt("Index");
            EXPECT_STREQ(e.m_name.GetText(), String::Format("e%d", int(index)).GetText());
            seen.insert(index);
        }
        // The indices were handed out once each, so as many different ones as entries means that
        // none was lost or doubled.
        EXPECT_EQ(int(seen.size()), count);
    }
}

// Small cases to follow by hand: the ids 2, 5 and 1 belong to e0, e1 and e2 and must come out as
// 5, 2, 1, which is e1, e0, e2.
TEST_F(MenuObjectivesTest, SortByOrderIdExamples)
{
    TDynArray<SObjectiveEntry> entries;
    entries.PushBack(Entry(2, false, 0));
    entries.PushBack(Entry(5, false, 1));
    entries.PushBack(Entry(1, false, 2));
    SortByOrderId(entries);
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"e1", "e0", "e2"}));

    // A missing id counts as 0: after the positive ones, before the negative.
    entries.Clear();
    entries.PushBack(Entry(-1, false, 0));
    entries.PushBack(Entry(0, true, 1));
    entries.PushBack(Entry(3, false, 2));
    SortByOrderId(entries);
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"e2", "e1", "e0"}));

    // A non-table entry reads as id 0 and is kept.
    entries.Clear();
    entries.PushBack(Entry(4, false, 0));
    // Its table is never set, so there is no "OrderId" to read; it lands between 4 and -4.
    SObjectiveEntry odd;
    odd.m_name = String("odd");
    entries.PushBack(odd);
    entries.PushBack(Entry(-4, false, 2));
    SortByOrderId(entries);
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"e0", "odd", "e2"}));
}

TEST_F(MenuObjectivesTest, ReadersWalkTheAreaTemplate)
{
    // The area starts as null, for the check before a level is loaded. The objectives differ in
    // which members they have, down to "bare" with none, and the last hint is a number, not a
    // text.
    Run(R"(
        q_World <- {
            area = null
            function GetArea() { return area }
        }
        full <- {
            qm_Template = {
                MissionObjectives = {
                    reach = { Title = "Reach", Description = "Go", Status = "Completed", OrderId = 1,
                              SubObjectives = [ { Title = "s1", OrderId = 1 }, { Title = "s3", OrderId = 3 }, { Title = "s0" } ] }
                    defend = { Title = "Defend", Status = "Failed", OrderId = 7 }
                    bare = { }
                }
                Hints = [ "hint_a", "hint_b", 5 ]
            }
            function GetObjective(name) { return qm_Template.MissionObjectives[name] }
        }
        empty <- { qm_Template = { } }
        noTemplate <- { }
    )");
    CScriptObject root = CScriptObject::GetRootTable();
    EXPECT_TRUE(QueryScriptArea().IsNull()) << "no level loaded";
    // Script tables are shared by reference, so this changes the q_World that GetArea reads.
    root.GetValue("q_World").SetValue("area", root.GetValue("full"));
    const CScriptObject area = QueryScriptArea();
    ASSERT_TRUE(area.IsTable());

    TDynArray<SObjectiveEntry> objectives;
    ReadMissionObjectives(area, objectives);
    // Sorted by OrderId: defend has 7, reach has 1 and bare has none, which counts as 0. The names
    // are the keys in MissionObjectives.
    EXPECT_EQ(Names(objectives), (std::vector<std::string>{"defend", "reach", "bare"}));
    EXPECT_STREQ(GetObjectiveTitle(objectives[0]).GetText(), "Defend");
    EXPECT_STREQ(GetObjectiveDescription(objectives[0]).GetText(), "");
    // "Failed" reads as 2, "Completed" as 1 and a missing status as 3.
    EXPECT_EQ(GetObjectiveStatus(objectives[0]), 2);
    EXPECT_EQ(GetObjectiveStatus(objectives[1]), 1);
    EXPECT_EQ(GetObjectiveStatus(objectives[2]), 3);
    EXPECT_STREQ(GetObjectiveTitle(objectives[2]).GetText(), "");

    TDynArray<SObjectiveEntry> subs;
    ReadSubObjectives(objectives[1], subs);
    ASSERT_EQ(subs.Count(), 3u);
    // The ids 1, 3 and none come out as 3, 1, 0, so the array's order s1, s3, s0 becomes s3, s1,
    // s0.
    EXPECT_STREQ(GetObjectiveTitle(subs[0]).GetText(), "s3");
    EXPECT_STREQ(GetObjectiveTitle(subs[1]).GetText(), "s1");
    EXPECT_STREQ(GetObjectiveTitle(subs[2]).GetText(), "s0");
    // Subobjectives sit in an array and have no key to take a name from.
    EXPECT_TRUE(subs[0].m_name.IsEmpty());
    // Emptied so that the check below speaks of the second call alone; defend has no
    // SubObjectives.
    subs.Clear();
    ReadSubObjectives(objectives[0], subs);
    EXPECT_TRUE(subs.Empty());

    TDynArray<String> hints;
    ReadHints(area, hints);
    ASSERT_EQ(hints.Count(), 3u);
    EXPECT_STREQ(hints[0].GetText(), "hint_a");
    EXPECT_STREQ(hints[1].GetText(), "hint_b");
    // The number 5 in the script's list arrives as text and is not dropped.
    EXPECT_STREQ(hints[2].GetText(), "5");

    const SObjectiveEntry reach = GetObjective(area, String("reach"));
    EXPECT_STREQ(reach.m_name.GetText(), "reach");
    EXPECT_STREQ(GetObjectiveDescription(reach).GetText(), "Go");
    const SObjectiveEntry unknown = GetObjective(area, String("unknown"));
    EXPECT_TRUE(unknown.m_table.IsNull());
    // An entry with a null table can still be asked for its status and gives the value for none.
    EXPECT_EQ(GetObjectiveStatus(unknown), 3);

    // Missing members read as nothing.
    for (const char* name : {"empty", "noTemplate"})
    {
        TDynArray<SObjectiveEntry> none;
        TDynArray<String> noHints;
        ReadMissionObjectives(root.GetValue(name), none);
        ReadHints(root.GetValue(name), noHints);
        EXPECT_TRUE(none.Empty()) << name;
        EXPECT_TRUE(noHints.Empty()) << name;
        EXPECT_TRUE(GetObjective(root.GetValue(name), String("reach")).m_table.IsNull()) << name;
    }
    TDynArray<SObjectiveEntry> none;
    // A null object as the area, the case before a level is loaded, must give an empty list too.
    ReadMissionObjectives(CScriptObject(), none);
    EXPECT_TRUE(none.Empty());
}

// Builds the script side up piece by piece: no q_World, then no user, then a user with both
// functions, and last a function that throws.
TEST_F(MenuObjectivesTest, GameStateQueriesAskTheUserObject)
{
    EXPECT_EQ(QueryPlaythroughDifficulty(), 0) << "no q_World";
    EXPECT_FALSE(IsSurvivalGame());
    Run("q_World <- { qm_User = null }");
    EXPECT_EQ(QueryPlaythroughDifficulty(), 0) << "no user";
    EXPECT_FALSE(IsSurvivalGame());
    Run(R"(
        q_World.qm_User = {
            difficulty = 3
            survival = null
            function GetPlaythroughDifficulty() { return difficulty }
            function GetSurvivalController() { return survival }
        }
    )");
    EXPECT_EQ(QueryPlaythroughDifficulty(), 3);
    EXPECT_FALSE(IsSurvivalGame());
    // An empty table is enough to count as a survival game; the test is for null, not for content.
    Run("q_World.qm_User.survival = {}");
    EXPECT_TRUE(IsSurvivalGame());
    Run("q_World.qm_User.GetPlaythroughDifficulty = function() { throw \"broken\" }");
    // The user's difficulty is still 3, so the 0 comes from the call that failed.
    EXPECT_EQ(QueryPlaythroughDifficulty(), 0) << "a failed call";
}

// Needs no script, so it does without the fixture. Case and a trailing blank both matter:
// "completed" and "Failed " give 3, as do an empty text and null.
TEST(ObjectiveStatus, ParsesTheThreeNamesExactly)
{
    const std::pair<const char*, int> rows[] = {{"Available", 0}, {"Completed", 1}, {"Failed", 2},
                                                {"completed", 3}, {"Failed ", 3},   {"", 3}, {nullptr, 3}};
    for (const auto& [text, status] : rows)
        EXPECT_EQ(ParseObjectiveStatus(text), status) << (text ? text : "null");
}
} // namespace
