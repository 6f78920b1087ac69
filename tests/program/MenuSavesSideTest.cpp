// The menus' view of the save system in the program: over a real save
// system and a profile folder of fixture saves, the saves side lists the
// readable saves newest first with their screenshots as in-memory pictures
// that the texture manager finds by the saves' names, counts them, releases
// the pictures, deletes only save files, and refuses to load what is not a
// loadable save.
#include "ProfileFolder.h"
#include "UIInputRig.h"

#include "filesystem/FileSystem.h"
#include "menus/GameMenuServices.h"
#include "program/MenuService.h"
#include "program/SaveService.h"
#include "resources/ResourceSystem.h"
#include "resources/TextureRes.h"
#include "save/UsersGeneric.h"
#include "support/FakeRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace
{
namespace fs = std::filesystem;

class MenuSavesSide : public testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        userFolder = fs::temp_directory_path() / ("corv_menu_saves_" + std::to_string(random())) / "Corvane";
        profile = userFolder / "profiles" / "tester";
        WriteText(userFolder / "profiles.cfg", "active_profile = tester\n");
        WriteText(profile / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
        WriteText(profile / "save_older.bin", GameSaveFile("sample", 1, 1700000000, 0xff0000, 0x0000ff));
        WriteText(profile / "save_newer.bin", GameSaveFile("sample", 2, 1700090000, 0x00ff00, 0xffff00));
        WriteText(profile / "save_bare.bin", GameSaveFile("other", 0, 1690000000, 0, 0, false));
        WriteText(profile / "save_broken.bin", "not a container");
        service = std::make_unique<CSaveService>(rig.system, files, users);
        service->GetSaveSystem().Start(String(userFolder.string().c_str()));
        SMenuServiceLinks links;
        links.saves = service.get();
        menus = std::make_unique<CMenuService>(links);
    }
    void TearDown() override
    {
        menus.reset();
        service.reset();
        std::error_code ignored;
        fs::remove_all(userFolder.parent_path(), ignored);
    }
    IGameMenuSaves& Saves() { return *menus->GetManager().GetServices().saves; }

    SUIInputRig rig;
    CFileSystem files{String()};
    CUsersGeneric users;
    CFakeRenderer renderer;
    fs::path userFolder;
    fs::path profile;
    std::unique_ptr<CSaveService> service;
    std::unique_ptr<CMenuService> menus;
};
} // namespace

TEST_F(MenuSavesSide, ListsCountsAndReleasesTheProfilesSavesWithTheirPictures)
{
    ASSERT_EQ(std::string(Saves().GetActiveProfileName().GetText()), "tester");
    // The broken file is listed too, as damaged, at its file's time (now,
    // the newest); it does not count as a save to resume.
    EXPECT_EQ(Saves().GetSaveCount(false), 3);
    EXPECT_EQ(Saves().GetListedSaveCount(false), 4);
    EXPECT_EQ(Saves().GetSaveCount(true), 0);

    TDynArray<CSaveSystem::CSave> listed;
    Saves().ListSaves(listed, false);
    ASSERT_EQ(listed.Count(), 4u);
    const char* const order[] = {"save_broken", "save_newer", "save_older", "save_bare"};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::string(listed[i].fileName.GetText()), order[i]);
    EXPECT_TRUE(listed[0].damaged);
    EXPECT_FALSE(listed[1].damaged);
    EXPECT_EQ(listed[1].difficulty, 2);
    EXPECT_EQ(std::string(listed[3].level.GetText()), "other");
    EXPECT_EQ(Saves().CountListedSaves(false), 3);

    // The pictures are in-memory files the texture manager reads by the
    // saves' names; a save without a screenshot has none.
    {
        CResourceSystem resources(files, renderer, String((userFolder / "cache").string().c_str()));
        CTextureRes* picture = resources.textures.GetByName(String("save_newer"));
        ASSERT_NE(picture, nullptr);
        EXPECT_NE(picture, resources.textures.GetDefault());
        EXPECT_TRUE(picture->IsInMemory());
        EXPECT_EQ(renderer.GetTexture(picture->GetRenderHandle()).fileName, "save_newer");
        EXPECT_EQ(resources.textures.GetByName(String("save_bare")), resources.textures.GetDefault());
        picture->Release();
    }
    Saves().ReleaseSaveScreenshots();
    EXPECT_FALSE(files.FileExists(String("save_newer")));
    EXPECT_FALSE(files.FileExists(String("save_older")));
}

TEST_F(MenuSavesSide, DeletesOnlySaveFilesAndRefusesToLoadWhatIsNoSave)
{
    EXPECT_TRUE(Saves().DeleteSave(String("save_older")));
    EXPECT_FALSE(fs::exists(profile / "save_older.bin"));
    EXPECT_EQ(Saves().GetSaveCount(false), 2);
    EXPECT_FALSE(Saves().DeleteSave(String("save_older")));
    // Names that are no save's file reach nothing outside the saves.
    for (const char* name : {"profile", "save_../profile", "", "save_/tmp/x"})
        EXPECT_FALSE(Saves().DeleteSave(String(name))) << name;
    EXPECT_TRUE(fs::exists(profile / "profile.bin"));

    for (const char* name : {"save_missing", "save_broken", "save_bare"})
        EXPECT_FALSE(Saves().LoadSave(String(name))) << name;
    EXPECT_EQ(Saves().GetSaveCount(false), 2);
}
