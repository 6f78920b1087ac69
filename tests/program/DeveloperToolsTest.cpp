// The program's developer tools: tweaks reach the tweakables window (and a
// row edited by key records from the application's input ring calls the
// script back), and each tree window follows its model a frame later while
// the user's closing and expanding go back to the model.
#include "UIInputRig.h"

#include "filesystem/FileSystem.h"
#include "program/DeveloperTools.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "ui/controls/UIControlLineEdit.h"
#include "support/NoScriptVariables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
// Script system over a file system rooted in a temporary folder of its own, so the tests can run
// script text without the program's data. The process id in the folder's name keeps test processes
// running side by side apart; two of these alive in one process would share the folder.
struct SScripts
{
    SScripts()
        : folder(std::filesystem::temp_directory_path() / ("corv_devtools_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder);
        // The folder has to exist before the file system is rooted in it, and the file system
        // before the script system, which takes its raw pointer.
        files = std::make_unique<CFileSystem>(String(folder.string().c_str()));
        system = std::make_unique<CScriptSystem>(files.get(), &variables);
        EXPECT_TRUE(system->Start());
    }
    ~SScripts()
    {
        // The script system goes first because it was given a raw pointer to the file system. The
        // folder is removed once neither is left, through the overload that reports by error code,
        // so a failed removal cannot throw out of the destructor.
        system.reset();
        files.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    // Handed to the script system by address, so it stays declared above it and outlives it.
    CNoScriptVariables variables;
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CScriptSystem> system;
};

TEST(ProgramDeveloperTools, ATweakRowEditedByKeyRecordsCallsTheScriptBack)
{
    SUIInputRig rig;
    SScripts scripts;
    // The script's speed starts at 0.0 and the tweak at 1.5, so 2.5 can only be read back from
    // either after the edit has gone through.
    ASSERT_TRUE(scripts.system->RunString("speed <- 0.0\nfunction OnSpeed(v) { ::speed = v }"));
    const CScriptObject root = CScriptObject::GetRootTable();
    {
        // The inner scope destroys the tools, and with them the tweak holding a script function,
        // while the script system still runs and before the rig's UI is cleared.
        CDeveloperTools tools;
        tools.AddValue(STweakValue("speed", root.GetValue("OnSpeed"), 1.5f));
        EXPECT_EQ(tools.GetValueCount(), 1u);
        EXPECT_EQ(tools.GetShownWindowCount(), 1u);
        const Ptr<CUIWindow>& window = tools.GetTweaker().GetWindow();
        window->Activate(true, true);
        // The cast is unchecked: it relies on row 0, the only tweak added, being a line edit.
        auto* edit = static_cast<CUIControlLineEdit*>(tools.GetTweaker().GetControl(0).Get());
        ASSERT_TRUE(edit->GrabFocus());
        // The selection reaches past the end of the short number shown, so the first typed
        // character replaces the old text instead of joining it.
        edit->SetSelection(0, 20);
        for (char c : std::string("2.5"))
        {
            // A typed character takes three records: key down, the character itself, key up. The
            // records only queue up here; the edit sees nothing until ProcessInputEvents.
            rig.system.PushInputEvent(ESET_KEY, c, 1, c);
            rig.system.PushInputEvent(ESET_CHAR, c, 0, 0);
            rig.system.PushInputEvent(ESET_KEY, c, 0, c);
        }
        // 13 is the carriage return, which commits the row.
        rig.system.PushInputEvent(ESET_KEY, 13, 1, 13);
        rig.system.PushInputEvent(ESET_CHAR, 13, 0, 0);
        rig.system.PushInputEvent(ESET_KEY, 13, 0, 13);
        rig.system.ProcessInputEvents();
        // The script's global shows that OnSpeed was called with the new number; the next check
        // shows that the tool's own value changed too.
        EXPECT_FLOAT_EQ(root.GetFloat("speed"), 2.5f);
        EXPECT_FLOAT_EQ(tools.FindValue(String("speed"))->GetFloat(), 2.5f);

        // Stopping the last tweak hides the window.
        tools.RemoveValue(String("speed"));
        EXPECT_EQ(tools.FindValue(String("speed")), nullptr);
        EXPECT_FALSE(window->IsShown());
        EXPECT_EQ(tools.GetShownWindowCount(), 0u);
    }
    rig.ui.Clear();
}

TEST(ProgramDeveloperTools, TreeWindowsFollowTheirModelsAndTheUserGoesBack)
{
    SUIInputRig rig;
    SScripts scripts;
    // QuickLookUpdate counts its calls, which tells later whether the scripts heard of the user's
    // expanding.
    ASSERT_TRUE(scripts.system->RunString("updates <- 0\nq_World <- { function QuickLookUpdate() { ::updates++ } }"));
    {
        CDeveloperTools tools;
        const uint32_t handle = tools.OpenTreeWindow(String("objects"));
        CDeveloperTreeWindow& model = *tools.FindTreeWindow(handle);
        CSquirrelTreeWindow& shown = *tools.FindShownTree(handle);
        const CUIControlSimpleTree& tree = *shown.GetTree()->GetTree();
        EXPECT_TRUE(shown.IsVisible());

        const int32_t level = model.AddRootItem(String("q_Level"));
        const int32_t parts = model.AddSubItem(String("Parts"), level);
        model.AddSubItem(String("wall"), parts);
        // The new item's id is read back from its parent: wall is the first and only child of
        // Parts.
        const int32_t wall = model.GetSubItems(parts)[0];
        EXPECT_EQ(tools.FindShownItem(handle, level), -1) << "nothing before the frame";
        tools.Update();
        // Model ids and shown row ids are separate numbers, matched by FindShownItem, which gives
        // -1 for an item without a row. The rows are therefore looked up only after an Update has
        // made them.
        const int32_t levelRow = tools.FindShownItem(handle, level);
        const int32_t partsRow = tools.FindShownItem(handle, parts);
        const int32_t wallRow = tools.FindShownItem(handle, wall);
        ASSERT_NE(tree.FindItem(levelRow), nullptr);
        ASSERT_NE(tree.FindItem(partsRow), nullptr);
        EXPECT_EQ(tree.FindItem(levelRow)->text, String("q_Level"));
        EXPECT_EQ(tree.FindItem(partsRow)->parent, levelRow);
        EXPECT_EQ(tree.FindItem(wallRow)->parent, partsRow);

        model.SetCaption(parts, String("Walls"));
        const int32_t machines = model.AddRootItem(String("q_Machines"));
        tools.Update();
        // The row id from before still finds the item: a new caption changes the row in place.
        EXPECT_EQ(tree.FindItem(partsRow)->text, String("Walls"));
        EXPECT_NE(tree.FindItem(tools.FindShownItem(handle, machines)), nullptr);

        // The user expands an item: the model hears it, then the scripts.
        shown.OnItemOpenChanged(Ptr<CUIControl>(shown.GetTree().Get()), levelRow, true);
        // No Update lies between: the way from the user to the model is immediate, unlike the way
        // back.
        EXPECT_TRUE(model.IsItemOpen(level));
        // Exactly one call, so the items added and the caption changed by code before this did not
        // reach the scripts' hook.
        EXPECT_EQ(CScriptObject::GetRootTable().GetInt("updates"), 1);

        // Removing Parts takes its child wall along, both the row and the id's match.
        model.RemoveItem(parts);
        tools.Update();
        EXPECT_EQ(tree.FindItem(partsRow), nullptr);
        EXPECT_EQ(tree.FindItem(wallRow), nullptr);
        EXPECT_EQ(tools.FindShownItem(handle, wall), -1);

        model.Toggle();
        tools.Update();
        EXPECT_FALSE(shown.IsVisible());
        // Adding a root item brings the hidden window back at the next Update, with no second
        // Toggle.
        model.AddRootItem(String("again"));
        tools.Update();
        EXPECT_TRUE(shown.IsVisible());
        // The user closes the window through its frame.
        shown.GetWindow()->Show(false, true);
        // Here Update carries the state the other way: the closed window hides the model, rather
        // than the model showing the window again.
        tools.Update();
        EXPECT_FALSE(model.IsVisible());
        EXPECT_EQ(tools.GetShownWindowCount(), 0u);

        // The shown tree is gone at once, without an Update, so the references taken above are not
        // used past this call.
        tools.CloseTreeWindow(handle);
        EXPECT_EQ(tools.FindShownTree(handle), nullptr);
    }
    rig.ui.Clear();
}
} // namespace
