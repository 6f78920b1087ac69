// The 2D animation caches in the program: the application's texture count,
// the scripts' CAnimatix cache calls (paths below the data folder), the
// UI's atlases and the report; and the running program's report section.
#include "CorvRun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "filesystem/FileSystem.h"
#include "animatix/AnimatixText.h"
#include "program/AnimatixService.h"
#include "program/SoundService.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"

#include <gtest/gtest.h>

TEST(ProgramAnimatixService, CachesReachTheApplicationTheScriptsAndTheUI)
{
    const std::filesystem::path folder = std::filesystem::current_path() / "animatix_service";
    std::filesystem::create_directories(folder / "data");
    CFileSystem files(String(folder.string().c_str()));
    const auto add = [&files](const std::string& relative, const std::string& text) {
        files.CreateVirtualFile(files.GetDataFolder() + String(relative.c_str()), text.data(), uint32_t(text.size()));
    };
    add("\\animatix\\hud\\loading_menu.aix", "<object sprite=\"bg\"><object sprite_mask=\"ui\\mask.dds\" /></object>");
    add("\\textures\\ui\\atlas\\ui.tai", "hud_a_button.dds ui.dds, 0, 2D, 0.25, 0.5, 0.0, 0.125, 0.0625\n");
    CResourceManager<CTextureRes> textures(String("default"));
    IVideoService video;
    CSoundService sound;
    CAnimatixService service(files, textures, video, sound, [] { return 1u; });
    EXPECT_EQ(CAnimatixManager::GetCurrent(), &service.GetManager());

    ASSERT_EQ(service.CountUsedTextures("hud\\loading_menu"), 2);
    EXPECT_EQ(service.GetUsedTexture(2), String()) << "outside the count";
    IScriptAnimatix& script = service.GetScriptAdapter();
    EXPECT_EQ(script.CountUsedTextures(String("\\animatix\\hud\\loading_menu.aix")), 2);
    EXPECT_EQ(script.GetUsedTextureCount(), 2u);
    std::vector<std::string> names = {script.GetUsedTexture(0).GetText(), script.GetUsedTexture(1).GetText()};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bg", "mask"}));
    script.PreLoad(String("\\animatix\\hud\\loading_menu.aix"));
    EXPECT_EQ(service.GetManager().GetPrototypeCount(), 1u);

    // The UI's atlas look-up is the manager's cache. Without the resource
    // system's files the texture manager gives no texture at all, so the
    // atlas stops at its first line (the entries are the atlas tests').
    const Ptr<IUIAtlas> atlas = service.GetUIAdapter().GetAtlas(String("ui\\atlas\\ui.tai"));
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas.Get(), service.GetManager().GetAtlas(String("ui\\atlas\\ui.tai")).Get());
    CTextureRect rect;
    EXPECT_FALSE(atlas->FindEntry(String("hud_a_button"), rect));
    EXPECT_EQ(service.GetManager().GetAtlasCount(), 1u);
    service.Shutdown();
    EXPECT_EQ(service.GetManager().GetPrototypeCount(), 0u);

    // The UI's text-markup parser is the 2D animation's tag parser: a pad
    // button tag gives its characters a button value, in the key caps' ink.
    TDynArray<uint32_t> format;
    const UniString plain = service.GetUIAdapter().ParseTextMarkup(UniString("Press <BTN2>A</BTN>!"), format);
    EXPECT_EQ(std::u16string(plain.GetText()), u"Press A!");
    ASSERT_EQ(format.Count(), 8u);
    EXPECT_EQ(format[6], (3u << 24) | kKeyCapInk);
    EXPECT_EQ(format[0], 0u);
    // A text without tags leaves the format alone.
    format.Clear();
    service.GetUIAdapter().ParseTextMarkup(UniString("plain <BTN"), format);
    EXPECT_EQ(format.Count(), 0u);
}

