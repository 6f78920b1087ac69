// Profiles: the start-up choice, creation, activation over every state of
// the profile files, the reload of settings with its restarts, and
// deletion; names from outside never reach beyond the profiles folder.
#include "ProfileFixture.h"
#include "save/ZipFormat.h"
#include "support/RecordingMessageSink.h"

namespace
{
using Strings = std::vector<std::string>;

// A file that is missing or can't be opened reads as an empty string, so a comparison against
// expected text fails instead of throwing. Binary mode keeps "\r\n" as it stands on disk.
std::string ReadFileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// Every row rebuilds "local" and calls Start again on the same save system, so Start must also
// forget the choice of the row before: the row with an empty profiles folder follows one where
// "mara" was active and still expects no name.
TEST_F(ProfileTest, StartChoosesTheRememberedProfileElseTheFirstListed)
{
    const struct
    {
        const char* label;
        Strings folders;
        const char* profileList; // null: no "profiles.cfg"
        const char* active;      // "" : none
    } cases[] = {
        {"no profiles folder", {}, nullptr, ""},
        {"no profiles.cfg", {"mara"}, nullptr, "mara"},
        {"the remembered one of several", {"mara", "ben", "cleo"}, "active_profile = ben\n", "ben"},
        {"a removed profile remembered", {"mara"}, "active_profile = zed\n", "mara"},
        {"no name remembered", {"mara"}, "other = 1\n", "mara"},
        {"an empty profiles folder", {}, "active_profile = mara\n", ""},
        {"a folder with capitals", {"Mara"}, "active_profile = mara\n", "mara"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.label);
        fs::remove_all(root / "local");
        fs::create_directories(root / "local" / "profiles");
        for (const std::string& folder : row.folders)
            fs::create_directories(ProfileFolder(folder));
        // A null list leaves the file out altogether, which is a different case from a file that
        // is there but names no profile.
        if (row.profileList != nullptr)
            WriteText(root / "local" / "profiles.cfg", row.profileList);
        // Cleared right before Start, so that the exact comparison of files below covers this row
        // alone.
        console->ran.clear();
        saves->Start(String("local"));

        EXPECT_STREQ(saves->GetActiveProfileName().GetText(), row.active);
        // The order matters as much as the names: the shipped files run first so that the
        // profile's own settings, run after them, win. For "ben" the list is data\default.cfg,
        // data\binds.cfg, then config.cfg and binds.cfg of local\profiles\ben; with no profile it
        // ends after the shipped two.
        Strings expected = {"data\\default.cfg", "data\\binds.cfg"};
        if (*row.active != '\0')
        {
            const std::string folder = std::string("local\\profiles\\") + row.active;
            expected.push_back(folder + "\\config.cfg");
            expected.push_back(folder + "\\binds.cfg");
            // Made from the shipped files before they ran.
            for (const std::string& made : row.folders)
            {
                // Folders without a config.cfg are passed over: the loop checks what a made file
                // holds, not which folders were given one.
                if (fs::exists(ProfileFolder(made) / "config.cfg"))
                {
                    EXPECT_EQ(ReadFileText(ProfileFolder(made) / "config.cfg"), kShippedConfig) << made;
                }
            }
        }
        EXPECT_EQ(console->ran, expected);
        EXPECT_TRUE(TakeCalls().empty()) << "the script data waits for LoadActiveProfile";
    }

    // The profile list in lower case, its names as the file system has them.
    TDynArray<CSaveSystem::CProfile> list;
    // Depends on the last row's folder "Mara" still being on disk. A row added after that one
    // changes what is listed here.
    saves->ListProfiles(list, false);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_STREQ(list[0].name.GetText(), "mara");
    EXPECT_EQ(list[0].external, 0);
}

// A folder of the profiles folder whose name no profile can have is no
// profile: "x\.." (one name on Linux) once listed as "..", making the
// per-user folder the profile's, "a:b" reached Start unchecked, and " mara"
// once active was remembered as "mara".
TEST_F(ProfileTest, AFolderWhoseNameIsNoProfileNameIsLeftOutAndSaidOnce)
{
    fs::create_directories(root / "local" / "profiles");
    for (const char* folder : {"x\\..", "a:b", " mara", "mara"})
        fs::create_directories(ProfileFolder(folder));
    // The remembered name is itself one to refuse. Taken as a folder, local\profiles\.. is
    // "local", and the profile's config.cfg would be made there, which is what the check for
    // local/config.cfg looks for. Start must fall back to "mara", the one valid folder.
    WriteText(root / "local" / "profiles.cfg", "active_profile = ..\n");
    // Made before Start, because the refusals may be said there already; the listing further down
    // must then add none.
    CRecordingMessageSink messages;
    saves->Start(String("local"));
    EXPECT_STREQ(saves->GetActiveProfileName().GetText(), "mara");
    EXPECT_FALSE(fs::exists(root / "local" / "config.cfg")) << "nothing written outside the profile folders";
    TDynArray<CSaveSystem::CProfile> list;
    saves->ListProfiles(list, false);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_STREQ(list[0].name.GetText(), "mara");
    // Three bad folders, one message each, although both Start and ListProfiles have gone over the
    // folder by now. The refusal of " mara" is covered by this total alone.
    EXPECT_EQ(messages.Count("Profile folder"), 3u) << "each refused once, however often listed";
    EXPECT_EQ(messages.Count("x\\..\" is not a profile name"), 1u);
    EXPECT_EQ(messages.Count("a:b\" is not a profile name"), 1u);
}

TEST_F(ProfileTest, LoadActiveProfileLoadsTheChosenProfileOnce)
{
    WriteProfileFile(ProfileFolder("mara") / "profile.bin", {{"meta", "<meta steam=\"0\"/>"}, {"bin", "{ name = \"mara\" }"}});
    // "mara" is chosen here for being the one folder present; its profile.bin reaches the scripts
    // in the next call.
    saves->Start(String("local"));
    saves->LoadActiveProfile();
    // The whole call list is compared, so a second Load or a missing achievement check fails as
    // well.
    EXPECT_EQ(TakeCalls(), (Strings{"Load mara", "CheckAchievements"}));
    EXPECT_STREQ(saves->GetActiveProfileName().GetText(), "mara");
    EXPECT_EQ(saves->GetProfileDataSource(), CSaveSystem::EProfileDataSource::File);
    // The test wrote no profiles.cfg, so this one comes from the calls above: the loaded profile
    // is remembered for the next start.
    EXPECT_EQ(ReadFileText(root / "local" / "profiles.cfg"), "active_profile = mara\n");

    // A fresh folder: nothing to load, nothing active, nothing written.
    fs::remove_all(root / "local");
    // The same save system still had "mara" active from the first half, so this start must drop
    // that name as well as find nothing new.
    saves->Start(String("local"));
    saves->LoadActiveProfile();
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(saves->GetActiveProfileName().IsEmpty());
    EXPECT_TRUE(FilesBelow(root / "local").empty());
}

TEST_F(ProfileTest, AProfileWhoseFilesBothFailIsToldAndItsFolderKept)
{
    const fs::path folder = ProfileFolder("mara");
    WriteProfileFile(folder / "profile.bin", {{"meta", "<meta steam=\"0\"/>"}, {"bin", "{ name = \"mara\" }"}});
    // Start sees a sound profile.bin, and both data files are spoiled only afterwards. The failure
    // therefore falls in LoadActiveProfile, after the profile was chosen and its binds.cfg made;
    // that is where the binds.cfg in the final list comes from.
    saves->Start(String("local"));
    WriteText(folder / "profile.bin", "garbage");
    WriteText(folder / "profile.binb", "");
    WriteText(folder / "config.cfg", "s_volume \"0.5\"\r\n");
    saves->LoadActiveProfile();
    EXPECT_TRUE(saves->GetActiveProfileName().IsEmpty());
    EXPECT_EQ(application.information, "UI_info_profile_damaged");
    EXPECT_EQ(application.informationArgument, "mara");
    // Nothing of it is lost: both files set aside beside its settings.
    EXPECT_EQ(FilesBelow(folder), (std::set<std::string>{"binds.cfg", "config.cfg", "profile.bin.damaged", "profile.binb.damaged"}));
}

// The player makes the profile again under its name (the main page asks for
// one while none is active): it keeps the settings files its folder kept,
// a binding over a shipped key's among them, and they stand in the game.
TEST_F(ProfileTest, AProfileMadeAgainOverItsSetAsideDataKeepsItsSettings)
{
    const fs::path folder = ProfileFolder("mara");
    const std::string config = "t_save_fov \"90\"\r\n";
    const std::string binds = "bind +w \"+jump\"\r\nbind q \"select_weapon 1\"\r\n";
    WriteText(folder / "profile.bin", "garbage");
    WriteText(folder / "config.cfg", config);
    WriteText(folder / "binds.cfg", binds);
    saves->Start(String("local"));
    saves->LoadActiveProfile();
    // The failed load has moved profile.bin aside by now, which leaves a folder with settings but
    // no profile data: the state the next call has to accept.
    ASSERT_TRUE(saves->GetActiveProfileName().IsEmpty());

    // The folder "mara" exists, yet creation must succeed since it holds no profile.bin. In the
    // creation test below, "MARA" is refused over a folder that has one.
    ASSERT_TRUE(saves->CreateProfile(String("Mara"), false));
    EXPECT_EQ(ReadFileText(folder / "config.cfg"), config);
    EXPECT_EQ(ReadFileText(folder / "binds.cfg"), binds);
    EXPECT_TRUE(fs::exists(folder / "profile.bin"));
    EXPECT_TRUE(fs::exists(folder / "profile.bin.damaged"));
    // The value comes from the kept config.cfg, so creation has to put the kept settings into the
    // running game and not merely leave the files alone.
    EXPECT_EQ(fov.GetInt(), 90);
    const CInputBindings& bindings = input.bindings;
    // Gives the first line run when the key goes down. The bindings are held by reference, so each
    // call sees their current state.
    const auto Press = [&bindings](const char* key) {
        return std::string(bindings.GetBinding(bindings.FindKeyCode(String(key))).pressLines[0].GetText());
    };
    EXPECT_EQ(Press("w"), "+jump");
    // The settings written later hold the same.
    ASSERT_TRUE(saves->ActivateProfile(String("mara"), false, true));
    // An empty name saves to the active profile, whose folder the checks below read. They search
    // for single lines because a saved file may hold more settings than the short ones written
    // above.
    ASSERT_TRUE(saves->SaveConfigAndBinds(String()));
    EXPECT_NE(ReadFileText(folder / "binds.cfg").find("bind +w \"+jump\""), std::string::npos);
    EXPECT_NE(ReadFileText(folder / "binds.cfg").find("bind q \"select_weapon 1\""), std::string::npos);
    EXPECT_NE(ReadFileText(folder / "config.cfg").find("t_save_fov \"90\""), std::string::npos);
}

TEST_F(ProfileTest, CreateProfileChecksTheNameAndMakesAProfileFolder)
{
    saves->Start(String("local"));
    // Stands outside "local" to show whether any of the names below reaches out of the profiles
    // folder and writes over it.
    WriteText(root / "sentinel.txt", "keep");
    // The rows build on each other: profiles made by earlier rows stay, so "MARA" is refused only
    // because "mara" was made first. Accepted names become lower-case folders with inner blanks
    // kept, as "Ben Two" becomes "ben two".
    const struct
    {
        const char* name;
        const char* folder; // null: refused
    } cases[] = {
        {"mara", "mara"},
        {"Ben Two", "ben two"},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"../escape", nullptr},
        {"a/b", nullptr},
        {"a\\b", nullptr},
        {"c:", nullptr},
        {"star*", nullptr},
        {"what?", nullptr},
        {"\"quoted\"", nullptr},
        {"<less", nullptr},
        {"more>", nullptr},
        {"pi|pe", nullptr},
        {"tab\there", nullptr},
        {" lead", nullptr}, // a blank at either end would not come back from "profiles.cfg"
        {"trail ", nullptr},
        {"MARA", nullptr}, // exists (names compare as folders do, without case)
    };
    CRecordingMessageSink messages;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Taken over the whole test root and not just the profiles folder, so a stray file is
        // caught wherever it lands; "../escape", for one, would end up directly in "local". The
        // set holds names only, which is why the sentinel's text is compared separately after the
        // loop.
        const std::set<std::string> before = FilesBelow(root);
        const bool created = saves->CreateProfile(String(row.name), false);
        EXPECT_EQ(created, row.folder != nullptr);
        if (row.folder == nullptr)
        {
            EXPECT_EQ(FilesBelow(root), before) << "a refused name writes nothing";
            continue;
        }
        for (const char* file : {"profile.bin", "config.cfg", "binds.cfg"})
            EXPECT_TRUE(fs::exists(ProfileFolder(row.folder) / file)) << file;
    }
    EXPECT_EQ(ReadFileText(root / "sentinel.txt"), "keep");
    EXPECT_TRUE(saves->GetActiveProfileName().IsEmpty()) << "creation does not activate";

    // "meta" read back by attribute name; the external flag follows it.
    EXPECT_TRUE(saves->CreateProfile(String("Outside"), true));
    const CFileDataSimpleXMLNode::Handle meta =
        saves->ReadContainerMeta(String("local\\profiles\\outside\\profile.bin"));
    ASSERT_TRUE(meta);
    EXPECT_STREQ(meta->GetAttribute(String("steam")).GetText(), "1");
    // The clock moves, so only a lower bound can be checked. Text that is not a number gives 0
    // from atol and fails too.
    EXPECT_GT(std::atol(meta->GetAttribute(String("timestamp")).GetText()), 1700000000L);
    // The lookup ignores case like the other profile calls, and a name no profile can have answers
    // false.
    EXPECT_TRUE(saves->IsExternalProfile(String("OUTSIDE")));
    EXPECT_FALSE(saves->IsExternalProfile(String("mara")));
    EXPECT_FALSE(saves->IsExternalProfile(String("..")));
    TDynArray<CSaveSystem::CProfile> list;
    saves->ListProfiles(list, false);
    // A set makes the check independent of listing order, and the suffix ties each external flag
    // to its own name. The refused names of the table must not appear.
    std::set<std::string> listed;
    for (const auto& profile : list)
        listed.insert(std::string(profile.name.GetText()) + (profile.external ? " (external)" : ""));
    EXPECT_EQ(listed, (std::set<std::string>{"ben two", "mara", "outside (external)"}));
}

