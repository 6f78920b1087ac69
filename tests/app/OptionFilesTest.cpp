/*
 * Runs COptionFiles against a throwaway directory of small localisation tables and reads the
 * outcome back from the global console variables. The fixture writes the tables, makes that
 * directory the current one and stacks file system, localisation and loader on it. A test may then
 * choose a language through s_language, calls Load and compares the option lists in the variables'
 * descriptors. The variables are process-wide, so they are reset on both sides of a test, and a
 * recording hook object shows which callbacks a load made and in what order.
 */
#include "app/OptionFiles.h"
#include "support/UniFileWriter.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "console/definitions/CVarDefinitions.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/Localization.h"
#include "filesystem/localisation/LooseLocalizationFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Tests compare the whole log, so a missing, repeated or reordered callback fails them.
struct RecordingOptionHooks : IOptionFilesHooks
{
    std::vector<std::string> log;
    void ReloadFonts() override { log.push_back("fonts"); }
    void PostViewportResized() override { log.push_back("viewport"); }
};

// Keeps just the low byte of each UTF-16 unit, which is exact for the plain ASCII labels used here
// but would garble others. The loop relies on the terminating zero.
std::string Narrow(const UniString& text)
{
    std::string out;
    for (const char16_t* p = text.GetText(); *p != 0; ++p)
        out += char(*p);
    return out;
}

// "value=label" per option, in order.
std::vector<std::string> Options(const char* variable)
{
    std::vector<std::string> out;
    // The lookup result is dereferenced at once, so the name must belong to a registered variable.
    const CVarDescriptor& d = FindCVar(String(variable))->GetDescriptor();
    for (uint32_t i = 0; i < d.options.Count(); ++i)
        out.push_back(Narrow(d.options[i].first) + "=" + Narrow(d.options[i].second));
    return out;
}

class OptionFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCVarsToDefaults();
        // Saved before the directory changes, so that TearDown has somewhere to return to.
        previous = fs::current_path();
        // Process id and test name together keep test processes running in parallel out of each
        // other's directories.
        root = fs::temp_directory_path() / ("options_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left files behind, and a stray script or
        // table would change the option lists.
        fs::remove_all(root);
        fs::create_directories(root / "data" / "localisation_unicode");
        fs::current_path(root);
        // The number in a full-screen key is not the variable's value: key 0 labels value 1
        // (Full), key 1 labels value 2 (Borderless) and key 2 labels value 0 (Window).
        WriteUni("Database_EN", u"AddString(UI_language_en \"English\")\r\n"
                                u"AddString(UI_language_pl \"Polish\")\r\n"
                                u"AddString(UI_option_video_full_screen_0 \"Full\")\r\n"
                                u"AddString(UI_option_video_full_screen_1 \"Borderless\")\r\n"
                                u"AddString(UI_option_video_full_screen_2 \"Window\")\r\n"
                                u"AddString(UI_option_video_anizotropy_off \"Off\")\r\n"
                                u"AddString(UI_option_sword_default \"Sword\")\r\n"
                                u"AddString(UI_option_sword_katana \"Katana\")\r\n");
        // Deliberately sparse: the Polish label replaces "Full", so it shows up at value 1 of
        // r_fullscreen.
        WriteUni("Database_PL", u"AddString(UI_language_en \"Angielski\")\r\n"
                                u"AddString(UI_option_video_full_screen_0 \"Pelny\")\r\n");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a load reads it.
        std::ofstream(root / "data" / "localisation_unicode" / "config_PL.cfg") << "s_hud_exp_bonus_messages 1\n";
        files = std::make_unique<CFileSystem>(String(root.c_str()));
        looseFiles = std::make_unique<CLooseLocalizationFiles>(root.string());
        localisation = std::make_unique<CLocalization>(looseFiles.get());
        // EN appears twice to exercise the removal of duplicates, and DE has neither a table nor a
        // label.
        for (const char* code : {"EN", "PL", "EN", "DE"})
            languages.PushBack(String(code));
        // Load is left to the tests, because some of them set s_language first.
        options = std::make_unique<COptionFiles>(*localisation, *files, languages, hooks);
    }
    void TearDown() override
    {
        options.reset();
        // Has to come before the removal: with its current directory deleted, the process could
        // not query it in the next SetUp.
        fs::current_path(previous);
        fs::remove_all(root);
        ResetCVarsToDefaults();
    }

    void WriteUni(const std::string& name, const std::u16string& text)
    {
        WriteUniFile(root / "data" / "localisation_unicode" / (name + ".uni"), text);
    }

    fs::path previous;
    fs::path root;
    // Members are destroyed in reverse order, so the localisation goes before the loose files
    // whose raw pointer it was given.
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CLooseLocalizationFiles> looseFiles;
    std::unique_ptr<CLocalization> localisation;
    TDynArray<String> languages;
    RecordingOptionHooks hooks;
    std::unique_ptr<COptionFiles> options;
};

} // namespace