TEST(ProgramAnimatixService, ScriptsApplicationAndUIReachThePlays)
{
    const std::filesystem::path folder = std::filesystem::current_path() / "animatix_plays";
    std::filesystem::create_directories(folder / "data");
    CFileSystem files(String(folder.string().c_str()));
    const std::string tree = "<object id=\"frame\" timeline_length=\"5\" timeline_loop=\"1\"><object id=\"window\" "
                             "/><object id=\"title\" visible=\"0\" /></object>";
    files.CreateVirtualFile(files.GetDataFolder() + "\\animatix\\ui\\frame.aix", tree.data(), uint32_t(tree.size()));
    CResourceManager<CTextureRes> textures(String("default"));
    IVideoService video;
    CSoundService sound;
    CAnimatixService service(files, textures, video, sound, [] { return 1u; });

    // The scripts hand paths below the data folder; the application and
    // the UI names.
    const int32_t scripted = service.GetScriptAdapter().Start(String("\\animatix\\ui\\frame.aix"), 0.0f, 0.0f, false, false);
    ASSERT_GE(scripted, 0);
    EXPECT_NE(service.GetScriptAdapter().GetById(scripted), nullptr);
    EXPECT_TRUE(service.GetScriptAdapter().IsLive(service.GetScriptAdapter().GetById(scripted)));
    // The crosshair's stereo depth reaches the play: without a stereo camera
    // the tree is drawn at depth 0.
    service.GetScriptAdapter().SetStereoDist(scripted, 5.0f);
    service.GetScriptAdapter().SetStereoDepthCrosshair(scripted);
    EXPECT_EQ(service.GetManager().GetStereoDist(scripted), 0.0f);
    const int application = service.StartAnimation("ui\\frame", 0.0f, 1, false, false);
    EXPECT_EQ(application, scripted + 1);
    service.SetChildVisible(application, "title", true);
    IUIAnimatix& ui = service.GetUIAdapter();
    const int framed = ui.StartAnimation(String("ui\\frame.aix"), 0.5f, 2, false, 0);
    EXPECT_EQ(framed, scripted + 2);
    EXPECT_EQ(ui.GetDrawAlpha(framed), 0.0f) << "blending in";
    EXPECT_EQ(ui.GetDrawAlpha(application), 1.0f);
    SUIAnimatixObject title;
    ASSERT_TRUE(ui.FindObject(application, String("title"), title));
    EXPECT_TRUE(title.visible);
    EXPECT_FALSE(ui.FindObject(application, String("none"), title));
    EXPECT_FALSE(ui.FindObject(-1, String("title"), title));
    // Stopped plays answer nothing.
    service.StopAnimation(application, 0.0f);
    EXPECT_EQ(ui.GetDrawAlpha(application), 0.0f);
    EXPECT_FALSE(service.GetScriptAdapter().Stop(application, 0.0f));
    service.Shutdown();
    EXPECT_EQ(service.GetScriptAdapter().GetById(scripted), nullptr);
}

TEST(ProgramAnimatixService, TheRunReportsItsCaches)
{
    // The front end's generated data: the UI atlas loads with every line of
    // its description (the texture line is the empty key), nothing is
    // refused, and the start-up held the atlas texture its screen draws
    // from. The fonts the start-up and the UI loaded are counted.
    std::ifstream description(std::string(build_paths::kDataRoot) + "/data/textures/ui/atlas/ui.hat");
    int entries = 0;
    for (std::string line; std::getline(description, line);)
        entries += !line.empty() && line[0] != '#';
    ASSERT_GT(entries, 60);
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string line = run.After("report: animatix: ");
    EXPECT_EQ(line.substr(0, line.find(", prototypes")), "atlases 1 with " + std::to_string(entries) + " entries")
        << run.output;
    EXPECT_NE(line.find(", files not loadable 0"), std::string::npos) << run.output;
    EXPECT_EQ(run.After("report: animatix: application's textures of "), "hud\\loading_menu.aix: 1 (_ui)")
        << run.output;
    EXPECT_TRUE(run.Has("\\textures\\ui\\atlas\\_ui.png\": 1024x512")) << run.output;
    int fonts = 0;
    const std::string resources = run.After("report: resources: textures ");
    ASSERT_EQ(std::sscanf(resources.c_str() + resources.find("fonts "), "fonts %d", &fonts), 1) << run.output;
    EXPECT_GE(fonts, 2) << run.output;
    // The start-up screen was played, drawn and stopped; the main page's
    // frame was started too; the player is no stand-in.
    const std::string plays = run.After("report: animatix: plays started ");
    int started = 0, stopped = 0, playing = 0, drawn = 0, delivered = 0, shaders = 0;
    ASSERT_EQ(std::sscanf(plays.c_str(),
                          "%d, stopped %d, playing %d, trees drawn %d, events delivered %d, shaders requested %d",
                          &started, &stopped, &playing, &drawn, &delivered, &shaders),
              6)
        << run.output;
    EXPECT_EQ(started, 2) << run.output;
    EXPECT_EQ(stopped, 1) << run.output;
    EXPECT_GT(drawn, 0) << run.output;
    EXPECT_EQ(shaders, 576) << run.output;
    EXPECT_EQ(run.After("report: program: stand-ins: ").find("animatix"), std::string::npos) << run.output;
}