TEST_F(ProfileTest, ASecondProfileCopiesTheActiveProfilesSettings)
{
    saves->Start(String("local"));
    ASSERT_TRUE(saves->CreateProfile(String("mara"), false));
    ASSERT_TRUE(saves->ActivateProfile(String("mara"), false, true));
    // Changed in memory only; the test itself never saves it to mara's file.
    fov.SetString(String("90"));
    ASSERT_TRUE(saves->CreateProfile(String("ben"), false));
    // Together with the next check this means mara's own config.cfg holds the 90 as well, not just
    // the copy: creating the second profile must not copy a stale file.
    EXPECT_EQ(ReadFileText(ProfileFolder("ben") / "config.cfg"), ReadFileText(ProfileFolder("mara") / "config.cfg"));
    EXPECT_NE(ReadFileText(ProfileFolder("ben") / "config.cfg").find("t_save_fov \"90\""), std::string::npos);
}

TEST_F(ProfileTest, AnEmptyShippedFileFailsCreationWithoutAProfile)
{
    // Emptied before Start, so the full text is never seen. No profile is active to copy settings
    // from, which leaves the shipped file as the source, and an empty source has to count as a
    // failure.
    WriteText(root / "data" / "default.cfg", "");
    saves->Start(String("local"));
    EXPECT_FALSE(saves->CreateProfile(String("mara"), false));
}

