// The binding table binds every row to the engine: no row is left to a
// placeholder except those of the classes listed below, whose subsystems
// bind them elsewhere.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/api/ScriptApi.h"

namespace
{
// Classes whose rows may still be placeholders. A class leaves this list
// as soon as its rows are bound (the second test says when).
const std::set<std::string> kClassesStillWaiting = {"CAnimPathManager"};

TEST(ScriptApiBindingTable, NoRowIsAPlaceholderOutsideTheWaitingClasses)
{
    for (size_t i = 0; i < kScriptApiRowCount; ++i)
    {
        const SScriptApiRow& row = kScriptApiRows[i];
        if (row.target == EScriptApiTarget::Placeholder)
            EXPECT_EQ(kClassesStillWaiting.count(row.className), 1u)
                << row.className << "." << row.name << " is still a placeholder";
    }
}

TEST(ScriptApiBindingTable, EveryWaitingClassStillHasAPlaceholder)
{
    std::set<std::string> waiting;
    for (size_t i = 0; i < kScriptApiRowCount; ++i)
        if (kScriptApiRows[i].target == EScriptApiTarget::Placeholder)
            waiting.insert(kScriptApiRows[i].className);
    for (const std::string& name : kClassesStillWaiting)
        EXPECT_EQ(waiting.count(name), 1u) << name << " has no placeholder left: take it off kClassesStillWaiting";
}
}
