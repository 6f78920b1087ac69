// The program's menu service in an application object on the scripted
// window back-end, with the game's page stack script in the VM and the UI's
// forms manager: keys pushed into the object's input ring take the
// press-any-key screen to the main page, and answer the exit question as a
// player does (Escape cancels, Enter quits); on the key-binding page a key
// from the ring reaches the page through the binding store's hook and OK
// binds it.
#include "UIInputRig.h"

#include "app/EventManager.h"
#include "filesystem/FileSystem.h"
#include "console/CCommands.h"
#include "console/CConsoleServices.h"
#include "console/IConsoleApplication.h"
#include "console/IConsoleScripts.h"
#include "console/SystemCommands.h"
#include "filesystem/localisation/Localization.h"
#include "menus/GameMenu.h"
#include "menus/options/GameMenuOptionsControlsKeys.h"
#include "menus/pages/GameMenuAchievements.h"
#include "ui/UIFormsManager.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"
#include "menus/pages/GameMenuCheats.h"
#include "menus/pages/GameMenuMain.h"
#include "menus/pages/GameMenuMods.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/GameVars.h"
#include "console/definitions/RendererVars.h"
#include "ui/controls/UIControlListBox.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIDialogValue.h"
#include "program/MenuService.h"
#include "program/ScriptService.h"
#include "render/Renderer.h"
#include "render/draw/LineRender.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiState.h"
#include "support/BuildPaths.h"
#include "support/GpuFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kEscape = 27;
constexpr int32_t kEnter = 13;

// The windows' animated frames: each play shows its "window" object
// (a 300 x 200 box in the middle of the screen) until it stops or plays
// backwards, which ends at once; drawing the plays draws the windows they
// host, as the 2D animation's renderer does.
class CFrameAnimatix : public IUIAnimatix
{
public:
    int StartAnimation(const String&, float, int, bool, int) override
    {
        m_shown.push_back(true);
        m_windows.emplace_back();
        return int(m_shown.size()) - 1;
    }
    void SetUIWindow(int playId, const Ptr<CUIWindow>& window) override
    {
        if (Shown(playId))
            m_windows[size_t(playId)] = window;
    }
    void Draw()
    {
        for (size_t i = 0; i < m_shown.size(); ++i)
            if (m_shown[i] && m_windows[i])
                m_windows[i]->Render(Vec2(), Vec2(), Vec4());
    }
    void StopAnimation(int playId, float) override { Hide(playId); }
    void ForceStartReversed(int playId, const String&) override { Hide(playId); }
    float GetDrawAlpha(int playId) override { return Shown(playId) ? 1.0f : 0.0f; }
    bool FindObject(int playId, const String& name, SUIAnimatixObject& out) override
    {
        if (!Shown(playId) || name != String("window"))
            return false;
        out.visible = true;
        out.alpha = 1.0f;
        out.centre = Vec2(640.0f, 360.0f);
        out.size = Vec2(300.0f, 200.0f);
        return true;
    }

private:
    bool Shown(int playId) const { return playId >= 0 && size_t(playId) < m_shown.size() && m_shown[playId]; }
    void Hide(int playId)
    {
        if (Shown(playId))
        {
            m_shown[size_t(playId)] = false;
            m_windows[size_t(playId)] = nullptr;
        }
    }
    std::vector<bool> m_shown;
    std::vector<Ptr<CUIWindow>> m_windows;
};

// A save system with an active profile, so that the main page asks for no
// name.
class CProfileSaves : public IGameMenuSaves
{
public:
    String GetActiveProfileName() override { return String("player"); }
};

class MenusInput : public testing::Test
{
protected:
    MenusInput() : events([this] { return eventTime; }), rig(SUIDrawing{&drawer, nullptr, nullptr}, &frameAnimatix)
    {
        renderer.ReadDisplaySettings(true);
    }

    // What the service reaches (a walk adds a save system that makes
    // profiles).
    virtual SMenuServiceLinks Links()
    {
        SMenuServiceLinks links;
        links.system = &rig.system;
        links.events = &events;
        links.bindings = &rig.bindings;
        links.mouse = &rig.mouse;
        links.pad = &rig.pad;
        links.saveSide = &saves;
        return links;
    }