TEST_F(ProfileTest, ActivationLoadsTheFileElseItsBackupAndNeverLosesEither)
{
    // Primary and backup contents.
    enum EFile
    {
        // None and Empty both yield an empty string below. They differ in the loop, where None
        // writes no file and Empty writes one of zero bytes; the first leads to a new profile, the
        // second counts as damage.
        None,
        Empty,
        NotZip,
        NoBin,
        Text,
        Binary,
        Damaged,
        Code,
        Refused
    };
    // The name ends up in the "Load ..." call the scripts record, so "Load file" or "Load backup"
    // tells which of the two files was used. Binary data adds " binary" to it, which shows the
    // data came through the binary form.
    const auto bytes = [this](EFile file, const char* name) -> std::string {
        const std::string data = std::string("{ name = \"") + name + "\" }";
        std::vector<uint8_t> zip;
        switch (file)
        {
        case None: return "";
        case Empty: return "";
        case NotZip: return "this is not a container";
        case NoBin: zip = WriteZip({{"meta", "<meta steam=\"0\"/>"}}); break;
        case Text: zip = WriteZip({{"meta", "<meta/>"}, {"bin", data}}); break;
        case Binary:
            zip = WriteZip({{"bin", BinaryData((std::string("{ name = \"") + name + " binary\" }").c_str())}});
            break;
        case Damaged:
            zip = WriteZip({{"bin", data}});
            // The CRC in the directory record no longer matches.
            zip[zip.size() - Zip::kEndRecordSize - 46 - 3 + 16] ^= 0xFF;
            break;
        // The data is a call instead of a plain value. Reading it must fail without running Mark,
        // which would set the root variable "ran".
        case Code: zip = WriteZip({{"bin", "{ name = Mark() }"}}); break;
        case Refused: zip = WriteZip({{"bin", std::string("{ ok = false, name = \"") + name + "\" }"}}); break;
        }
        return std::string(zip.begin(), zip.end());
    };
    using Source = CSaveSystem::EProfileDataSource;
    // The backup is used when profile.bin is missing or can't be read. A sound container without
    // "bin" counts as a new profile instead, even beside a good backup, and both files stay. Data
    // the scripts refuse shows "Load file" without the achievement check, and the file is set
    // aside. For a damaged file with a sound backup, the damaged one is renamed, the backup loaded
    // and copied to profile.bin, and three files remain.
    const struct
    {
        const char* label;
        EFile file;
        EFile backup;
        bool result;
        Strings calls;
        Source source;
        std::set<std::string> files; // left in the profile folder
    } cases[] = {
        {"no files", None, None, true, {"CreateProfile mara", "CheckAchievements"}, Source::New, {}},
        {"an empty file", Empty, None, false, {}, Source::None, {"profile.bin.damaged"}},
        {"not a container", NotZip, None, false, {}, Source::None, {"profile.bin.damaged"}},
        {"no bin entry", NoBin, None, true, {"CreateProfile mara", "CheckAchievements"}, Source::New, {"profile.bin"}},
        {"no bin entry, a backup", NoBin, Text, true, {"CreateProfile mara", "CheckAchievements"}, Source::New,
         {"profile.bin", "profile.binb"}},
        {"text data", Text, None, true, {"Load file", "CheckAchievements"}, Source::File, {"profile.bin"}},
        {"binary data", Binary, None, true, {"Load file binary", "CheckAchievements"}, Source::File, {"profile.bin"}},
        {"damaged", Damaged, None, false, {}, Source::None, {"profile.bin.damaged"}},
        {"damaged, a sound backup", Damaged, Text, true, {"Load backup", "CheckAchievements"}, Source::Backup,
         {"profile.bin", "profile.binb", "profile.bin.damaged"}},
        {"missing, a sound backup", None, Binary, true, {"Load backup binary", "CheckAchievements"}, Source::Backup,
         {"profile.bin", "profile.binb"}},
        {"code for data, a sound backup", Code, Text, true, {"Load backup", "CheckAchievements"}, Source::Backup,
         {"profile.bin", "profile.binb", "profile.bin.damaged"}},
        {"refused by the scripts", Refused, None, false, {"Load file"}, Source::None, {"profile.bin.damaged"}},
        {"both damaged", Damaged, NotZip, false, {}, Source::None, {"profile.bin.damaged", "profile.binb.damaged"}},
    };
    CRecordingMessageSink messages;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.label);
        fs::remove_all(root / "local");
        fs::create_directories(ProfileFolder("mara"));
        const std::string primary = bytes(row.file, "file");
        const std::string backup = bytes(row.backup, "backup");
        if (row.file != None)
            WriteText(ProfileFolder("mara") / "profile.bin", primary);
        if (row.backup != None)
            WriteText(ProfileFolder("mara") / "profile.binb", backup);
        saves->Start(String("local"));
        // Taken before the load, since a failed load clears the active name. Start goes by the
        // folder and must choose "mara" whatever state its files are in.
        const String chosen = saves->GetActiveProfileName();
        saves->LoadActiveProfile();
        EXPECT_STREQ(chosen.GetText(), "mara");
        EXPECT_EQ(!saves->GetActiveProfileName().IsEmpty(), row.result);
        EXPECT_EQ(TakeCalls(), row.calls);
        // A failed row has no source to compare; its None just fills the column.
        if (row.result)
        {
            EXPECT_EQ(saves->GetProfileDataSource(), row.source);
        }
        std::set<std::string> left;
        for (const std::string& file : FilesBelow(ProfileFolder("mara")))
            if (file.rfind("profile.bin", 0) == 0)
                left.insert(file);
        EXPECT_EQ(left, row.files);
        // The copy must match the backup byte for byte, while the file list above shows that
        // profile.binb itself stays. A later start then finds a sound primary again.
        if (row.source == Source::Backup)
        {
            EXPECT_EQ(ReadFileText(ProfileFolder("mara") / "profile.bin"), backup) << "the backup's copy";
        }
        // Nothing sets "ran" back between rows, so once any data has run as code, this row and all
        // later ones fail.
        EXPECT_FALSE(CodeRan());
    }
    // Refusals named the file.
    EXPECT_GT(messages.Count("profile.bin"), 0u);
}

