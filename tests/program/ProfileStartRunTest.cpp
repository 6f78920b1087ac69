// The profile a player names in the running program: on a fresh home the
// main page asks for a name, typed keys make and activate the profile, and
// the next start in the same home opens with it (caption, no prompt); so
// does a profile made by keys on the profiles page. A hostile typed name
// leaves every file the runs write inside the user folder.
#include "CorvRun.h"
#include "ProfileFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A home folder that lives across runs (RunCorv's own lives for one).
class CSharedHome
{
public:
    CSharedHome()
    {
        std::random_device random;
        m_path = fs::temp_directory_path() / ("corv_profile_start_" + std::to_string(random()));
        fs::create_directories(m_path);
    }
    ~CSharedHome()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }
    fs::path UserFolder() const { return m_path / "Documents" / "Corvane"; }

    // A run at a fixed frame step that quits that many frames after the
    // main menu; input: played keys and typed text (empty: none).
    SCorvRun Run(const std::string& input, int frames = 120) const
    {
        std::map<std::string, std::string> environment = {
            {"HOME", m_path.string()},         {"XDG_CONFIG_HOME", (m_path / ".config").string()},
            {"CORV_REPORT", "1"},              {"CORV_FIXED_FRAME", "0.02"},
            {"CORV_AUTO_QUIT_FRAMES", std::to_string(frames)},
        };
        if (!input.empty())
            environment["CORV_PLAY_INPUT"] = input;
        return RunCorv(environment);
    }

private:
    fs::path m_path;
};

// Played input from steps: "text:CHARACTERS" types them, any other step
// presses and releases the key of that name. The first step comes well
// after the main page's name prompt opens (half a second, 25 frames); a
// page or dialog opens through its animation, so Enter and Escape wait
// longer than other steps.
std::string Steps(const std::vector<std::string>& steps)
{
    std::string input;
    long frame = 70;
    for (const std::string& step : steps)
    {
        input += input.empty() ? "" : "; ";
        if (step.rfind("text:", 0) == 0)
        {
            input += std::to_string(frame) + " text " + step.substr(5);
            frame += 5;
            continue;
        }
        input += std::to_string(frame) + " key " + step + " down; " + std::to_string(frame + 1) + " key " + step + " up";
        frame += step == "enter" || step == "escape" ? 40 : 5;
    }
    return input;
}

// A name for the main page's prompt, then Enter.
std::string TypedName(const std::string& name)
{
    return Steps({"text:" + name, "enter"});
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ProfileFolders(const fs::path& userFolder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(userFolder / "profiles", error))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    return names;
}

// The profile name is active after the run first, its folder holds the
// profile's files, and the next start opens with it: the main page alone,
// captioned with the name in capitals.
void ExpectActiveNowAndAtTheNextStart(const CSharedHome& home, const SCorvRun& first, const std::string& name,
                                      const std::string& caption)
{
    EXPECT_EQ(first.After("report: menus: active profile: "), name) << first.output;
    const fs::path folder = home.UserFolder() / "profiles" / name;
    for (const char* file : {"profile.bin", "config.cfg", "binds.cfg"})
        EXPECT_TRUE(fs::is_regular_file(folder / file)) << file << "\n" << first.output;

    const SCorvRun second = home.Run("");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.After("report: menus: active profile: "), name) << second.output;
    EXPECT_NE(second.After("report: menus: open page caption: ").find(caption), std::string::npos) << second.output;
    // No name prompt over the page.
    EXPECT_NE(second.After("report: ui: windows ").find("shown 1,"), std::string::npos) << second.output;
}
} // namespace

TEST(ProfileStartRun, ANameTypedAtTheFirstStartIsTheProfileTheNextStartOpensWith)
{
    const CSharedHome home;
    const SCorvRun first = home.Run(TypedName("Walker"));
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.After("report: menus: open page: "), "main") << first.output;
    // The prompt lower-cases what the player typed.
    ExpectActiveNowAndAtTheNextStart(home, first, "walker", "WALKER");
}

