// The developer tools in the running program: "tex_report" writes both
// texture reports over the program folder's data (a call without arguments
// writes nothing), and "sqrun tweak_probe" fills the tweakables window that
// the report counts among the shown windows.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
std::string ReadAndRemove(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}
} // namespace

TEST(ProgramDeveloperToolsRun, TexReportWritesBothReportsOverTheShippedData)
{
    const std::filesystem::path folder = std::filesystem::path(build_paths::kCorvProgram).parent_path();
    std::error_code ignored;
    std::filesystem::remove(folder / "textures_unused.txt", ignored);
    std::filesystem::remove(folder / "textures_missing.txt", ignored);
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}}, "tex_report\ntex_report levels,meshes\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // The call without arguments wrote nothing.
    EXPECT_TRUE(run.Has("texture reports written 2")) << run.output;

    // What the shipped data gives (as it was before it was packed): every
    // texture file below data/textures without a thumbnail, and every
    // thumbnail without a texture file.
    const std::filesystem::path data = std::filesystem::path(build_paths::kDataRoot) / "data";
    std::set<std::string> thumbs;
    if (std::filesystem::is_directory(data / "thumbs"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "thumbs"))
            if (entry.path().extension() == ".thumb")
                thumbs.insert(Lower(entry.path().stem().string()));
    std::vector<std::string> unused;
    std::set<std::string> textures;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "textures"))
    {
        const std::string extension = Lower(entry.path().extension().string());
        if (extension != ".dds" && extension != ".png" && extension != ".jpg")
            continue;
        const std::string name = Lower(entry.path().stem().string());
        textures.insert(name);
        if (thumbs.count(name) == 0)
            unused.push_back("\\" + name + ".\n");
    }
    std::sort(unused.begin(), unused.end());
    std::string expectedUnused;
    for (const std::string& line : unused)
        expectedUnused += line;
    std::string expectedMissing;
    for (const std::string& name : thumbs)
        if (textures.count(name) == 0)
            expectedMissing += name + "\n";
    ASSERT_FALSE(unused.empty());
    EXPECT_EQ(ReadAndRemove(folder / "textures_unused.txt"), expectedUnused);
    EXPECT_EQ(ReadAndRemove(folder / "textures_missing.txt"), expectedMissing);
}

TEST(ProgramDeveloperToolsRun, TheTweakProbeFillsTheTweakablesWindow)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}},
                                         "sqrun tweak_probe\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("tweak_probe: speed read back 1.5")) << run.output;
    EXPECT_TRUE(run.Has("tweak_probe: count read back 4")) << run.output;
    EXPECT_TRUE(run.Has("tweak_probe: count after stopping 0")) << run.output;
    EXPECT_TRUE(run.Has("tweak_probe: nothing by that name 0")) << run.output;
    // Speed, blend and offset stay; the window is on screen.
    EXPECT_TRUE(run.Has("developer tools: tweak values 3; tree windows opened 0, open 0, items 0; windows shown 1"))
        << run.output;
    // No level was loaded: the main menu's page stands beside it, captioned
    // with the active profile (none in a fresh user folder).
    EXPECT_TRUE(run.Has("report: ui: windows 2, shown 2, minimised 0, active 'No profile'")) << run.output;
}
