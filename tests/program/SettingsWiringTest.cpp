// The settings the program answers from the console variables, and the
// translation table installed as the program's string translator: the
// localisation table's capitals and forced condition, the curves' default
// size, String::Translate and the controls list's labels.
#include "console/definitions/AnimationVars.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "core/StringTranslator.h"
#include "core/UniString.h"
#include "core/curves/CurveDefaults.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/FileSystemLocalizationFiles.h"
#include "filesystem/localisation/Localization.h"
#include "input/InputBindings.h"
#include "program/ConsoleSettings.h"
#include "support/UniFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{

// Each test gets its own table over a scratch folder, installed as the process-wide translator for
// as long as the fixture lives. The translator pointer and the console variables are global and
// outlive a test, so the destructor puts both back for the next one.
class SettingsWiring : public ::testing::Test
{
protected:
    SettingsWiring()
    {
        std::filesystem::create_directories(m_root / "data" / "localisation_unicode");
        Write("Database_EN", u"AddStringTable(\r\n"
                             u"  UI_letters_lowercase = \"abcdefghijklmnopqrstuvwxyz\"\r\n"
                             u"  UI_letters_uppercase = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\r\n"
                             u"  UI_option_controls_key_attack1 = \"Attack\"\r\n"
                             u")\r\n"
                             u"ReadFileConditional(\"pad\", \"Pad_EN\")\r\n");
        // This file is reached only through the condition "pad" in Database_EN, so the presence of
        // its one key shows whether that condition held during a load.
        Write("Pad_EN", u"AddString(UI_pad_only \"Press A\")");
        SetStringTranslator(&m_table);
    }
    ~SettingsWiring() override
    {
        // The destructor body runs before the members are destroyed, so the global pointer is
        // cleared while m_table still exists and never dangles.
        SetStringTranslator(nullptr);
        ui_font_always_upper.SetString(ui_font_always_upper.GetDefault());
        d_loc_force_condition.SetString(d_loc_force_condition.GetDefault());
        a_curve_default_size.SetString(a_curve_default_size.GetDefault());
        // The overload taking an error code reports a failed removal instead of throwing, which
        // inside a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    void Write(const std::string& name, const std::u16string& text)
    {
        WriteUniFile(m_root / "data" / "localisation_unicode" / (name + ".uni"), text);
    }

    // Declaration order matters from here on: m_files is built from this path, m_localisationFiles
    // from m_files, and m_table from the two members before it. The process id keeps parallel test
    // processes out of each other's folders.
    std::filesystem::path m_root =
        std::filesystem::temp_directory_path() / ("corv_settings_" + std::to_string(::getpid()));
    CFileSystem m_files{String(m_root.string().c_str())};
    CFileSystemLocalizationFiles m_localisationFiles{m_files};
    CConsoleLocalizationSettings m_settings;
    CLocalization m_table{&m_localisationFiles, &m_settings};
};

} // namespace

TEST_F(SettingsWiring, TheConsoleVariablesReachTheTranslationTable)
{
    ASSERT_TRUE(m_table.Load(String("Database_EN")));
    EXPECT_TRUE(String("UI_option_controls_key_attack1").Translate() == UniString("Attack"));
    EXPECT_FALSE(m_table.HasKey(String("UI_pad_only")));

    // No reload follows: the table loaded above answers in capitals as soon as the variable
    // changes. The forced condition below is followed by a second Load, because it decides which
    // files are read.
    ui_font_always_upper.SetInt(1);
    EXPECT_TRUE(String("UI_option_controls_key_attack1").Translate() == UniString("ATTACK"));

    d_loc_force_condition.SetString(String("pad"));
    ASSERT_TRUE(m_table.Load(String("Database_EN")));
    EXPECT_TRUE(m_table.HasKey(String("UI_pad_only"))) << "the forced condition reads its file";

    SetStringTranslator(nullptr);
    EXPECT_TRUE(String("UI_pad_only").Translate() == UniString("UI_pad_only")) << "without a table: the key";
}

TEST_F(SettingsWiring, ControlLabelsAreTranslated)
{
    // The strings have to be loaded before BuildControlsList, since the check looks for the
    // translated label "Attack" and not for its key.
    ASSERT_TRUE(m_table.Load(String("Database_EN")));
    CInputBindings bindings;
    bindings.RegisterKeysAndActions();
    bindings.BuildControlsList();
    bool found = false;
    for (const SControlsEntry& entry : bindings.GetControlsList())
        found = found || entry.label == UniString("Attack");
    EXPECT_TRUE(found);
    bindings.UnregisterCommands();
}

TEST(CurveDefaultsWiring, TheDefaultSizeFollowsTheVariable)
{
    CConsoleCurveDefaults defaults;
    // The defaults object is a local, so the previous one is kept and reinstalled at the end. The
    // checks between are EXPECTs, which carry on after a failure and so still reach that restore.
    const ICurveDefaults* previous = SetCurveDefaults(&defaults);
    a_curve_default_size.SetInt(16);
    // A count of -1 asks for the default. With the variable at 16 that gives 16, with it at 1 the
    // floor of two applies, and an explicit 8 stays 8 whatever the variable holds.
    EXPECT_EQ(ResolveCurveSampleCount(-1), 16u);
    a_curve_default_size.SetInt(1);
    EXPECT_EQ(ResolveCurveSampleCount(-1), 2u) << "never below two samples";
    EXPECT_EQ(ResolveCurveSampleCount(8), 8u);
    a_curve_default_size.SetString(a_curve_default_size.GetDefault());
    SetCurveDefaults(previous);
}
