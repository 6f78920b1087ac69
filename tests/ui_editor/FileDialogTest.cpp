// The file dialog over a temporary folder tree: the listing's order and
// texts, walking folders inside a limit, relative results and the history,
// a typed new name, Ok, Cancel and Enter, roots, an initial path in another
// case, the stored window rectangle, and folder names with odd bytes.
#include "ui_controls/DialogKit.h"

#include "console/CVar.h"
#include "console/definitions/EditorVars.h"
#include "filesystem/FileSystem.h"
#include "ui/editor/UIDialogFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
// Runs the file dialog on a real folder tree that the fixture writes to the temporary folder and
// removes after each test. Tests open a dialog, move it with Select and Enter or press a button
// through OnValueChanged, and read its folder, rows and selection directly. The final choice comes
// back through the observer: CChoiceLog turns each call into a line of text, and a test that
// finishes a dialog runs UIFrame before it reads the log. Paths are compared in the dialog's own
// form, with lower-case letters and backslashes.
class CChoiceLog : public CUIDialogObserver
{
public:
    void OnFileChosen(int32_t, const String& path) override { log.push_back("file " + std::string(path.GetText())); }
    void OnDirectoryChosen(int32_t, const String& path) override
    {
        log.push_back("directory " + std::string(path.GetText()));
    }
    void OnDialogCancelled(int32_t) override { log.push_back("cancelled"); }
    std::vector<std::string> log;
};

class FileDialogTest : public DialogTest
{
protected:
    // The process id keeps test programs running at the same time out of each other's trees. Tests
    // within one process share the path, so each relies on the destructor having removed the tree
    // before it.
    FileDialogTest()
        : disk(std::filesystem::temp_directory_path() / ("corv_file_dialog_" + std::to_string(getpid())))
    {
        for (const char* file : {"Data/Maps/a.map", "Data/Maps/Deep/b.map", "Data/textures/wall.dds", "Data/B.txt",
                                 "Data/a.dds", "Data/skip.bin", "Other/x.dds"})
        {
            std::filesystem::create_directories((disk / file).parent_path());
            std::ofstream(disk / file) << "x";
        }
        std::string form = disk.string();
        for (char& c : form)
            c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
        root = form + "\\";
        data = root + "data\\";
        // This variable outlives a test, so a position stored by an earlier dialog would otherwise
        // carry over into this one.
        e_window_file_chooser.SetString(String("(-1,-1,-1,-1)"));
    }
    ~FileDialogTest() override
    {
        // With an error code remove_all reports failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(disk, ignored);
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        const TUIValueLabels& items = dialog->GetListBox()->GetItems();
        for (uint32_t i = 0; i < items.Count(); ++i)
            rows.push_back(Narrow(items[i].second));
        return rows;
    }
    std::string Selected() const { return dialog->GetListBox()->GetValueString().GetText(); }
    void Select(const std::string& key) { dialog->GetListBox()->SetValue(UniString(key.c_str())); }
    // Hands key 13 to the dialog as if the list box had sent it, so it acts on the selected row: a
    // folder is entered, a file is chosen.
    void Enter() { dialog->OnKey(Ptr<CUIControl>(dialog->GetListBox().Get()), 13, true); }
    // The data folder is where the dialog starts when initial is empty, and it is also the limit
    // when limit is set. The masks let .dds, .txt and .map through, which is why Data/skip.bin
    // never shows up in the expected rows.
    void OpenFile(const std::string& initial, bool limit, bool relative, bool newName = false,
                  const char* history = "")
    {
        // Without a history the creator that takes none.
        const String masks("*.dds;*.txt;*.map");
        dialog = *history == 0 ? CUIDialogFile::CreateForFile(window, String(initial.c_str()), masks, newName,
                                                       String(data.c_str()), limit, relative, &choices)
                               : CUIDialogFile::CreateForFile(window, String(history), String(initial.c_str()), masks,
                                                       newName, String(data.c_str()), limit, relative, &choices);
    }

    std::filesystem::path disk;
    std::string root;
    std::string data;
    CChoiceLog choices;
    Ptr<CUIDialogFile> dialog;
};

TEST_F(FileDialogTest, TheListingShowsTheParentFoldersThenFilesInByteOrder)
{
    OpenFile("", false, false);
    EXPECT_EQ(String(dialog->GetCaption()), String("Choose file"));
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_EQ(dialog->GetFolder(), String(data.c_str()));
    // Sorted by the names on disk, byte by byte (B.txt before a.dds), then
    // lower-cased.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[..]", "[maps]", "[textures]", "b.txt", "a.dds"}));
    // An item pairs a key, the full path, with the text shown. The "[..]" row therefore carries
    // the parent's path, and Select takes these keys and not the shown texts.
    EXPECT_EQ(std::string(Narrow(dialog->GetListBox()->GetItems()[0].first)), root);
    EXPECT_EQ(Selected(), root) << "the parent is selected first";
    EXPECT_TRUE(dialog->GetOkButton()->IsDisabled()) << "a folder is selected";
    Select(data + "a.dds");
    EXPECT_FALSE(dialog->GetOkButton()->IsDisabled());
    // The root of the disk has no parent entry.
    dialog->ChangeFolder(String("\\"));
    ASSERT_GT(dialog->GetListBox()->GetItems().Count(), 0u);
    EXPECT_NE(Narrow(dialog->GetListBox()->GetItems()[0].second), "[..]");
}

