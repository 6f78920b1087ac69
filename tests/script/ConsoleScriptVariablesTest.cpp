/*
 * Drives a script system through real CVar objects: a setting of "0" selects the plain script
 * folder, and a script function runs when a watched variable changes. The inner block ends the
 * system while both variables still exist, so the last change arrives with nobody listening.
 */
#include <gtest/gtest.h>

#include <memory>

#include "console/CVar.h"
#include "filesystem/FileSystem.h"
#include "script/ConsoleScriptVariables.h"
#include "script/ScriptCall.h"

TEST(ConsoleScriptVariables, FolderSettingAndListenersThroughTheConsole)
{
    CVar compiled("s_scripts_compiled_use", "0");
    CVar watched("g_script_test_watched", "1");
    CFileSystem fs(String("/tmp"));
    CConsoleScriptVariables variables;
    {
        CScriptSystem scripts(&fs, &variables);
        ASSERT_TRUE(scripts.Start());
        EXPECT_STREQ(scripts.GetScriptPath().GetText(), "data/scripts/");
        ASSERT_TRUE(scripts.RunString("changes <- 0\nfunction onChange() { changes++ }"));
        const CScriptObject root = CScriptObject::GetRootTable();
        scripts.ListenToCVar("g_script_test_watched", root.GetValue("onChange"));
        scripts.ListenToCVar("g_script_test_watched", root.GetValue("onChange"));
        watched.SetString("2");
        EXPECT_EQ(root.GetInt("changes"), 1) << "one callback for two listens";
        scripts.ListenToCVar("g_no_such_variable", root.GetValue("onChange"));
        // The unknown name still takes an entry, beside the one that both earlier listens share.
        EXPECT_EQ(scripts.GetListenerCount(), 2u);
    }
    watched.SetString("3");  // no script system any more: nothing happens
}