TEST_F(ProfileTest, AFailedActivationKeepsThePreviousProfile)
{
    saves->Start(String("local"));
    ASSERT_TRUE(saves->CreateProfile(String("mara"), false));
    ASSERT_TRUE(saves->ActivateProfile(String("Mara"), false, true));
    // A folder with unreadable data and no backup, so that activating "ben" fails after its name
    // has been accepted.
    WriteText(ProfileFolder("ben") / "profile.bin", "damaged");
    CRecordingMessageSink messages;
    EXPECT_FALSE(saves->ActivateProfile(String("ben"), false, true));
    EXPECT_STREQ(saves->GetActiveProfileName().GetText(), "mara");
    // The remembered name must not move either, or the next start would choose the profile that
    // just failed.
    EXPECT_EQ(ReadFileText(root / "local" / "profiles.cfg"), "active_profile = mara\n");
    // From the profiles folder this path leads to local\mara, so it is refused although a profile
    // called "mara" exists and is active.
    EXPECT_FALSE(saves->ActivateProfile(String("../mara"), false, true));
    EXPECT_FALSE(saves->ActivateProfile(String(""), false, true));
}

TEST_F(ProfileTest, AReloadRunsTheShippedThenTheProfileSettingsAndRestartsWhatChanged)
{
    // Three variables ask for their restart through a flag. The stereo variable has none, yet
    // changing it must restart the sound, so that case hangs on its name.
    CVar display(String("t_save_display"), String("0"), CVF_VID_RESTART, TestDescriptor(CVT_INT));
    CVar device(String("t_save_device"), String("0"), CVF_VID_RESTART_FULL, TestDescriptor(CVT_INT));
    CVar notice(String("t_save_notice"), String("0"), CVF_RESTART_NOTICE, TestDescriptor(CVT_INT));
    CVar stereo(String("s_sound_forcestereo"), String("0"), 0, TestDescriptor(CVT_INT));
    // The console is given pointers to locals of this test, so they are taken out again at the
    // end, before they go out of scope.
    for (CVar* variable : {&display, &device, &notice, &stereo})
        console->variables.Insert(variable);
    saves->Start(String("local"));
    ASSERT_TRUE(saves->CreateProfile(String("mara"), false));

    // One full restart covers the lesser one: with both the device and the display changed, a
    // single "vid_restart_full" is expected. With restarts off, the same kind of change gives
    // neither a console line nor a sound restart.
    const struct
    {
        const char* label;
        const char* config; // the profile's config.cfg
        bool applyRestarts;
        Strings lines;
        int sound;
        bool information;
    } cases[] = {
        {"display only", "t_save_display 1\r\n", true, {"(line) vid_restart"}, 0, false},
        {"device and display", "t_save_display 1\r\nt_save_device 1\r\n", true, {"(line) vid_restart_full"}, 0, false},
        {"sound and notice", "s_sound_forcestereo 1\r\nt_save_notice 1\r\n", true, {}, 1, true},
        {"restarts off", "t_save_device 1\r\ns_sound_forcestereo 1\r\n", false, {}, 0, false},
        {"nothing changed", "", true, {}, 0, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.label);
        // A restart depends on a change of value, so each row starts from "0" and its config's 1
        // counts as one. The last row leaves them all at "0" and must restart nothing.
        for (CVar* variable : {&display, &device, &notice, &stereo})
            variable->SetString(String("0"));
        // Neither the shipped value nor one the profile sets, so the "shipped" expected at the end
        // of the row can come only from the reload.
        text.SetString(String("changed"));
        WriteText(ProfileFolder("mara") / "config.cfg", row.config);
        // Assigning a fresh object clears the recorded calls while its address stays the same, so
        // the pointer held by the save system remains good.
        application = CFakeSaveApplication();
        input.mouseReleases = 0;
        input.cleared = 0;
        console->ran.clear();
        ASSERT_TRUE(saves->ActivateProfile(String("mara"), true, row.applyRestarts));

        // The reset comes first so that no value of the earlier settings survives; shipped files
        // follow, then the profile's. Restart lines come last, once every setting has its final
        // value, so one restart is enough.
        Strings expected = {"(reset)", "data\\default.cfg", "data\\binds.cfg", "local\\profiles\\mara\\config.cfg",
                            "local\\profiles\\mara\\binds.cfg"};
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        EXPECT_EQ(console->ran, expected);
        EXPECT_EQ(input.cleared, 1);
        // The mouse is let go once for a video restart and not at all otherwise; the sound restart
        // of the third row leaves it alone.
        EXPECT_EQ(input.mouseReleases, row.lines.empty() ? 0 : 1);
        EXPECT_EQ(application.soundRestarts, row.sound);
        EXPECT_EQ(application.information, row.information ? "UI_info_changes_requires_restart" : "");
        EXPECT_STREQ(text.GetPChar(), "shipped") << "the shipped configuration ran after the reset";
    }
    for (CVar* variable : {&display, &device, &notice, &stereo})
        console->variables.Remove(variable);
}

