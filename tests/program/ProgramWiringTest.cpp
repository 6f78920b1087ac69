// The program's wiring of the input and resource subsystems into the
// application object: the ring reaches the real key routing, the press-any-key
// screen's request comes back to the application object, and the resource
// service's start-up and shutdown calls reach the resource system, fonts
// included.
#include "SystemFixture.h"

#include "program/FileSystemService.h"
#include "program/ResourceSystemService.h"
#include "program/OptionFileHooks.h"
#include "program/RecorderGame.h"
#include "support/FakeRenderer.h"
#include "console/definitions/UserInterfaceVars.h"
#include "app/EventManager.h"
#include "app/ValueReaders.h"
#include "console/CCommands.h"
#include "filesystem/FileSystem.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "program/InputShellServices.h"
#include "input/LightFX.h"
#include "input/MouseInput.h"
#include "program/SystemInputHost.h"
#include "resources/FontRes.h"
#include "resources/RenderServices.h"
#include "resources/ResourceSystem.h"
#include "resources/TextureRes.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>
#include "support/BuildPaths.h"

namespace
{

// Names of the commands that ran, in order. It is a global because the handler below is registered
// as a plain function and has no fixture object to write to.
std::vector<std::string> g_ran;

// Appends the first argument, which the tests expect to be the command's own name. A call with no
// arguments still leaves an empty entry, so it is counted rather than lost.
bool RecordWiredCommand(int32_t, const TDynArray<String>& args, SCommandResult&)
{
    g_ran.push_back(args.Count() > 0 ? args[0].GetText() : "");
    return true;
}

} // namespace

// Connects real bindings, mouse and gamepad objects to the system of the base fixture, so that an
// event pushed into the ring travels through the host to the bindings and, for a bound key, on to
// the command table.
class ProgramInput : public SystemFixture
{
protected:
    void SetUp() override
    {
        // The list outlives each test, so entries from an earlier test in the same process would
        // otherwise show up in this one.
        g_ran.clear();
        SInputServices input;
        input.host = &host;
        bindings.SetServices(input);
        bindings.SetDevices(&mouse, &pad);
        mouse.SetServices(input);
        pad.SetServices(input);
        pad.SetDevices(&bindings, &mouse, nullptr);
        // The record starts as the fixture's own services, then the shell adds the input side, and
        // only then does the system get it. The registration call further down goes through the
        // same record, so it also tests what the shell filled in.
        SSystemServices record = services.Record();
        shell.Fill(record);
        system.SetServices(record);
        // What the application object's start-up calls, through the record.
        record.inputBindings->RegisterKeysAndActions();
        // The command table is global and this runs for every test, so the same name is registered
        // again each time. The handler touches only g_ran and no member of the fixture, so an
        // entry that outlives its test refers to nothing that is gone.
        CCommands::Global().Register("wired_command", &RecordWiredCommand, 3);
    }

    // Members are built in the order they are declared, so the shell must stay below the four
    // objects it is given. The host needs only the system, which belongs to the base class and
    // exists already.
    CSystemInputHost host{system};
    CInputBindings bindings;
    CMouseInput mouse;
    CGamepadInput pad;
    CLightFX lights;
    CInputShellServices shell{bindings, mouse, pad, lights};
};

TEST_F(ProgramInput, KeyRecordInTheRingRunsTheBoundCommand)
{
    // Checked first, because without registered key names the Bind call below could not be relied
    // on to mean anything.
    ASSERT_EQ(bindings.GetKeyNameMap().Count(), 107u) << "start-up's registration did not reach the bindings";
    system.SetStartupState(CSystem::STARTUP_MAIN_MENU);
    ASSERT_TRUE(bindings.Bind(String("+k"), String("wired_command"), true));
    // Press and release are both queued before the single processing call. Exactly one entry is
    // expected afterwards, so the release must not run the command a second time.
    system.PushInputEvent(ESET_KEY, 'k', 1, 'K');
    system.PushInputEvent(ESET_KEY, 'k', 0, 'K');
    system.ProcessInputEvents();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"wired_command"}));
    // The same key that asks for the start on the press-any-key screen must not do so in the main
    // menu.
    EXPECT_FALSE(host.TakeStartRequest());
}

