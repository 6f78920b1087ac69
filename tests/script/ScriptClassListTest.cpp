/*
 * Checks the class table kScriptClasses for order, unique names and totals, then the look-up and
 * ancestry test that work on script names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "script/binding/ScriptClassList.h"

TEST(ScriptClassList, BasesComeFirstAndCountsHold)
{
    std::set<std::string> defined;
    int derived = 0, creatable = 0, kept = 0;
    for (const SScriptClassEntry& entry : kScriptClasses)
    {
        if (entry.baseScriptName)
        {
            ++derived;
            // An entry's own name is inserted after this check, so a class naming itself as base
            // fails too.
            EXPECT_TRUE(defined.count(entry.baseScriptName)) << entry.scriptName << " before its base";
        }
        creatable += entry.constructor != EScriptConstructor::None;
        // Kept entries count as creatable as well, so the 14 below include these 3.
        kept += entry.constructor == EScriptConstructor::Kept;
        EXPECT_TRUE(defined.insert(entry.scriptName).second) << entry.scriptName << " twice";
    }
    EXPECT_EQ(derived, 20);
    EXPECT_EQ(creatable, 14);
    EXPECT_EQ(kept, 3);
}

TEST(ScriptClassList, LookupsAcceptClassesRegisteredBelow)
{
    for (const SScriptLookupEntry& entry : kScriptLookups)
        EXPECT_NE(FindScriptClass(entry.scriptName), nullptr) << entry.scriptName;
    struct SCase
    {
        const char* derived;
        const char* base;
        bool below;
    };
    // Two pairs are the same classes in both orders, which shows that the relation has a
    // direction.
    const SCase cases[] = {
        {"CEntityLight", "CEntity", true},       {"CEntity", "CEntityLight", false},
        {"CBehaviorFlyer", "CBehavior", true},   {"CSteeringAgent", "CAgent", false},
        {"CMoveableTriggerZone", "CTriggerZone", true}, {"CPPQuat", "CPPVec", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsScriptClassBelow(c.derived, c.base), c.below) << c.derived << " / " << c.base;
}
