// The front end's generated data in the program folder, read by the
// engine's own readers: every tree loads through the manager's cache and
// holds the objects the engine addresses in it, keeps the timing rules the
// loading screens depend on and draws every sprite from the UI atlas; the
// atlas holds every entry the skins, pages, fonts and trees name, inside
// its texture, and the font manager's pad pictures come from it.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "UiDataRig.h"
#include "resources/FontManager.h"
#include "resources/PadPictureAtlas.h"
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

namespace
{
struct STreeIds
{
    const char* file;
    std::vector<const char*> ids;
};

// The files the engine and the front end load, and the objects they look up.
const std::vector<STreeIds> kTrees = {
    {"hud\\loading_menu.aix", {"progress_all", "progress", "press_any_key_to_start"}},
    {"dn\\hud\\loading_menu.aix", {"progress_all", "progress", "press_any_key_to_start"}},
    {"hud\\loading.aix",
     {"progress_all", "progress", "bg", "bg_picture", "hints", "playgo_downloading", "playgo_skip_hint",
      "press_any_key_to_skip", "press_any_key_to_skip_end"}},
    {"hud\\letterbox_video.aix", {"text", "skip", "skip_value"}},
    {"hud\\briefing.aix", {"portrait_anim", "text", "caption_hint", "caption_message"}},
    {"hud\\floating_message.aix", {"text", "arrows"}},
    {"hud\\hud.aix", {"health_bg", "health", "ammo", "hurt"}},
    {"hud\\crosshair.aix", {"crosshair", "crosshair_dot"}},
    {"hud\\use_prompt.aix", {"box", "prompt"}},
    {"hud\\menu_window_1x1_big.aix", {"window", "window_border", "window_caption", "bg"}},
    {"hud\\menu_window_3x2_big.aix", {"window", "window_border", "window_caption", "bg"}},
    {"hud\\menu_window_3x1_medium.aix", {"window", "window_border", "window_caption", "bg"}},
    {"hud\\saving.aix", {"spinner"}},
    {"screens\\sample_panel.aix", {"hover"}},
};

const std::vector<const char*> kLoadingScreens = {"hud\\loading_menu.aix", "dn\\hud\\loading_menu.aix",
                                                  "hud\\loading.aix"};

// Objects the engine starts itself; shown from the start they would, on the
// loading screen, hold a finished load waiting for a key.
const std::vector<std::pair<const char*, const char*>> kStartHidden = {
    {"hud\\loading_menu.aix", "press_any_key_to_start"},
    {"hud\\loading.aix", "press_any_key_to_skip"},
    {"hud\\loading.aix", "press_any_key_to_skip_end"},
    {"hud\\loading.aix", "playgo_downloading"},
    {"hud\\loading.aix", "playgo_skip_hint"},
    {"hud\\letterbox_video.aix", "text"},
    {"hud\\letterbox_video.aix", "skip"},
    {"hud\\briefing.aix", "caption_hint"},
    {"hud\\briefing.aix", "caption_message"},
    {"hud\\floating_message.aix", "arrows"},
};

bool LoopsOrHasLoopingAncestor(const CAnimatixObject* object)
{
    for (; object != nullptr; object = object->parent.Get())
        if (object->timeline_loop)
            return true;
    return false;
}
} // namespace

TEST(UiDataFiles, EveryTreeLoadsWithTheObjectsTheEngineAddresses)
{
    CProgramDataRig rig;
    for (const STreeIds& tree : kTrees)
    {
        SCOPED_TRACE(tree.file);
        const CAnimatixObject::Handle root = rig.Tree(tree.file);
        ASSERT_TRUE(root) << "does not load";
        EXPECT_NE(std::string(root->id.GetText()).find("tools/uidata"), std::string::npos) << "names its maker";
        for (const char* id : tree.ids)
            EXPECT_TRUE(root->FindChild(String(id), false)) << id;
    }
    EXPECT_EQ(rig.manager->GetRefusedCount(), 0u);
    // The engine moves "progress" inside "progress_all" and times
    // "skip_value" by its parent "skip".
    const CAnimatixObject::Handle loading = rig.Tree("hud\\loading.aix");
    EXPECT_TRUE(loading->FindChild(String("progress_all"), false)->FindChild(String("progress"), false));
    const CAnimatixObject::Handle letterbox = rig.Tree("hud\\letterbox_video.aix");
    EXPECT_TRUE(letterbox->FindChild(String("skip"), false)->FindChild(String("skip_value"), false));
}