    void SetUp() override
    {
        // The game's page stack, as the build compiled it, is the start file.
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("corv_menus_input_" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        files = std::make_unique<CFileSystem>(String(folder.string().c_str()));
        std::ifstream in(std::string(build_paths::kDataRoot) + "/data/scriptsbin64/gameplay/menu/MenuStack.nut",
                         std::ios::binary);
        const std::string stack{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(stack.empty());
        files->CreateVirtualFile(String("data/scriptsbin64/init.nut"), stack.data(), uint32_t(stack.size()));
        scripts = std::make_unique<CScriptService>(*files);
        scripts->GetScriptSystem().AddRegistration(api.GetRegistration());
        scripts->Start(1);
        scripts->RunStartFile();
        menuService = std::make_unique<CMenuService>(Links());
        api.GetState().SetMenus(&menus().GetScriptSide());

        SSystemServices services;
        rig.shell.Fill(services);
        services.ui = &rig.ui;
        services.menus = &menus();
        services.scripts = scripts.get();
        rig.system.SetServices(services);
        rig.system.SetEventManager(&events);
        rig.system.InitEntry(nullptr, "");
        menus().Initialize(false);
    }
    void TearDown() override
    {
        menus().Shutdown();
        menus().ReleaseHeldObjects();
        api.GetState().SetMenus(nullptr);
        // The manager holds script objects: it goes before the VM. The
        // windows go first, as in the program, whose UI service is made
        // after the menus: a dialog still open holds the page it was opened
        // for.
        rig.system.SetServices(SSystemServices());
        rig.ui.Clear();
        rig.ui.DestroyDeferredItems();
        menuService.reset();
        scripts.reset();
        files.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Key(int32_t key)
    {
        rig.system.PushInputEvent(ESET_KEY, key, 1, key);
        rig.system.PushInputEvent(ESET_KEY, key, 0, key);
    }
    // A frame of the application with the renderer's overlays; the
    // press-any-key request goes on as the program's input wiring hands it
    // on.
    void Frame()
    {
        eventTime += 0.02f;
        rig.system.Tick();
        // The renderer's frame draws the overlays, which runs the forms and
        // the 2D animations with the framed windows.
        rig.system.DrawOverlays(menus().GetMenuDrawLevel());
        frameAnimatix.Draw();
        if (rig.host.TakeStartRequest())
            rig.system.RequestStart();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // From the press-any-key screen: the start key, then that many frames
    // for the main menu's page to open.
    void PressStartKey(int frames)
    {
        rig.system.SetStartupState(4);
        Frames(2);
        Key('A');
        Frames(frames);
    }
    std::string Top() { return menus().GetTopMenu().GetText(); }
    std::string Open()
    {
        return menus().GetManager().GetOpenPage() != nullptr ? menus().GetManager().GetOpenMenuName().GetText() : "";
    }

    CMenuService& menus() { return *menuService; }

    float eventTime = 0.0f;
    CProfileSaves saves;
    CEventManager events;
    // The forms draw (and so update their controls) through a line drawer
    // of a renderer on the null GPU.
    gpu_test::SNullGpu gpu;
    CRenderDevice device{gpu.device};
    CRenderer renderer{device, SRendererServices()};
    CLineRender drawer{renderer, nullptr};
    CFrameAnimatix frameAnimatix;
    SUIInputRig rig;
    CScriptApi api;
    std::filesystem::path folder;
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CScriptService> scripts;
    std::unique_ptr<CMenuService> menuService;
};
} // namespace

TEST_F(MenusInput, TheStartKeyLeadsToMainWhereEscapeCancelsTheExitQuestionAndEnterQuits)
{
    // The press-any-key screen: a key starts the main menu, whose page the
    // script stack shows after its animation.
    rig.system.SetStartupState(4);
    Frames(2);
    EXPECT_EQ(menus().GetMenuStackSize(), 0);
    Key('A');
    Frames(6);
    EXPECT_EQ(rig.system.GetStartupState(), CSystem::STARTUP_MAIN_MENU);
    EXPECT_EQ(Top(), "main");
    EXPECT_EQ(menus().GetMenuStackSize(), 1);
    ASSERT_EQ(Open(), "main");

    // The main page itself: new game first, exit last.
    auto* page = dynamic_cast<CGameMenu*>(menus().GetManager().GetOpenPage());
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->GetItemCount(), 6u);
    EXPECT_EQ(page->FindItem(0)->m_target, String("new_game"));
    EXPECT_EQ(page->FindItem(int32_t(page->GetItemCount()) - 1)->m_target, String("exit"));
    // Escape on main alone is consumed and leaves it open.
    Key(kEscape);
    Frames(3);
    EXPECT_EQ(menus().GetMenuStackSize(), 1);
    EXPECT_EQ(Open(), "main");

    // The exit question over main: Escape cancels it, main stays open.
    menus().ShowMenu(String("exit"), 0);
    EXPECT_EQ(Top(), "exit");
    Key(kEscape);
    Frames(3);
    EXPECT_EQ(Top(), "main");
    EXPECT_EQ(menus().GetMenuStackSize(), 1);
    EXPECT_EQ(Open(), "main");
    EXPECT_TRUE(rig.system.IsRunning());

    // Asked again: Enter takes the first button, and the main loop ends.
    menus().ShowMenu(String("exit"), 0);
    EXPECT_EQ(Top(), "exit");
    Frames(2);
    Key(kEnter);
    int frames = 0;
    rig.system.RunMainLoop([&] {
        Frame();
        if (++frames == 30)
            rig.system.RequestQuit(true);
    });
    EXPECT_LT(frames, 30) << "Enter answered the question";
    EXPECT_EQ(Open(), "main");
}

TEST_F(MenusInput, TheKeyBindingPageCatchesAKeyFromTheInputRingAndOkBindsIt)
{
    PressStartKey(6);
    ASSERT_EQ(Open(), "main");
    menus().ShowMenu(String("options/controls/keys"), 0);
    Frames(6);
    ASSERT_EQ(Open(), "options/controls/keys");
    auto* page = dynamic_cast<CGameMenuOptionsControlsKeys*>(menus().GetManager().GetOpenPage());
    ASSERT_NE(page, nullptr);
    int32_t jump = -1;
    const auto& list = rig.bindings.GetControlsList();
    for (uint32_t i = 0; i < list.Count() && jump < 0; ++i)
        if (list[i].pressCommand == String("+jump"))
            jump = int32_t(i);
    ASSERT_GE(jump, 0);

    page->FindRowButtons(jump)->first->Press();
    EXPECT_EQ(rig.bindings.GetKeyHook(), page);
    rig.system.PushInputEvent(ESET_KEY, 'k', 1, 'K');
    rig.system.PushInputEvent(ESET_KEY, 'k', 0, 'K');
    Frames(2);
    EXPECT_EQ(rig.bindings.GetKeyHook(), nullptr);
    EXPECT_STREQ(list[uint32_t(jump)].firstKey.GetText(), "k");
    ASSERT_FALSE(page->GetOkButton()->IsDisabled());
    page->GetOkButton()->Press();
    Frames(4);
    EXPECT_STREQ(rig.bindings.GetBinding('k').pressLines[0].GetText(), "+jump");
    EXPECT_STREQ(rig.bindings.GetBinding('k').releaseLines[0].GetText(), "-jump");
    EXPECT_EQ(Open(), "main");
}

// The pages of the user service in the program: the leaderboard tells a
// player of the local service that it is not signed in and closes on OK;
// the achievements page shows what the game's page stack makes current
// through QMenu.
TEST_F(MenusInput, TheLeaderboardClosesOnTheSignedOutMessageAndAchievementsFollowTheStack)
{
    PressStartKey(6);
    ASSERT_EQ(Open(), "main");

    menus().ShowMenu(String("leaderboard"), 0);
    Frames(6);
    ASSERT_EQ(Open(), "leaderboard");
    auto* message = dynamic_cast<CUIDialogQuestion*>(CUIFormsManager::GetCurrent()->GetTopWindow().Get());
    ASSERT_NE(message, nullptr) << "the signed-out message";
    EXPECT_NE(std::string(String(message->GetDisplayedText()).GetText()).find("UI_label_service_singed_out"),
              std::string::npos);
    Key(kEnter);
    Frames(8);
    EXPECT_EQ(Open(), "main");
    EXPECT_EQ(menus().GetMenuStackSize(), 1);

    ASSERT_TRUE(scripts->GetScriptSystem().RunString(R"(
        ::qm_Profile <- { qm_Achievements = { hunter = 0 } };
        ::qm_User <- {
            qm_AchievementList = [
                { qm_Id = "hunter", qm_Name = "ach_hunter", qm_Description = "ach_hunter_text" },
                { qm_Id = "explorer", qm_Name = "ach_explorer", qm_Description = "ach_explorer_text" }],
            GetAchievementPoints = function(id) { return 10; },
            GetAchievementTier = function(id) { return ""; },
        };
        ::q_World <- { qm_User = ::qm_User, GetArea = function() { return null; } };
    )"));
    menus().ShowMenu(String("achievements"), 0);
    Frames(14);
    ASSERT_EQ(Open(), "achievements");
    auto* page = dynamic_cast<CGameMenuAchievements*>(menus().GetManager().GetOpenPage());
    ASSERT_NE(page, nullptr);
    const auto text = [](const Ptr<CUIControlLabel>& label) { return std::string(String(label->GetValueText()).GetText()); };
    EXPECT_NE(text(page->GetTitleLabel()).find("ach_hunter"), std::string::npos);
    EXPECT_NE(text(page->GetPointsLabel()).find("ach_points"), std::string::npos);
    EXPECT_EQ(page->GetTitleLabel()->fadeEndFactor, 1.0f) << "shown, not faded out";
    api.GetState().GetMenus().ClearCurrentAchievement(0.0f);
    EXPECT_EQ(page->GetTitleLabel()->fadeEndFactor, 0.0f);
    EXPECT_FLOAT_EQ(api.GetState().GetMenus().GetAchievementsAnimSpeed(), 1.0f);
}

namespace
{
// A save system that makes and activates any profile it is asked for.
class CMakingSaves : public IGameMenuSaves
{
public:
    String GetActiveProfileName() override { return active; }
    bool CreateProfile(const String& name, bool) override { return !name.IsEmpty(); }
    bool ActivateProfile(const String& name) override
    {
        active = name;
        return true;
    }
    String active;
};

// The system commands' "map" as the walk sees it: the front end is up, and
// the scripts record the levels they are asked to load.
class CFrontEndApplication : public IConsoleApplication
{
public:
    int32_t GetStartupState() override { return STARTUP_FRONT_END; }
};
class CMapRecorder : public IConsoleScripts
{
public:
    bool LoadMap(const String& name, SCommandResult&) override
    {
        maps.push_back(name.GetText());
        return true;
    }
    std::vector<std::string> maps;
};

class MenusWalk : public MenusInput
{
protected:
    SMenuServiceLinks Links() override
    {
        SMenuServiceLinks links = MenusInput::Links();
        links.saveSide = &making;
        texts.SetString(String("UI_profile_allowed_chars"), UniString(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        texts.SetString(String("UI_prefix_profile"), UniString(u"Profile: "));
        links.localization = &texts;
        return links;
    }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            rig.system.PushInputEvent(ESET_CHAR, c, 0, 0);
    }
    CGameMenu* Page() { return dynamic_cast<CGameMenu*>(menus().GetManager().GetOpenPage()); }
    // Presses the row's button of the open page (as Enter on it does).
    void PressRow(const char* target)
    {
        CGameMenu* page = Page();
        ASSERT_NE(page, nullptr);
        for (uint32_t i = 0; i < page->GetItemCount(); ++i)
            if (page->FindItem(int32_t(i))->m_target == String(target))
            {
                dynamic_cast<CUIControlButton*>(page->FindItem(int32_t(i))->m_item.Get())->Press();
                Frames(8);
                return;
            }
        FAIL() << "no row " << target;
    }

    CMakingSaves making;
    CLocalization texts;
};
} // namespace

TEST_F(MenusWalk, ANameTypedMakesTheProfileThePagesWalkAndACheatRunsALevelLoad)
{
    PressStartKey(40);
    ASSERT_EQ(Open(), "main");
    ASSERT_NE(dynamic_cast<CUIDialogValue*>(rig.ui.GetForms().GetTopWindow().Get()), nullptr);
    Type(u"Walker");
    Frames(2);
    Key(kEnter);
    Frames(3);
    EXPECT_EQ(std::string(making.active.GetText()), "walker");
    EXPECT_EQ(dynamic_cast<CUIDialogValue*>(rig.ui.GetForms().GetTopWindow().Get()), nullptr);
    const std::string caption = String(Page()->GetCaption()).GetText();
    EXPECT_NE(caption.find("WALKER"), std::string::npos) << caption;

    PressRow("profile");
    ASSERT_EQ(Open(), "profile");
    Key(kEscape);
    Frames(8);
    ASSERT_EQ(Open(), "main");
    Page()->OnValueChanged(Ptr<CUIControl>(static_cast<CGameMenuMain*>(Page())->GetExtrasButton().Get()));
    Frames(8);
    ASSERT_EQ(Open(), "extras");
    // Mods are off by default: artbook, movies, credits, back.
    EXPECT_EQ(Page()->FindItem(0)->m_target, String("artbook"));
    PressRow("__back");
    ASSERT_EQ(Open(), "main");

    // With mods on: extras, mods, Cancel back to extras, back to main.
    g_mods_enabled.SetString(String("1"));
    Page()->OnValueChanged(Ptr<CUIControl>(static_cast<CGameMenuMain*>(Page())->GetExtrasButton().Get()));
    Frames(8);
    PressRow("mods");
    ASSERT_EQ(Open(), "mods");
    static_cast<CGameMenuMods*>(Page())->GetCancelButton()->Press();
    Frames(8);
    ASSERT_EQ(Open(), "extras");
    PressRow("__back");
    ASSERT_EQ(Open(), "main");
    g_mods_enabled.SetString(String("0"));
    EXPECT_EQ(Top(), "main");

    // The cheats page, once switched on: an entry runs its line through the
    // console, and the level entry runs the system command "map" with the
    // level as one quoted word (whichever test bound the system commands
    // first).
    d_enable_cheats_menu.SetString(String("1"));
    scripts->GetScriptSystem().RunString("::q_levels <- [\"sample\"];");
    RegisterSystemCommands();
    const CCommands::CRegisteredFunction* map = CCommands::Global().Find(String("map"));
    ASSERT_TRUE(map != nullptr && map->handler == SystemCommandHandler);
    CFrontEndApplication frontEnd;
    CMapRecorder recorder;
    CConsoleServices commandServices;
    commandServices.application = &frontEnd;
    commandServices.scripts = &recorder;
    const CConsoleServices* previousServices = GetSystemCommandServices();
    SetSystemCommandServices(&commandServices);
    menus().ShowMenu(String("options"), 0);
    Frames(8);
    Key(kEscape);
    Frames(8);
    ASSERT_EQ(Open(), "main");
    PressRow("cheats");
    ASSERT_EQ(Open(), "cheats");
    auto* cheats = static_cast<CGameMenuCheats*>(Page());
    const Ptr<CUIControl> list(cheats->GetListBox().Get());
    r_safe_region.SetString(String("0"));
    cheats->GetListBox()->SetValue(UniString("r_safe_region 1"));
    cheats->OnKey(list, kEnter, true);
    EXPECT_EQ(r_safe_region.GetInt(), 1);
    r_safe_region.SetString(String("0"));
    cheats->GetListBox()->SetValue(UniString("map \"sample\""));
    cheats->OnKey(list, kEnter, true);
    SetSystemCommandServices(previousServices);
    EXPECT_EQ(recorder.maps, (std::vector<std::string>{"sample"}));
    d_enable_cheats_menu.SetString(String("0"));
}