TEST_F(OptionFiles, ForcedLoadBuildsTheDescriptorsInOrder)
{
    ASSERT_TRUE(options->Load(true));
    EXPECT_EQ(hooks.log, std::vector<std::string>{"viewport"}) << "a forced load keeps the fonts";
    // The list follows display order, not numeric order: 0, 2, 1.
    EXPECT_EQ(Options("r_fullscreen"),
              (std::vector<std::string>{"0=Window", "2=Borderless", "1=Full"}));
    EXPECT_EQ(Narrow(r_fullscreen.GetDescriptor().description), "Fullscreen Mode");
    EXPECT_EQ(r_fullscreen.GetType(), int32_t(CVT_OPTIONS));
    const std::vector<std::string> anisotropy = Options("r_anisotropy");
    ASSERT_EQ(anisotropy.size(), 5u);
    EXPECT_EQ(anisotropy[0], "0=Off");
    // The tables hold only the "Off" label, yet 2x to 16x are expected; value n stands for 2 to
    // the power n, so 4 gives 16x.
    EXPECT_EQ(anisotropy[1], "1=2x");
    EXPECT_EQ(anisotropy[4], "4=16x");
    EXPECT_EQ(Options("g_difficulty").size(), 4u);
    EXPECT_EQ(Options("r_aa_quality").size(), 2u);
    // Only the value is compared, since the tables written above hold no label for this option.
    EXPECT_EQ(Options("s_hud_exp_bonus_messages").front().substr(0, 2), "2=");
    // An empty description leaves the variable's own.
    const std::vector<std::string> katana = Options("g_katana_mouse_direction");
    ASSERT_EQ(katana.size(), 3u);
    EXPECT_EQ(katana[0].substr(0, 2), "7=");
    EXPECT_FALSE(g_katana_mouse_direction.GetDescriptor().description.GetText()[0] == 0);
    EXPECT_EQ(options->GetLoadedLanguage(), String("EN"));
}

TEST_F(OptionFiles, LanguageListHasEnglishOnceAndFirst)
{
    ASSERT_TRUE(options->Load(true));
    const std::vector<std::string> list = Options("s_language");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "EN=English");
    EXPECT_EQ(list[1], "PL=Polish");
    // No UI_language_de entry exists, so just the code before the equals sign is checked.
    EXPECT_EQ(list[2].substr(0, 3), "DE=");
}

TEST_F(OptionFiles, LanguageTableAndCommandFileOfTheChosenLanguage)
{
    s_language.SetString(String("PL"));
    ASSERT_TRUE(options->Load(true));
    EXPECT_STREQ(s_language.GetPChar(), "PL");
    // Index 2 holds value 1, labelled by key 0, which the Polish table overrides.
    EXPECT_EQ(Options("r_fullscreen")[2], "1=Pelny");
    EXPECT_EQ(s_hud_exp_bonus_messages.GetInt(), 1) << "config_PL.cfg ran";
}

TEST_F(OptionFiles, MissingTableFallsBackToEnglish)
{
    s_language.SetString(String("XX"));
    EXPECT_TRUE(options->Load(true));
    // The load also writes the fallback back into the variable, so XX does not survive.
    EXPECT_STREQ(s_language.GetPChar(), "EN");
    EXPECT_EQ(Options("r_fullscreen")[0], "0=Window");
}

TEST_F(OptionFiles, UnforcedLoadRunsOnlyWhenTheLanguageChanged)
{
    ASSERT_TRUE(options->Load(true));
    // Drops the forced load's entry, leaving only what the unforced loads record.
    hooks.log.clear();
    EXPECT_FALSE(options->Load(false));
    EXPECT_TRUE(hooks.log.empty());
    s_language.SetString(String("PL"));
    EXPECT_TRUE(options->Load(false));
    EXPECT_EQ(hooks.log, (std::vector<std::string>{"fonts", "viewport"}));
    EXPECT_EQ(options->GetLoadedLanguage(), String("PL"));
}

TEST_F(OptionFiles, OptionalSwordsOnlyWhenTheirScriptsExist)
{
    ASSERT_TRUE(options->Load(true));
    EXPECT_EQ(Options("g_player_sword").size(), 3u);
    EXPECT_EQ(Options("g_player_sword")[0], "w1_sword=Sword");
    const fs::path weapons = root / "data" / "scriptsbin64" / "gameplay" / "base_templates" / "weapons";
    fs::create_directories(weapons);
    std::ofstream(weapons / "w1_sword_katana.nut") << "// katana\n";
    // Forced because the language is unchanged, and an unforced load would return without
    // rebuilding the list.
    ASSERT_TRUE(options->Load(true));
    const std::vector<std::string> swords = Options("g_player_sword");
    ASSERT_EQ(swords.size(), 4u);
    EXPECT_EQ(swords[3], "w1_sword_katana=Katana");

    // A value outside the option list is replaced by w1_sword, the list's first entry.
    g_player_sword.SetString(String("w1_sword_unknown"));
    options->CheckPlayerSword();
    EXPECT_STREQ(g_player_sword.GetPChar(), "w1_sword");
}
