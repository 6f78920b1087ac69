// The window closed while a dialog of the menus is open: the run ends with
// status 0 whichever dialog it is. A dialog holds its page's skin, and so
// the skin's atlas and the atlas's texture; the shutdown must let it go
// while the textures are still there.
#include "CorvRun.h"
#include "KeyPlay.h"
#include "ProfileFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// A user folder of its own; with a profile the main menu asks for no name.
struct SDialogQuitHome
{
    explicit SDialogQuitHome(bool profile)
        : home(fs::temp_directory_path() / ("corv-dialog-quit-home-" + std::to_string(getpid())))
    {
        fs::remove_all(home);
        fs::create_directories(home);
        if (!profile)
            return;
        const fs::path user = home / "Documents" / "Corvane";
        WriteText(user / "profiles.cfg", "active_profile = mara\n");
        WriteText(user / "profiles" / "mara" / "profile.bin", ProfileFile("{ qm_Name = \"mara\" }"));
    }
    ~SDialogQuitHome() { fs::remove_all(home); }

    fs::path home;
};

// The options hub's rows.
constexpr int kDialogHubVideo = 1;
constexpr int kDialogHubAudio = 2;
constexpr int kDialogHubControls = 3;

// The key-binding page's jump row with its prompt open ("press a key").
SKeyPlay KeyPromptOpen()
{
    SKeyPlay keys;
    keys.ToOptionsPage(kDialogHubControls).Press("arrow_up").Press("enter").Wait(80);
    keys.Press("arrow_down", 19).Press("enter").Wait(10);
    return keys;
}

// The player's pointer on a window pixel, clicked.
SKeyPlay& ClickAt(SKeyPlay& keys, int x, int y)
{
    keys.text += std::to_string(keys.frame) + " pointer " + std::to_string(x) + " " + std::to_string(y) + "; ";
    keys.frame += 2;
    return keys.Press("mouse_left");
}

SKeyPlay OptionsPageKeys(int hubRow)
{
    SKeyPlay keys;
    keys.ToOptionsPage(hubRow);
    return keys;
}

struct SDialogCase
{
    const char* what;
    bool profile;
    SKeyPlay keys;
    // What the report, printed as the window closes, shows of the dialog:
    // the text after the prefix begins with it.
    const char* reportPrefix;
    const char* reportStart;
};

} // namespace

TEST(QuitWithDialogRun, EveryKindOfMenuDialogOpenAtTheWindowsCloseEndsTheRunCleanly)
{
    SKeyPlay conflict = KeyPromptOpen();
    SKeyPlay countdown = OptionsPageKeys(kDialogHubVideo);
    countdown.Press("arrow_down", 8).Press("arrow_right").Wait(10);
    SKeyPlay waitBox = OptionsPageKeys(kDialogHubAudio);
    const SDialogCase cases[] = {
        {"the key-binding prompt", true, KeyPromptOpen(), "report: ui: open dialogs ", "1"},
        // "w" moves forward: the jump row asks whether to take it over.
        {"the key-conflict question", true, conflict.Press("w"), "report: ui: open dialogs ", "1"},
        {"the keep-changes question", true,
         OptionsPageKeys(kDialogHubVideo).Press("arrow_down", 13).Press("arrow_right").Wait(10).Press("escape"),
         "report: ui: open dialogs ", "1"},
        // The textures row applied (the Apply button) resets the device and
        // counts down to undo it; the close undoes it at once, and the
        // report comes after that.
        {"the keep-changes countdown", true, ClickAt(countdown, 575, 672).Wait(2),
         "report: render: restarts 0, full restarts ", "2,"},
        // The forced-stereo box restarts the sound behind a wait box.
        {"the sound-restart wait box", true, ClickAt(waitBox, 258, 279), "report: ui: open dialogs ", "1"},
        // A new user is asked for a profile name.
        {"the profile-name prompt", false, SKeyPlay().Wait(60), "report: ui: open dialogs ", "1"},
    };
    for (const SDialogCase& c : cases)
    {
        const SDialogQuitHome home(c.profile);
        const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                      {"CORV_FIXED_FRAME", "0.02"},
                                      {"CORV_AUTO_QUIT_FRAMES", std::to_string(c.keys.frame + 2)},
                                      {"CORV_PLAY_INPUT", c.keys.text},
                                      {"HOME", home.home.string()},
                                      {"XDG_CONFIG_HOME", (home.home / ".config").string()}});
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        EXPECT_EQ(run.After(c.reportPrefix).rfind(c.reportStart, 0), 0u)
            << c.what << ": " << c.reportPrefix << run.After(c.reportPrefix);
    }
}