TEST_F(ProgramInput, KeyOnThePressAnyKeyScreenAsksForTheStart)
{
    system.SetStartupState(4);
    // The key is bound on purpose: an empty list afterwards then shows that the screen kept the
    // key from its binding, not that there was nothing to run.
    ASSERT_TRUE(bindings.Bind(String("+k"), String("wired_command"), true));
    system.PushInputEvent(ESET_KEY, 'k', 1, 'K');
    system.ProcessInputEvents();
    EXPECT_TRUE(g_ran.empty()) << "the start key runs no binding";
    EXPECT_TRUE(host.TakeStartRequest());
    // Taking the request also clears it, so one key press can start the program only once.
    EXPECT_FALSE(host.TakeStartRequest()) << "the request is taken once";
}

// The application object's bullet time writes the one mouse multiplier, the
// one the mouse look applies: a faster game turns the view less per mouse
// unit.
TEST_F(ProgramInput, BulletTimeReachesTheMouseLook)
{
    system.SetStartupState(CSystem::STARTUP_MAIN_MENU);
    services.playerActive = true;
    mouse.SetCaptured(true, true);
    // Sends ten units of sideways movement and returns the yaw of that one update. The comparisons
    // below rely on it not adding up: with a running total the second reading would be 1.5 times
    // the normal one instead of half.
    auto yawOfTenUnits = [this] {
        system.PushInputEvent(ESET_MOUSE, 10, 0, 0);
        system.ProcessInputEvents();
        bindings.UpdateView();
        return bindings.GetYaw();
    };
    const float normal = yawOfTenUnits();
    // With a yaw of zero the scaled comparisons would hold for any multiplier, since half and
    // double of zero are zero too.
    ASSERT_NE(normal, 0.0f);
    // The multiplier is the inverse of the time scale: a scale of 2 gives 1 / 2 = 0.5, and the
    // later scale of 0.5 gives 1 / 0.5 = 2.
    EXPECT_FLOAT_EQ(system.SetBulletTime(2.0f), 0.5f);
    EXPECT_FLOAT_EQ(system.GetMouseMultiplier(), 0.5f);
    EXPECT_FLOAT_EQ(yawOfTenUnits(), normal * 0.5f) << "the mouse look slows with the game's time scale";
    system.SetBulletTime(0.5f);
    EXPECT_FLOAT_EQ(yawOfTenUnits(), normal * 2.0f);
    // Setting the multiplier directly replaces the 2 left by the bullet time, and the turn returns
    // to the first reading.
    system.SetMouseMultiplier(1.0f);
    EXPECT_FLOAT_EQ(yawOfTenUnits(), normal);
}