TEST_F(FileDialogTest, WalkingDownAndUpSelectsTheFolderLeftAndTheLimitHolds)
{
    OpenFile("", true, false);
    EXPECT_EQ(dialog->GetLimit(), String(data.c_str()));
    // Keys of folders end in a backslash and keys of files do not, so the ending must be given
    // exactly to hit the row.
    Select(data + "maps\\");
    Enter();
    EXPECT_EQ(dialog->GetFolder(), String((data + "maps\\").c_str()));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[..]", "[deep]", "a.map"}));
    Select(data);
    Enter();
    EXPECT_EQ(dialog->GetFolder(), String(data.c_str()));
    // Going up selects the folder just left, whereas a freshly opened listing selects "[..]".
    EXPECT_EQ(Selected(), data + "maps\\");
    // "[..]" of the limit's own folder leads nowhere.
    Select(root);
    Enter();
    EXPECT_EQ(dialog->GetFolder(), String(data.c_str()));
    EXPECT_TRUE(choices.log.empty());
}

TEST_F(FileDialogTest, ARelativeChoiceReachesTheObserverAndTheHistoryOnce)
{
    CVar history("test_file_dialog_history", "");
    // Dialogs are counted against this starting number, so the test does not depend on how many
    // are open already.
    const int32_t before = OpenDialogs();
    OpenFile("", true, true, false, "test_file_dialog_history");
    EXPECT_EQ(OpenDialogs(), before + 1);
    ASSERT_TRUE(dialog->GetHistoryBox());
    EXPECT_TRUE(dialog->GetHistoryBox()->IsDisabled()) << "an empty history";
    Select(data + "maps\\");
    Enter();
    Select(data + "maps\\a.map");
    // Stands for a click on Ok. The report and the closing are checked after the next frame.
    dialog->GetOkButton()->OnValueChanged();
    UIFrame();
    // The path is relative to the data folder: that prefix is cut from data + "maps\a.map". The
    // history below receives the same short form.
    EXPECT_EQ(choices.log, (std::vector<std::string>{"file maps\\a.map"}));
    EXPECT_STREQ(history.GetString().GetText(), "maps\\a.map");
    EXPECT_EQ(OpenDialogs(), before);
    // The next dialog offers it and picking it walks there.
    choices.log.clear();
    OpenFile("", true, true, false, "test_file_dialog_history");
    // A pick from the history only moves the dialog: it enters maps and selects a.map, then the
    // box empties itself again. The choice is reported once Enter follows.
    dialog->GetHistoryBox()->SetValue(UniString("maps\\a.map"));
    EXPECT_EQ(dialog->GetFolder(), String((data + "maps\\").c_str()));
    EXPECT_EQ(Selected(), data + "maps\\a.map");
    EXPECT_TRUE(dialog->GetHistoryBox()->GetValueText().IsEmpty());
    Enter();
    UIFrame();
    EXPECT_EQ(choices.log, (std::vector<std::string>{"file maps\\a.map"}));
}

TEST_F(FileDialogTest, ATypedNameNeedNotExistAndCancelReportsOnlyThat)
{
    OpenFile("", false, false, true);
    ASSERT_TRUE(dialog->GetNameEdit());
    // The name edit follows the selection. A file puts its bare name there and a folder empties
    // it, so the name typed further down starts from nothing.
    Select(data + "b.txt");
    EXPECT_EQ(Narrow(dialog->GetNameEdit()->GetValueText()), "b.txt");
    Select(data + "maps\\");
    EXPECT_TRUE(dialog->GetNameEdit()->GetValueText().IsEmpty());
    // No such file exists, yet Ok becomes enabled, since the dialog was opened for a new name. The
    // folder part is reported in lower case while the typed capital N stays.
    dialog->GetNameEdit()->SetValueFromText(UniString("New.txt"));
    EXPECT_FALSE(dialog->GetOkButton()->IsDisabled());
    dialog->GetOkButton()->OnValueChanged();
    UIFrame();
    EXPECT_EQ(choices.log, (std::vector<std::string>{"file " + data + "New.txt"})) << "the name as typed";

    choices.log.clear();
    OpenFile("", false, false);
    dialog->GetCancelButton()->OnValueChanged();
    UIFrame();
    EXPECT_EQ(choices.log, (std::vector<std::string>{"cancelled"}));
}

