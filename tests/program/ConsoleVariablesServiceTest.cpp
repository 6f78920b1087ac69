// The program's console service over the variable registry.
#include "program/ConsoleVariablesService.h"

#include "console/CVar.h"
#include "console/CVarRegistry.h"

#include <gtest/gtest.h>

TEST(ConsoleVariablesService, ReadsAndSetsVariablesByName)
{
    CConsoleVariablesService console;
    CVar* delay = FindCVar(String("d_frame_delay"));
    CVar* ratio = FindCVar(String("r_safe_region_ratio"));
    ASSERT_NE(delay, nullptr);
    ASSERT_NE(ratio, nullptr);
    const String delayBefore = delay->GetString();
    const String ratioBefore = ratio->GetString();

    console.SetVarInt("d_frame_delay", 3);
    EXPECT_EQ(console.GetVarInt("d_frame_delay"), 3);
    console.SetVarFloat("r_safe_region_ratio", 0.5f);
    EXPECT_FLOAT_EQ(console.GetVarFloat("r_safe_region_ratio"), 0.5f);

    EXPECT_EQ(console.GetVarInt("no_such_variable"), 0);
    EXPECT_EQ(console.GetVarFloat("no_such_variable"), 0.0f);
    console.SetVarInt("no_such_variable", 1);
    EXPECT_EQ(FindCVar(String("no_such_variable")), nullptr) << "setting a missing name creates nothing";

    delay->SetString(delayBefore);
    ratio->SetString(ratioBefore);
}

// Names are remembered between reads, so the answers must follow the
// registry: a variable made after a read of its missing name is found, one
// destroyed is no longer read, and one that replaces another of the same name
// is the one read; the name may come from any buffer.
TEST(ConsoleVariablesService, ReadsFollowVariablesMadeAndDestroyed)
{
    CConsoleVariablesService console;
    EXPECT_EQ(console.GetVarInt("test_late_variable"), 0);
    {
        CVar late(String("test_late_variable"), String("7"));
        char name[] = "test_late_variable";
        EXPECT_EQ(console.GetVarInt(name), 7);
        {
            CVar later(String("test_late_variable"), String("9"));
            EXPECT_EQ(console.GetVarInt("test_late_variable"), 9);
        }
        name[0] = 'x';
        EXPECT_EQ(console.GetVarInt(name), 0) << "the buffer's text, not its address, names the variable";
    }
    EXPECT_EQ(console.GetVarInt("test_late_variable"), 0);
    EXPECT_EQ(console.GetVarFloat("test_late_variable"), 0.0f);
}