TEST(UiDataFiles, EveryObjectStatesAPositiveLengthAndDrawsFromTheAtlas)
{
    CProgramDataRig rig;
    const Ptr<CAnimatixAtlas> atlas = rig.manager->GetAtlas(String("ui\\atlas\\ui.hat"));
    for (const STreeIds& tree : kTrees)
    {
        SCOPED_TRACE(tree.file);
        const CAnimatixObject::Handle root = rig.Tree(tree.file);
        ASSERT_TRUE(root);
        EXPECT_EQ(std::string(root->atlas.GetText()), "ui\\atlas\\ui.hat") << "the root hands the atlas down";
        ForEachObject(*root, [&](CAnimatixObject& object) {
            EXPECT_GT(object.timelineLength, 0.0f) << object.id.GetText();
            CTextureRect rect;
            if (!object.sprite.IsEmpty())
            {
                EXPECT_TRUE(atlas->FindEntry(object.sprite, rect)) << object.id.GetText() << ": " << object.sprite.GetText();
            }
            EXPECT_TRUE(object.atlas.IsEmpty() || &object == root.Get()) << object.id.GetText();
        });
    }
}

TEST(UiDataFiles, LoadingScreensHoldTheirFinalStateAndStartTheirPromptsHidden)
{
    CProgramDataRig rig;
    for (const char* file : kLoadingScreens)
    {
        SCOPED_TRACE(file);
        const CAnimatixObject::Handle root = rig.Tree(file);
        ASSERT_TRUE(root);
        // Updated at an ever-growing time: a looping root would rewind its
        // children every frame.
        EXPECT_FALSE(root->timeline_loop);
        EXPECT_NE(root->timeline_keep_final_visible, 0);
        // What does not loop stays once its timeline has run.
        ForEachObject(*root, [](CAnimatixObject& object) {
            if (object.visibleOriginal && !LoopsOrHasLoopingAncestor(&object))
            {
                EXPECT_NE(object.timeline_keep_final_visible, 0) << object.id.GetText();
            }
        });
        const CAnimatixObject::Handle picture = root->FindChild(String("bg_picture"), false);
        ASSERT_TRUE(picture) << "no video ships: the picture is the background";
        EXPECT_TRUE(picture->visibleOriginal);
    }
    for (const auto& [file, id] : kStartHidden)
    {
        const CAnimatixObject::Handle root = rig.Tree(file);
        ASSERT_TRUE(root) << file;
        const CAnimatixObject::Handle object = root->FindChild(String(id), false);
        ASSERT_TRUE(object) << file << " " << id;
        EXPECT_FALSE(object->visibleOriginal) << file << " " << id;
    }
}

