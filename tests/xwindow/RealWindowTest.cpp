// The game as a player meets it on a desktop: the built program under a
// real X server with a window manager, SDL's x11 driver and the shipped
// settings, driven only by events the server makes (XTest), and watched
// through pictures of the screen. From the first start to the quit: the
// window fits the desktop; the profile question takes its name and its
// button's click; a main-menu button lights up under the pointer and its
// click opens its page; the level starts; Tab held shows the statistics
// page and its release takes it away; the pause menu and the main menu's
// Exit, each with its question's button, end the program with status 0.
//
// Places are given in the pixels of the client area the window manager's
// frame leaves on a 1024 x 768 screen (1022 x 747), and scaled to the
// client the window has. The pictures of every step go into the test's
// working folder.

#include "ChildProcess.h"
#include "XDisplayServer.h"
#include "XScreen.h"

#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace
{

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr double kLayoutWidth = 1022.0;
constexpr double kLayoutHeight = 747.0;

// The software rasteriser on a small machine draws a few frames a second:
// every wait polls against a generous limit.
constexpr int kStartSeconds = 180;
constexpr int kStepSeconds = 60;
constexpr int kLoadSeconds = 420;
constexpr int kSettleSeconds = 15;

struct SPoint
{
    int x;
    int y;
};

// The pages' places, in layout pixels.
constexpr SPoint kAside{40, 60};
constexpr SPoint kProfileOk{435, 467};
constexpr SScreenRect kProfileName{388, 338, 233, 24};
constexpr SScreenRect kQuestionBox{131, 253, 758, 240};
constexpr SPoint kFirstButton{510, 180};          // New game, Campaign, Easy
constexpr SScreenRect kFirstCaption{400, 170, 220, 22};
constexpr SPoint kOptionsTop{397, 390};           // 3 pixels inside the Options button's top
constexpr SScreenRect kOptionsCaption{330, 390, 140, 22};
constexpr SScreenRect kProfileCaption{400, 326, 220, 22};   // the button above Options
constexpr SScreenRect kExitCaption{400, 587, 220, 22};
constexpr SScreenRect kPageTitle{300, 115, 420, 36};
constexpr SScreenRect kPanel{254, 112, 512, 524};
constexpr SScreenRect kHealthBar{43, 696, 200, 12};
constexpr SScreenRect kAboveHealthBar{43, 650, 200, 12};
constexpr SScreenRect kStatisticsTitle{300, 70, 420, 36};
constexpr SPoint kPauseMainMenu{510, 388};
constexpr SPoint kQuestionYes{461, 440};
constexpr SPoint kMainExit{510, 597};

class RealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = std::filesystem::temp_directory_path() / ("corv-xwindow-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_home);
        std::filesystem::create_directories(m_home / ".config");
        m_pictures = std::filesystem::current_path() / "pictures";
        std::filesystem::remove_all(m_pictures);
        std::filesystem::create_directories(m_pictures);
    }
    void TearDown() override
    {
        StopChild(m_game);
        if (HasFailure())
        {
            std::error_code uncopied;
            std::filesystem::copy_file(m_home / "corv.log", m_pictures / "corv.log",
                                       std::filesystem::copy_options::overwrite_existing, uncopied);
            std::cerr << "the steps' pictures and the game's output (corv.log) are in " << m_pictures << "\n";
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    bool StartGame(const std::string& display)
    {
        const std::string home = m_home.string();
        m_game = StartChild({build_paths::kCorvProgram},
                            {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "HOME=" + home,
                             "XDG_CONFIG_HOME=" + home + "/.config", "CORV_NO_DIALOGS=1", "CORV_REPORT=1",
                             "CORV_INSTANCE_LOCK=corv-xwindow-" + std::to_string(getpid())},
                            home + "/corv.log");
        return m_game > 0;
    }

    // A layout point or rectangle on the screen, in the window's client.
    SPoint At(SPoint p) const
    {
        return {m_client.x + int(p.x * m_client.width / kLayoutWidth + 0.5),
                m_client.y + int(p.y * m_client.height / kLayoutHeight + 0.5)};
    }
    SScreenRect At(SScreenRect r) const
    {
        const SPoint corner = At(SPoint{r.x, r.y});
        return {corner.x, corner.y, int(r.width * m_client.width / kLayoutWidth + 0.5),
                int(r.height * m_client.height / kLayoutHeight + 0.5)};
    }

    // Polls the screen until test holds for a picture, or seconds pass.
    bool WaitFor(int seconds, const std::function<bool(const SScreenPicture&)>& test)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        do
        {
            m_last = m_screen.Picture();
            if (test(m_last))
                return true;
            int status = 0;
            if (ChildEnded(m_game, status))
            {
                m_game = -1;
                ADD_FAILURE() << "the game ended (status " << status << ") while the test waited";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // The picture once the rectangle stays the same for about a second
    // (several frames); the last one taken when it never settles.
    SScreenPicture Settled(SScreenRect rect, int seconds = kSettleSeconds)
    {
        SScreenPicture before = m_screen.Picture();
        int still = 0;
        WaitFor(seconds, [&](const SScreenPicture& now) {
            still = now.DifferenceIn(before, rect) < 0.3 ? still + 1 : 0;
            before = now;
            return still >= 4;
        });
        return m_last;
    }
    // Waits until the rectangle differs from before by more than amount,
    // then for it to settle; after gets that picture (or the last one).
    bool ChangesFrom(const SScreenPicture& before, SScreenRect rect, double amount, SScreenPicture& after)
    {
        const bool changed =
            WaitFor(kStepSeconds, [&](const SScreenPicture& now) { return now.DifferenceIn(before, rect) > amount; });
        after = changed ? Settled(rect) : m_last;
        return changed;
    }
    // Click, then ChangesFrom the picture before it; the picture after is
    // kept as the step's.
    bool ClickChanges(SPoint at, const SScreenPicture& before, SScreenRect rect, double amount, SScreenPicture& after,
                      const std::string& step)
    {
        Click(at);
        const bool changed = ChangesFrom(before, rect, amount, after);
        Save(after, step);
        return changed;
    }
    void Save(const SScreenPicture& picture, const std::string& step)
    {
        picture.SavePng((m_pictures / (std::to_string(++m_step) + "_" + step + ".png")).string());
    }

    // The pointer comes to the point from elsewhere, as a hand moves it, and
    // rests there for a few frames before the button goes down and up.
    void Hover(SPoint layout)
    {
        const SPoint p = At(layout);
        m_screen.MovePointer(p.x - 6, p.y + 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_screen.MovePointer(p.x, p.y);
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
    }
    void Click(SPoint layout)
    {
        Hover(layout);
        m_screen.Button(1, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        m_screen.Button(1, false);
    }

    std::filesystem::path m_home;
    std::filesystem::path m_pictures;
    pid_t m_game = -1;
    // The server outlives the connection to it: members go in reverse order.
    CXDisplayServer m_server;
    CXScreen m_screen;
    SScreenRect m_client;
    SScreenPicture m_last;
    int m_step = 0;
};

// The mean red and green over a rectangle.
std::pair<double, double> RedGreen(const SScreenPicture& picture, const SScreenRect& rect)
{
    double red = 0;
    double green = 0;
    long count = 0;
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x, ++count)
        {
            const size_t at = (size_t(y) * size_t(picture.width) + size_t(x)) * 3;
            red += picture.rgb[at];
            green += picture.rgb[at + 1];
        }
    return count > 0 ? std::make_pair(red / double(count), green / double(count)) : std::make_pair(0.0, 0.0);
}

// The HUD's health bar, a dark teal, over the yard's floor; the loading
// screen has the floor without the bar, or a teal ground all over.
bool HealthBarShows(const SScreenPicture& picture, const SScreenRect& bar, const SScreenRect& above)
{
    const auto [barRed, barGreen] = RedGreen(picture, bar);
    const auto [floorRed, floorGreen] = RedGreen(picture, above);
    // The floor darkens at dusk but stays warm, never the loading teal.
    return barGreen > barRed + 20.0 && barGreen < 120.0 && floorRed >= floorGreen - 5.0;
}

} // namespace

TEST_F(RealWindow, APlayerWithMouseAndKeysFromTheFirstStartToTheQuit)
{
    ASSERT_TRUE(m_server.Start(kScreenWidth, kScreenHeight, m_home.string(), 30)) << m_server.Error();
    ASSERT_TRUE(m_screen.Open(m_server.Display())) << m_screen.Error();
    ASSERT_TRUE(StartGame(m_server.Display())) << "the game program could not start";

    // The window, whole on the desktop with its frame.
    XWindowId window = 0;
    ASSERT_TRUE(WaitFor(kStartSeconds, [&](const SScreenPicture&) { return (window = m_screen.FindWindow("Corvane")) != 0; }))
        << "no window \"Corvane\" showed";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    m_client = m_screen.ClientRect(window);
    const SScreenRect frame = m_screen.FrameRect(window);
    const SScreenRect desk = m_screen.WorkArea();
    EXPECT_TRUE(frame.x >= desk.x && frame.y >= desk.y && frame.x + frame.width <= desk.x + desk.width &&
                frame.y + frame.height <= desk.y + desk.height)
        << "the window with its frame (" << frame.x << ", " << frame.y << ", " << frame.width << " x " << frame.height
        << ") leaves the desktop's work area (" << desk.width << " x " << desk.height << ")";
    ASSERT_GT(m_client.width, 640);

    // Past the start screen to the profile question: a key until its name
    // box takes what is typed.
    const SScreenRect name = At(kProfileName);
    bool asked = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
         !asked && std::chrono::steady_clock::now() < end && m_game > 0;)
    {
        const SScreenPicture before = Settled(name, 10);
        m_screen.Tap("m");
        const SScreenPicture typed = Settled(name, 10);
        asked = typed.DifferenceIn(before, name) > 2.0;
        if (!asked)
        {
            m_screen.Tap("Return");
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
    }
    Save(m_last, "profile_question");
    ASSERT_TRUE(asked) << "the profile question never took a typed name";
    m_screen.Tap("o");

    // The question's button, clicked.
    const SScreenRect question = At(kQuestionBox);
    const SScreenPicture asking = Settled(question);
    SScreenPicture menu;
    ASSERT_TRUE(ClickChanges(kProfileOk, asking, question, 3.0, menu, "main_menu"))
        << "the click on the question's OK did not close it";

    // Hover: the button under the pointer lights up, exactly there.
    Hover(kAside);
    const SScreenPicture still = Settled(At(kPanel));
    Save(still, "main_menu_at_rest");
    // A hovered caption grows: its rectangle changes many times more than
    // a neighbour's, which only the panel's own shimmer may touch.
    Hover(kFirstButton);
    const SScreenPicture lit = Settled(At(kPanel));
    Save(lit, "new_game_hovered");
    const double litChange = lit.DifferenceIn(still, At(kFirstCaption));
    EXPECT_GT(litChange, 2.0) << "the button under the pointer did not light up";
    EXPECT_LT(lit.DifferenceIn(still, At(kExitCaption)), litChange / 3.0) << "another button changed with the hover";
    Hover(kOptionsTop);
    const SScreenPicture edge = Settled(At(kPanel));
    Save(edge, "options_top_edge_hovered");
    const double edgeChange = edge.DifferenceIn(still, At(kOptionsCaption));
    EXPECT_GT(edgeChange, 2.0) << "the pointer just inside a button's top edge did not light that button";
    EXPECT_LT(edge.DifferenceIn(still, At(kProfileCaption)), edgeChange / 3.0) << "the button above the pointer lit up";

    // The click opens its page, then the campaign's, then the level.
    const SScreenRect pageTitle = At(kPageTitle);
    SScreenPicture newGame;
    ASSERT_TRUE(ClickChanges(kFirstButton, lit, pageTitle, 3.0, newGame, "new_game_page"))
        << "the click on New game did not open its page";
    SScreenPicture campaign;
    ASSERT_TRUE(ClickChanges(kFirstButton, newGame, pageTitle, 3.0, campaign, "campaign_page"))
        << "the click on Campaign did not open its page";
    Click(kFirstButton);
    const SScreenRect bar = At(kHealthBar);
    const SScreenRect floor = At(kAboveHealthBar);
    // The loading screen shows its picture of the yard (the floor where the
    // HUD's bar will be) and a prompt for a key, first to skip its own
    // picture and then to start the level: a key each time it shows the
    // yard, until the level has stayed for a few seconds (the loading
    // screen fades out over the first of them).
    const auto barShows = [&](const SScreenPicture& now) { return HealthBarShows(now, bar, floor); };
    bool playing = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kLoadSeconds);
         !playing && std::chrono::steady_clock::now() < end && m_game > 0;)
    {
        if (WaitFor(2, barShows))
        {
            Save(m_last, "level");
            std::this_thread::sleep_for(std::chrono::seconds(6));
            playing = WaitFor(2, barShows);
            continue;
        }
        const auto [red, green] = RedGreen(m_last, floor);
        if (red > 60.0 && red >= green - 5.0)
        {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            m_screen.Tap("Return");
            WaitFor(kSettleSeconds, barShows);
        }
    }
    ASSERT_TRUE(playing) << "the level did not start (no health bar)";

    // Tab held: the statistics page; released: it goes.
    const SScreenRect title = At(kStatisticsTitle);
    const SScreenPicture level = m_screen.Picture();
    m_screen.Key("Tab", true);
    const bool shown = WaitFor(kSettleSeconds, [&](const SScreenPicture& now) {
        return now.DifferenceIn(level, title) > 8.0 && !HealthBarShows(now, bar, floor);
    });
    const SScreenPicture statistics = Settled(title, 5);
    Save(statistics, "tab_held");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    m_screen.Key("Tab", false);
    ASSERT_TRUE(shown) << "holding Tab did not show the statistics page";
    const bool gone = WaitFor(kStepSeconds, [&](const SScreenPicture& now) {
        // Its title's place looks like the level again, not like the page.
        return HealthBarShows(now, bar, floor) && now.DifferenceIn(level, title) < now.DifferenceIn(statistics, title) / 2.0;
    });
    Save(m_last, "tab_released");
    ASSERT_TRUE(gone) << "the statistics page stayed after Tab was let go";

    // The pause menu's way back to the main menu, and the main menu's Exit:
    // each click brings its question, each question's button does its work.
    const SScreenPicture playingAgain = m_screen.Picture();
    m_screen.Tap("Escape");
    SScreenPicture paused;
    const bool pausing = ChangesFrom(playingAgain, pageTitle, 10.0, paused);
    Save(paused, "pause_menu");
    ASSERT_TRUE(pausing) << "Escape did not open the pause menu";
    SScreenPicture back;
    ASSERT_TRUE(ClickChanges(kPauseMainMenu, paused, question, 5.0, back, "main_menu_question"))
        << "the pause menu's Return to main menu asked nothing";
    SScreenPicture main;
    ASSERT_TRUE(ClickChanges(kQuestionYes, back, question, 5.0, main, "main_menu_again"))
        << "the question's Yes did not close it";
    SScreenPicture quit;
    ASSERT_TRUE(ClickChanges(kMainExit, main, question, 5.0, quit, "quit_question"))
        << "the main menu's Exit asked nothing";
    Click(kQuestionYes);
    int status = -1;
    ASSERT_TRUE(WaitForChild(m_game, kStepSeconds, status)) << "the game did not end after Exit";
    m_game = -1;
    EXPECT_EQ(status, 0);
}