TEST(ProgramResources, StartAndShutdownReachTheResourceSystemWithoutCaches)
{
    // The process id in the name keeps test programs running at the same time out of each other's
    // folders.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corv_wiring_res_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "data/textures");
    // One letter is no real image. The tests here need the file's name to be found, not its
    // picture.
    std::ofstream(root / "data/textures/generic.dds") << "x";
    {
        // The inner block destroys the services and the file system before the folder under them
        // is removed.
        CFileSystem fileSystem(String(root.string().c_str()));
        CNullRenderServices renderer;
        CResourceSystem resources(fileSystem, renderer);
        CResourceSystemService service(resources);
        // The calls go through the interface, so they take the same route as those of the
        // application object.
        IResourceService& record = service;

        record.LoadShaderCache();
        record.LoadMaterialCache();
        EXPECT_EQ(resources.shaderCache.GetEntryCount(0), 0u) << "a missing cache is an empty one";
        // The index has to be there before the resource set starts, because the start uses the
        // existing index and does not build one.
        resources.BuildTextureIndex();
        record.StartResourceSet();
        EXPECT_NE(resources.resourceSet.GetDefaultTexture(), nullptr) << "the resource set did not start";
        // Taken while the set is running, so that the count of zero after the shutdown shows a
        // release and not a set that never loaded anything.
        const uint32_t loaded = resources.textures.GetCount();
        EXPECT_GT(loaded, 0u);
        record.UpdateTextures(1.0f);
        record.SaveShaderCache();
        record.ShutdownResourceSet();
        record.SaveMaterialCache();
        EXPECT_EQ(resources.textures.GetCount(), 0u) << "shutdown left textures behind";
        EXPECT_FALSE(std::filesystem::exists(root / "local/cache/cache.bin")) << "an empty cache was written";
    }
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::error_code error;
    std::filesystem::remove_all(root, error);
}

// The start-up walks the data folder once: its file-index step builds the
// texture index over every texture extension (the artbook's pictures too),
// and the resource set starts over that index instead of building it again.
TEST(ProgramResources, TheStartupsFileIndexIsTheTextureIndexTheResourceSetStartsOver)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corv_wiring_index_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "data/textures/ui/artbook");
    std::ofstream(root / "data/textures/generic.dds") << "x";
    std::ofstream(root / "data/textures/ui/artbook/page_01.jpgimage") << "x";
    {
        CFileSystem fileSystem(String(root.string().c_str()));
        CNullRenderServices renderer;
        CResourceSystem resources(fileSystem, renderer);
        CResourceSystemService service(resources);
        CFileSystemService files(fileSystem);
        // The null pointer ends the list. The list does not name .jpgimage, yet page_01 must be
        // found below, so the index has to cover more than these five extensions.
        const char* const startupExtensions[] = {".anim", ".dds", ".png", ".tga", ".jpg", nullptr};
        files.BuildFileIndex(CTextureRes::kTextureFileIndex, startupExtensions);
        EXPECT_FALSE(fileSystem.FindInFileIndex(CTextureRes::kTextureFileIndex, String("generic")).IsEmpty());
        EXPECT_FALSE(fileSystem.FindInFileIndex(CTextureRes::kTextureFileIndex, String("page_01")).IsEmpty())
            << "the artbook's pictures are found by name";

        // A file that appears afterwards stays out: the start does not walk
        // the folder again.
        std::ofstream(root / "data/textures/later.dds") << "x";
        static_cast<IResourceService&>(service).StartResourceSet();
        EXPECT_NE(resources.resourceSet.GetDefaultTexture(), nullptr) << "the resource set did not start";
        // An empty path means the name is not in the index. A second walk of the folder would have
        // picked the file up, as it was written before the start.
        EXPECT_TRUE(fileSystem.FindInFileIndex(CTextureRes::kTextureFileIndex, String("later")).IsEmpty());
        service.ShutdownResourceSet();
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
}

