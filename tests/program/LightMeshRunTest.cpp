// The game writes its light-volume meshes into the program folder at its
// first start and reads them at every later one.
#include "CorvRun.h"
#include "ProgramFolderCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include "support/BuildPaths.h"

namespace fs = std::filesystem;

TEST(ProgramLightMeshes, TheFirstRunWritesTheMeshFilesAndTheSecondOnlyReadsThem)
{
    // The mesh folder is this test's own.
    const fs::path folder = MakeProgramFolder("light-meshes", {"data/meshes"});
    const fs::path meshes = folder / "data" / "meshes";
    const char* const names[] = {"point_light.qnlm", "spot_light.qnlm", "tube_light.qnlm", "box.qnlm"};

    // The mesh folder has to start without the four files: the expected report is 0 read and 4
    // built.
    const SCorvRun first = RunCorv({{"CORV_REPORT", "1"}}, "", (folder / "corv").string());
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.Has("report: render: light-volume meshes: 0 of 4 read from data/meshes, 4 built"))
        << first.output;
    // The write times are taken between the two runs, in the order of the names, so that a file
    // written again by the second run shows up even if its contents came out the same.
    std::vector<fs::file_time_type> stamps;
    for (const char* name : names)
    {
        ASSERT_TRUE(fs::exists(meshes / name)) << name;
        stamps.push_back(fs::last_write_time(meshes / name));
    }
    EXPECT_EQ(fs::file_size(meshes / "point_light.qnlm"), 3180u);

    // The second run starts from the same folder, so it finds what the first one left there and
    // has nothing to build.
    const SCorvRun second = RunCorv({{"CORV_REPORT", "1"}}, "", (folder / "corv").string());
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(second.Has("report: render: light-volume meshes: 4 of 4 read from data/meshes, 0 built"))
        << second.output;
    // The index pairs each name with its own stamp, four of each.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(fs::last_write_time(meshes / names[i]), stamps[i]) << names[i];
    fs::remove_all(folder);
}
