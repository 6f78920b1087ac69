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