TEST(ProgramResources, StartLoadsTheShippedFontsAndShutdownReleasesThem)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corv_wiring_fonts_" + std::to_string(::getpid()));
    const std::filesystem::path shipped = std::filesystem::path(build_paths::kTestSourceFolder) / "../../data/fonts_unicode";
    std::filesystem::create_directories(root / "data/textures");
    // Without the recursive option this creates the target folder and copies only the files
    // directly inside the source. The parent folder must exist already, which the line above sees
    // to.
    std::filesystem::copy(shipped, root / "data/fonts_unicode");
    // A font of another family: loaded at start, dropped by the ui_font filter.
    std::filesystem::copy_file(shipped / "generic.fnt", root / "data/fonts_unicode/other.fnt");
    std::ofstream(root / "data/textures/generic.dds") << "x";
    {
        CFileSystem fileSystem(String(root.string().c_str()));
        CNullRenderServices renderer;
        CResourceSystem resources(fileSystem, renderer);
        CResourceSystemService service(resources);
        IResourceService& record = service;

        record.InitFonts();
        resources.BuildTextureIndex();
        record.StartResourceSet();
        const uint32_t remapped = 35;
        // Counts the shipped folder and not the copy, so other.fnt is not included and appears as
        // the separate 1 in the sum below. With two shipped files the set would hold 2 + 1 + 35 =
        // 38 fonts, and 37 after the reload.
        uint32_t committed = 0;
        for (const auto& entry : std::filesystem::directory_iterator(shipped))
            committed += entry.path().extension() == ".fnt";
        ASSERT_GE(committed, 2u);
        EXPECT_EQ(resources.resourceSet.GetFonts().Count(), committed + 1 + remapped) << "every file and remapped name";
        CFontRes* ui = service.GetFontManager().GetFont(String("tobrin_30"));
        ASSERT_NE(ui, nullptr);
        // The fallback font would report "generic" here, so this shows that the size asked for was
        // really found.
        EXPECT_EQ(ui->GetPathText(), String("tobrin_30"));
        EXPECT_TRUE(ui->IsLoaded());
        EXPECT_EQ(ui->GetGlyphs().GetGlyphCount(), 192u);
        EXPECT_GT(service.GetFontManager().MeasureText("Menu", String("tobrin_30")), 0.0f);
        CFontRes* missing = service.GetFontManager().GetFont(String("tobrin_99"));
        EXPECT_EQ(missing->GetPathText(), String("generic")) << "a missing size falls back to the default font";

        // The first start kept the font of the other family, while the reload applies the filter.
        // The total must therefore drop by exactly one.
        record.ClearFonts();
        record.ReloadFonts();
        EXPECT_EQ(resources.resourceSet.GetFonts().Count(), committed + remapped) << "ui_font keeps generic and tobrin";
        // The count alone does not tell which font was dropped.
        for (CEngineRes* font : resources.resourceSet.GetFonts())
            EXPECT_NE(font->GetPathText(), String("other"));

        record.ShutdownFonts();
        record.ShutdownResourceSet();
        // The set's list, the font manager and the texture manager each keep their own entries, so
        // all three are checked for leftovers.
        EXPECT_EQ(resources.resourceSet.GetFonts().Count(), 0u);
        EXPECT_EQ(service.GetFontResources().GetCount(), 0u) << "the font manager was not cleared";
        EXPECT_EQ(resources.textures.GetCount(), 0u);
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
}

// Texture and shader references in data files (value types 8 and 9) get
// their resources from the resource managers while the program's resource
// service exists.
TEST(ProgramResources, ValueReadersLoadTheirReferencesFromTheManagers)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corv_wiring_refs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "data/textures");
    std::ofstream(root / "data/textures/generic.dds") << "x";
    {
        CFileSystem fileSystem(String(root.string().c_str()));
        RegisterValueReaders(fileSystem);
        CNullRenderServices renderer;
        CResourceSystem resources(fileSystem, renderer);
        void* texture = nullptr;
        void* shader = nullptr;
        {
            // The service lives only in this inner block, while the resource system outlives it.
            // That allows the read after the block to be made with the managers still present but
            // the service gone.
            CResourceSystemService service(resources);
            resources.BuildTextureIndex();
            // The quotes are part of the text handed to the reader. No Rock file exists in the
            // folder, so the default texture is the expected answer.
            ReadTextureReference(&texture, "\"Textures/Rock\"");
            ReadShaderReference(&shader, "\"Font/OUTLINE\"");
            ASSERT_NE(texture, nullptr) << "a missing texture is the manager's default";
            EXPECT_EQ(texture, resources.textures.GetDefault());
            // Gives back the reference that the read took on the texture.
            static_cast<CEngineRes*>(texture)->Release();
            EXPECT_EQ(shader, nullptr) << "no shader of that name, and shaders have no default";
        }
        // The variable still holds the pointer from the first read, so a null afterwards shows
        // that the reader overwrites its target even when it has nothing to load.
        ReadTextureReference(&texture, "\"Textures/Rock\"");
        EXPECT_EQ(texture, nullptr) << "no loader once the service is gone";
        // No resource set was started here, so no shutdown call empties the texture manager and
        // the test does it itself.
        resources.textures.Clear();
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
}

