// "tex_report" over a data tree of its own: meshes of the resource folders
// go through the (fake) managers once, thumbnails are the textures in use,
// and both reports come out sorted byte by byte, one entry a line.
#include "program/TextureUsageReport.h"

#include "filesystem/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
// The fixture writes a throwaway data tree of one-byte files, opens it as a file system and gives
// the report two callbacks that only record the paths they receive. Each test calls Run once with
// a comma-separated list of resource folders and one of texture folders, then compares the
// recorded paths or the two text files at the root.
class TextureUsageReportTest : public ::testing::Test
{
protected:
    TextureUsageReportTest()
        : root(std::filesystem::temp_directory_path() / ("corv_tex_report_" + std::to_string(getpid())))
    {
        // The names cover the cases: brick_d has a thumbnail and two texture files, stone has no
        // thumbnail, tile has none for two files, and meshes/x.qnm lies outside the folders the
        // tests pass.
        for (const char* file :
             {"levels/a/m1.qnm", "levels/a/sub/m2.qnm", "levels/a/m1.hkt", "props/s.hkt", "meshes/x.qnm",
              "thumbs/brick_d.thumb", "thumbs/sky.thumb", "thumbs/outside.thumb", "textures/walls/brick_d.dds",
              "textures/walls/brick_d.png", "textures/walls/stone.jpg", "textures/walls/tile.dds",
              "textures/walls/tile.png", "textures/walls/notes.txt", "textures/ui/panel.png", "textures/sky.dds",
              "textures/other/outside.dds"})
        {
            const std::filesystem::path path = root / "data" / file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "x";
        }
        files = std::make_unique<CFileSystem>(String(root.string().c_str()));
        report = std::make_unique<CTextureUsageReport>(
            *files, [this](const String& path) { meshes.push_back(Tail(path)); },
            [this](const String& path) { skinned.push_back(Tail(path)); });
    }
    ~TextureUsageReportTest() override
    {
        // Both objects go before the tree is deleted, the report first because it was built over
        // the file system. The error_code overload keeps a failed removal from throwing out of the
        // destructor.
        report.reset();
        files.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // The path below the data folder, "/" separated.
    std::string Tail(const String& path) const
    {
        std::string text = path.GetText();
        for (char& c : text)
            c = c == '\\' ? '/' : c;
        const size_t data = text.find("/data/");
        // Skips the six characters of "/data/", so ".../data/props/s" becomes "props/s" wherever
        // the temporary directory lies.
        return data == std::string::npos ? text : text.substr(data + 6);
    }
    std::string Read(const char* name) const
    {
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path root;
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CTextureUsageReport> report;
    std::vector<std::string> meshes;
    std::vector<std::string> skinned;
};

TEST_F(TextureUsageReportTest, BothReportsOverTwoResourceAndTwoTextureFolders)
{
    report->Run(String("levels/a,props"), String("walls,ui"));
    EXPECT_EQ(std::set<std::string>(meshes.begin(), meshes.end()),
              (std::set<std::string>{"levels/a/m1", "levels/a/sub/m2"}));
    EXPECT_EQ(std::set<std::string>(skinned.begin(), skinned.end()),
              (std::set<std::string>{"levels/a/m1", "props/s"}));
    // tile has no thumbnail in two files; sky and outside lie outside the
    // searched texture folders.
    EXPECT_EQ(Read("textures_unused.txt"), "\\panel.\n\\stone.\n\\tile.\n\\tile.\n");
    EXPECT_EQ(Read("textures_missing.txt"), "outside\nsky\n");
    EXPECT_EQ(report->GetReportsWritten(), 2u);
}

TEST_F(TextureUsageReportTest, WithoutTextureFoldersTheWholeTexturesFolderIsSearched)
{
    report->Run(String("levels/a"), String());
    // The search now also reaches textures/sky.dds and textures/other/outside.dds. Both have
    // thumbnails, so the unused list stays the same and the missing one becomes empty.
    EXPECT_EQ(Read("textures_unused.txt"), "\\panel.\n\\stone.\n\\tile.\n\\tile.\n");
    EXPECT_EQ(Read("textures_missing.txt"), "");
}

TEST_F(TextureUsageReportTest, MissingFoldersGiveEmptyListsAndTheReportsAreWritten)
{
    // Read returns an empty string for an absent file too, so the old text is what shows that an
    // empty report really replaced it.
    std::ofstream(root / "textures_unused.txt") << "stale";
    report->Run(String("nothing"), String("nothing"));
    EXPECT_TRUE(meshes.empty());
    EXPECT_EQ(Read("textures_unused.txt"), "");
    // No texture file is found, so each of the three thumbnails counts as missing.
    EXPECT_EQ(Read("textures_missing.txt"), "brick_d\noutside\nsky\n");
}
} // namespace
