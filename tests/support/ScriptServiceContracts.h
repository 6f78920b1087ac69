#pragma once
// The rules the menu manager's and the save system's script-facing
// adapters keep for the operations the script natives hand them
// (IScriptMenus::SetLoadingLevelName, IScriptSaveSystem::SetMetaValue).
// The adapters' own tests call these on their implementation; the script
// API's tests call them on its recording fakes.

#include <gtest/gtest.h>

#include "script/api/ScriptMenus.h"
#include "script/api/ScriptSaveSystem.h"

// The name is stored as given, replaced by the next and cleared by the
// empty name; every level counts as installed, so the loading screen
// never waits for an installation.
inline void ExpectLoadingLevelNameContract(IScriptMenus& menus)
{
    menus.SetLoadingLevelName(String("sample"));
    EXPECT_STREQ(menus.GetLoadingLevelName().GetText(), "sample");
    EXPECT_FALSE(menus.IsWaitingForInstallation());
    menus.SetLoadingLevelName(String("level2benchmark"));
    EXPECT_STREQ(menus.GetLoadingLevelName().GetText(), "level2benchmark");
    menus.SetLoadingLevelName(String(""));
    EXPECT_STREQ(menus.GetLoadingLevelName().GetText(), "");
    EXPECT_FALSE(menus.IsWaitingForInstallation());
}

// With a fresh buffer the record is empty; a new key is inserted (the
// count grows), a known key takes the new value (the count stays), and a
// BeginData refused because a buffer exists leaves the record alone.
inline void ExpectMetaValueContract(IScriptSaveSystem& saves)
{
    ASSERT_TRUE(saves.BeginData(0));
    EXPECT_EQ(saves.GetMetaCount(), 0u);
    saves.SetMetaValue(String("level"), String("sample"));
    EXPECT_EQ(saves.GetMetaCount(), 1u);
    saves.SetMetaValue(String("level"), String("other"));
    EXPECT_EQ(saves.GetMetaCount(), 1u);
    EXPECT_STREQ(saves.GetMetaValue(String("level")).GetText(), "other");
    saves.SetMetaValue(String("checkpoint"), String("gate"));
    EXPECT_EQ(saves.GetMetaCount(), 2u);
    EXPECT_FALSE(saves.BeginData(1));
    EXPECT_EQ(saves.GetMetaCount(), 2u);
    EXPECT_STREQ(saves.GetMetaValue(String("checkpoint")).GetText(), "gate");
}