TEST_F(ProfileTest, ResetStatisticsAskedForUploadAndClearOnActivation)
{
    CVar reset(String("d_reset_steam"), String("1"), 0, TestDescriptor(CVT_INT));
    console->variables.Insert(&reset);
    saves->Start(String("local"));
    ASSERT_TRUE(saves->CreateProfile(String("mara"), false));
    ASSERT_TRUE(saves->ActivateProfile(String("mara"), false, true));
    // The profile just made has no script data yet, so activation has the scripts create it. The
    // clearing of achievements and statistics comes after that and before the achievement check,
    // which thus sees the cleared state.
    EXPECT_EQ(TakeCalls(), (Strings{"CreateProfile mara", "ClearAchievements false", "Reset", "CheckAchievements"}));
    // The request is used up by one activation; left at 1, it would clear the statistics again at
    // the next.
    EXPECT_EQ(reset.GetInt(), 0);
    console->variables.Remove(&reset);
}

TEST_F(ProfileTest, DeleteProfileDeletesOnlyAListedInactiveProfile)
{
    saves->Start(String("local"));
    for (const char* name : {"mara", "ben", "cleo"})
        ASSERT_TRUE(saves->CreateProfile(String(name), false));
    ASSERT_TRUE(saves->ActivateProfile(String("mara"), false, true));
    // One file in "local" and one above it: deleting ".." or "../local" would take the first with
    // it, and a deletion reaching further up would take the second.
    WriteText(root / "local" / "sentinel.txt", "keep");
    WriteText(root / "sentinel.txt", "keep");
    // Row order matters for "cleo": the first deletion succeeds and the second finds no such
    // profile. The active "mara" is refused in either case of letters, while "BEN" removes the
    // folder "ben".
    const struct
    {
        const char* name;
        bool deleted;
        const char* folder; // gone after a deletion
    } cases[] = {
        {"MARA", false, nullptr}, {"mara", false, nullptr}, {"", false, nullptr},
        {".", false, nullptr},    {"..", false, nullptr},   {"../local", false, nullptr},
        {"zed", false, nullptr},  {"sentinel.txt", false, nullptr},
        {"BEN", true, "ben"},     {"cleo", true, "cleo"},   {"cleo", false, nullptr},
    };
    CRecordingMessageSink messages;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(saves->DeleteProfile(String(row.name)), row.deleted);
        if (row.folder != nullptr)
        {
            EXPECT_FALSE(fs::exists(ProfileFolder(row.folder)));
        }
        // Checked after every row, because deleting "." would remove the whole profiles folder,
        // the active profile included.
        EXPECT_TRUE(fs::exists(ProfileFolder("mara") / "profile.bin"));
        EXPECT_EQ(ReadFileText(root / "local" / "sentinel.txt"), "keep");
        EXPECT_EQ(ReadFileText(root / "sentinel.txt"), "keep");
    }
}