TEST(UiDataFiles, TheAtlasHoldsEveryNamedEntryInsideItsTexture)
{
    CProgramDataRig rig;
    const Ptr<CAnimatixAtlas> atlas = rig.manager->GetAtlas(String("ui\\atlas\\ui.hat"));
    EXPECT_EQ(std::string(atlas->m_textureName.GetText()), "_ui");
    ASSERT_NE(atlas->m_texture, nullptr) << "the texture reader refused the atlas texture";
    EXPECT_TRUE(atlas->m_texelEntries);

    std::vector<std::string> names = {
        // The skins' styles and the pages' images.
        "button_menu", "button_heavy", "window_separator", "dialog_separator", "hint", "ui_caption_left",
        "ui_caption_right", "ui_slider_bg", "icon_up_ro", "icon_down_ro",
        // The profile statistics and the statistics page's rows.
        "gui_icon_total_points", "gui_icon_time", "gui_icon_ach", "gui_icon_secrets", "gui_icon_kills",
        "gui_icon_dmg1", "gui_icon_deaths", "gui_icon_ach_points", "gui_icon_destr", "gui_icon_kills_by_env",
        "gui_icon_dmg2", "gui_icon_exp", "gui_icon_mission_points",
        // The graphics page's gamma test and the pad page's pad.
        "gamma_test", "pad_layout",
        // The briefing's default portrait.
        "frame_anim_default"};
    for (uint32_t i = 0; i < CFontManager::kPadPictureCount; ++i)
        names.push_back(CFontManager::GetPadPictureName(i));
    for (const std::string& name : names)
    {
        CTextureRect rect;
        ASSERT_TRUE(atlas->FindEntry(String(name.c_str()), rect)) << name;
        EXPECT_EQ(rect.texture, atlas->m_texture) << name;
        EXPECT_GE(rect.uvMin.x, 0.0f) << name;
        EXPECT_GE(rect.uvMin.y, 0.0f) << name;
        EXPECT_LE(rect.uvMax.x, 1.0f) << name;
        EXPECT_LE(rect.uvMax.y, 1.0f) << name;
        EXPECT_GT(rect.width, 0.0f) << name;
        EXPECT_GT(rect.height, 0.0f) << name;
    }
}

TEST(UiDataFiles, PadPromptsDrawTheirPicturesFromTheAtlas)
{
    CProgramDataRig rig;
    const Ptr<CAnimatixAtlas> atlas = rig.manager->GetAtlas(String("ui\\atlas\\ui.hat"));
    // The program's adapter in small: the font manager asks the atlas of
    // ui_textures_atlas for each picture by name.
    struct SPadAtlas : IPadPictureAtlas
    {
        explicit SPadAtlas(CAnimatixManager& animatix) : manager(animatix) {}
        bool FindEntry(const String& name, const String& entry, CTextureRect& out) override
        {
            return manager.GetAtlas(name)->FindEntry(entry, out);
        }
        CAnimatixManager& manager;
    } pads(*rig.manager);
    CResourceManager<CFontRes> fonts{String("generic")};
    {
        CFontManager text(fonts);
        text.SetPictureAtlas(&pads, String("ui\\atlas\\ui.hat"));
        for (uint32_t i = 0; i < CFontManager::kPadPictureCount; ++i)
        {
            const CTextureRect& picture = text.GetPadGlyph(i);
            EXPECT_EQ(picture.texture, atlas->m_texture) << CFontManager::GetPadPictureName(i);
            EXPECT_TRUE(picture.notOwned) << CFontManager::GetPadPictureName(i);
        }
        text.SetPictureAtlas(nullptr, String());
    }
    fonts.Clear();
}

// The HUD's boxes at the middle of the screen, from the top: the crosshair,
// the use prompt under it and the notices' box under that. A notice that
// comes while the player stands at something to use must leave the prompt
// readable, so no two of them share a line of the screen.
TEST(UiDataFiles, TheUsePromptStandsClearOfTheCrosshairAndOfTheNotices)
{
    CProgramDataRig rig;
    struct SBand
    {
        float bottom = 0.0f, top = 0.0f;
    };
    // The vertical extent of a root's child, in canvas fractions (y up); a
    // child placed by no key stands at the canvas's centre.
    const auto band = [&](const char* file, const char* id) {
        const CAnimatixObject::Handle root = rig.Tree(file);
        EXPECT_TRUE(root) << file;
        const CAnimatixObject::Handle object = root ? root->FindChild(String(id), false) : CAnimatixObject::Handle();
        EXPECT_TRUE(object) << file << ": " << id;
        if (!object)
            return SBand{};
        const float centre = object->position ? object->GetPosition().y : 0.5f, half = object->SizeY() * 0.5f;
        return SBand{centre - half, centre + half};
    };
    const SBand crosshair = band("hud\\crosshair.aix", "crosshair");
    const SBand prompt = band("hud\\use_prompt.aix", "box");
    const SBand notice = band("hud\\floating_message.aix", "box");
    EXPECT_GT(crosshair.bottom, prompt.top);
    EXPECT_GT(prompt.bottom, notice.top);
}