TEST(ProfileStartRun, AHostileTypedNameWritesNothingOutsideTheUserFolder)
{
    // Parents and an absolute path, the second far past the prompt's
    // length.
    for (const std::string& typed : {std::string("../../escaped"), "/tmp/" + std::string(200, 'x')})
    {
        SCOPED_TRACE(typed);
        const CSharedHome home;
        const SCorvRun run = home.Run(TypedName(typed));
        ASSERT_EQ(run.status, 0) << run.output;
        const fs::path user = home.UserFolder();
        std::error_code error;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home.Path(), error))
        {
            if (!entry.is_regular_file())
                continue;
            const std::string path = entry.path().lexically_normal().string();
            const bool inUser = path.rfind(user.string() + "/", 0) == 0;
            const bool inConfig = path.rfind((home.Path() / ".config").string() + "/", 0) == 0;
            EXPECT_TRUE(inUser || inConfig) << path;
        }
        // Whatever was made is one plain folder of the profiles folder, at
        // most the prompt's 16 characters long.
        for (const std::string& name : ProfileFolders(user))
        {
            EXPECT_LE(name.size(), 16u) << name;
            EXPECT_EQ(name.find(".."), std::string::npos) << name;
        }
        for (size_t length : {size_t(16), size_t(200)})
            EXPECT_FALSE(fs::exists(fs::path("/tmp") / std::string(length, 'x')));
    }
}

// The profiles page by keys: main's profile row (resume and load are off),
// the profile page's profiles button, Enter from the profiles list (its
// arrows go round the list) to the page's "new profile" button, a typed
// name. The profile made there is active, and the next start opens with it
// and its files.
TEST(ProfileStartRun, AProfileMadeOnTheProfilesPageIsActiveAtTheNextStart)
{
    const CSharedHome home;
    const SCorvRun first = home.Run(Steps({"text:first", "enter", "arrow_down", "enter", "enter", "enter",
                                           "enter", "text:Second", "enter"}),
                                     400);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.After("report: menus: stack: "), "[\"main\", \"profile\", \"profile_change\"]") << first.output;
    EXPECT_EQ(ProfileFolders(home.UserFolder()).size(), 2u);
    ExpectActiveNowAndAtTheNextStart(home, first, "second", "SECOND");
}

// A profile whose data cannot be read starts the game without a profile:
// its profile files are set aside as damaged and the player is told so.
// Making the profile again under its name keeps what its folder kept: the
// settings, a key bound over a shipped binding, and the saves, which stand
// in the game from then on (the quit's profile save writes the settings
// files from the live settings and bindings).
TEST(ProfileStartRun, AProfileMadeAgainUnderItsDamagedNameKeepsItsSettingsAndSaves)
{
    const CSharedHome home;
    const fs::path folder = home.UserFolder() / "profiles" / "mara";
    WriteText(home.UserFolder() / "profiles.cfg", "active_profile = mara\n");
    WriteText(folder / "profile.bin", "damaged");
    WriteText(folder / "config.cfg", "r_fov \"80\"\r\n");
    // Data's own binds.cfg binds +q to "weapon_next".
    WriteText(folder / "binds.cfg", "bind +q \"select_weapon 1\"\r\n");
    WriteText(folder / "save_keptx1xax0x1.bin", GameSaveFile("sample", 1, 1700000000, 0x806040, 0x204060));
    // Enter closes the message; the name prompt follows.
    const SCorvRun run = home.Run(Steps({"enter", "text:mara", "enter"}), 200);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: save: pending information: UI_info_profile_damaged")) << run.output;
    EXPECT_EQ(run.After("report: menus: active profile: "), "mara") << run.output;
    EXPECT_TRUE(fs::exists(folder / "profile.bin.damaged"));
    EXPECT_TRUE(fs::is_regular_file(folder / "profile.bin"));
    EXPECT_NE(ReadFile(folder / "binds.cfg").find("bind +q \"select_weapon 1\""), std::string::npos)
        << ReadFile(folder / "binds.cfg");
    EXPECT_NE(ReadFile(folder / "config.cfg").find("r_fov \"80\""), std::string::npos)
        << ReadFile(folder / "config.cfg");
    EXPECT_TRUE(fs::exists(folder / "save_keptx1xax0x1.bin"));
    EXPECT_TRUE(run.Has("report: save: game saves: listed 1,")) << run.output;
    EXPECT_EQ(run.After("report: menus: open page texts: ").rfind("New game | Resume game | Load game |", 0), 0u)
        << run.output;
}