// The program's resource service: the skin profiles' buffer over the
// renderer, the font draw settings from the ui_font* variables, and the
// option files' hooks reloading the fonts and announcing the new layout.
TEST(ProgramResources, SkinProfilesFontSettingsAndOptionHooks)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corv_wiring_fonts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "data");
    {
        CFileSystem fileSystem(String(root.string().c_str()));
        CFakeRenderer renderer;
        CResourceSystem resources(fileSystem, renderer);
        CResourceSystemService service(resources);
        service.CreateSkinProfiles();
        // A handle of 0 stands for no buffer, both before the creation and after the release.
        EXPECT_NE(resources.skinProfiles.GetBufferHandle(), 0) << "the buffer was not made";
        service.ReleaseSkinProfiles();
        EXPECT_EQ(resources.skinProfiles.GetBufferHandle(), 0);

        service.InitFonts();
        EXPECT_EQ(service.GetFontManager().GetSettings(), STextSettings());
        ui_font_rescale_width.SetFloat(1.5f);
        ui_button_mode.SetInt(1);
        ui_font.SetString(String("generic"));
        // The changed variables must have reached the font manager after this call. The time step
        // is zero, so taking them over may not depend on time passing.
        service.UpdateTextures(0.0f);
        EXPECT_EQ(service.GetFontManager().GetSettings().rescaleWidth, 1.5f);
        EXPECT_EQ(service.GetFontManager().GetSettings().buttonMode, 1);
        EXPECT_STREQ(service.GetFontManager().GetUIFontPrefix().GetText(), "generic");
        // These variables are global to the process. Without the reset, later tests would start
        // with a width of 1.5, button mode 1 and the generic font.
        for (CVar* variable : {&ui_font_rescale_width, &ui_button_mode, &ui_font})
            variable->SetString(variable->GetDefault());

        struct Listener : IEventListener
        {
            int resized = 0;
            bool OnEvent(const String&, void*, uint32_t, float) override
            {
                ++resized;
                return true;
            }
        } listener;
        // The event manager's clock stands still at zero, so the announcement must be due at once
        // to arrive in the single dispatch below.
        CEventManager events([] { return 0.0f; });
        events.Subscribe(String("eventViewportResized"), &listener);
        COptionFileHooks hooks(service, events);
        hooks.PostViewportResized();
        events.Dispatch();
        EXPECT_EQ(listener.resized, 1);
        service.ShutdownFonts();
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
}

// The gameplay recorder reads the application's game time and the scripts'
// area.
TEST_F(ProgramInput, TheRecorderReadsTheApplicationsClock)
{
    // The plain base object serves as scripts without a level, which is why the recorder must
    // report no area at the end.
    IConsoleScripts noScripts;
    CRecorderGame game(system, noScripts);
    // A fixed step makes the clock advance by a set amount per update, so the result does not
    // depend on how fast the test runs.
    system.GetClock().SetFixedStep(0.25f);
    system.GetClock().Update(false, CFrameClock::NO_FACTOR);
    system.GetClock().Update(false, CFrameClock::NO_FACTOR);
    EXPECT_FLOAT_EQ(game.GetGameTime(), system.GetClock().GetGameTime());
    // Two clocks that both stayed at zero would pass the comparison above, so the time must also
    // have moved.
    EXPECT_GT(game.GetGameTime(), 0.0f);
    EXPECT_FALSE(game.HasArea());
}