TEST_F(FileDialogTest, AnInitialPathInAnotherCaseSelectsItsFile)
{
    // Uses forward slashes and capitals that match no name on a disk that tells case apart, so the
    // dialog has to find Data/Maps/a.map by comparing without case.
    std::string initial = disk.string() + "/DATA/MAPS/A.MAP";
    OpenFile(initial, false, false);
    EXPECT_EQ(dialog->GetFolder(), String((data + "maps\\").c_str()));
    EXPECT_EQ(Selected(), data + "maps\\a.map");
    Enter();
    UIFrame();
    EXPECT_EQ(choices.log, (std::vector<std::string>{"file " + data + "maps\\a.map"}));
}

TEST_F(FileDialogTest, DirectoryModeListsFoldersOnly)
{
    // Both flags are on, so data is the limit and the result is relative to it: data + "textures\"
    // is reported as "textures\", with the closing backslash kept.
    dialog = CUIDialogFile::CreateForDirectory(window, String(), String(), String(data.c_str()), true, true, &choices);
    EXPECT_EQ(String(dialog->GetCaption()), String("Choose directory"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[..]", "[maps]", "[textures]"}));
    Select(data + "textures\\");
    dialog->GetOkButton()->OnValueChanged();
    UIFrame();
    EXPECT_EQ(choices.log, (std::vector<std::string>{"directory textures\\"}));
}

TEST_F(FileDialogTest, RootsStartWhereTheInitialPathLiesAndSwitchTheLimit)
{
    TDynArray<String> roots;
    roots.PushBack(String((disk.string() + "/Data/").c_str()));
    roots.PushBack(String((disk.string() + "/Other/").c_str()));
    // The initial file lies under the second root, so the dialog must start there and not in the
    // first one of the list.
    dialog = CUIDialogFile::CreateWithRoots(window, String((disk.string() + "/Other/x.dds").c_str()),
                                            String("*.dds"), false, roots, true, &choices);
    EXPECT_EQ(dialog->GetFolder(), String((root + "other\\").c_str()));
    EXPECT_EQ(Selected(), root + "other\\x.dds");
    ASSERT_TRUE(dialog->GetRootsBox());
    // The prefix is given with native slashes and case but still has to match the stored form. It
    // shortens the shown text alone; the option's key stays the full path, as the SetValue below
    // shows.
    dialog->SetRootDisplayPrefix(String((disk.string() + "/").c_str()));
    EXPECT_EQ(Narrow(dialog->GetRootsBox()->GetOptions()[0].second), "data\\");
    dialog->GetRootsBox()->SetValue(UniString((root + "data\\").c_str()));
    EXPECT_EQ(dialog->GetLimit(), String((root + "data\\").c_str()));
    EXPECT_EQ(dialog->GetFolder(), String((root + "data\\").c_str()));
}

TEST_F(FileDialogTest, TheWindowRectangleIsStoredAndReadBack)
{
    struct SCase
    {
        const char* stored;
        bool automatic;
    };
    // A rectangle of -1 values and a text that cannot be read both leave the position automatic.
    // In the last case x and y are given, and the -1 sizes do not undo them.
    const SCase cases[] = {{"(-1,-1,-1,-1)", true}, {"garbage", true}, {"(40,30,-1,-1)", false}};
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.stored);
        // Has to be set before the dialog is created, because the position is checked right after
        // that.
        e_window_file_chooser.SetString(String(test.stored));
        OpenFile("", false, false);
        EXPECT_EQ(dialog->IsAutomaticPosition(), test.automatic);
        if (!test.automatic)
        {
            EXPECT_EQ(dialog->GetPosition().x, 40.0f);
        }
        // Closing writes the rectangle back to the variable. The check after the loop compares
        // just the start, "(40,30,", because the size written behind it is not fixed by the test.
        dialog->GetCancelButton()->OnValueChanged();
        UIFrame();
    }
    // The last one went with its position kept.
    EXPECT_EQ(std::string(e_window_file_chooser.GetString().GetText()).rfind("(40,30,", 0), 0u)
        << e_window_file_chooser.GetString().GetText();
}

TEST_F(FileDialogTest, FolderNamesWithOddBytesAreListedAsTheyAre)
{
    // Quotes, a comma, a line break and bytes that are not valid UTF-8 would each spoil a listing
    // passed along as quoted or separated text. The names must come through unchanged.
    const char* names[] = {"with \"quotes\"", "a,b", "line\nbreak", "bad\xff\xfe utf8"};
    for (const char* name : names)
        std::filesystem::create_directories(disk / "Odd" / name);
    dialog = CUIDialogFile::CreateForDirectory(window, String(), String(), String((root + "odd\\").c_str()), false,
                                               false, &choices);
    std::vector<std::string> rows = Rows();
    // Four folders and the "[..]" row. The order is left open, so each name is searched for.
    ASSERT_EQ(rows.size(), 5u);
    for (const char* name : names)
        EXPECT_NE(std::find(rows.begin(), rows.end(), "[" + std::string(name) + "]"), rows.end()) << name;
}
} // namespace
