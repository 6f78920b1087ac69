// corv and the level areas' physics meshes: the first "map sample" builds
// the collision trees and writes their caches beside the area meshes, the
// second run reads them. The runs use a copy of the program folder, so no
// other test's level load has written or changed its caches.
#include "CorvRun.h"
#include "ProgramFolderCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "support/BuildPaths.h"

namespace
{
TEST(ProgramPhysicsMeshes, TheSecondRunReadsTheTreesTheFirstBuilt)
{
    // The folders the caches go to are the copy's own: no cache another run
    // wrote is in them.
    const std::filesystem::path folder = MakeProgramFolder("meshes", {"data/levels", "data/physics"});
    const std::filesystem::path commands = folder / "map.cfg";
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";

    const char* const areas[] = {"floor", "ramp", "walls", "basin"};
    const char* const how[] = {"built", "from the cache"};
    for (int run = 0; run < 2; ++run)
    {
        const SCorvRun ran = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "5"}},
                                     "-autoexec:" + commands.string(), (folder / "corv").string());
        ASSERT_EQ(ran.status, 0) << ran.output;
        // The four areas, the crates' mesh, the breakable box's, the
        // premade barrel's and the belt's.
        EXPECT_TRUE(ran.Has(run == 0 ? "report: physics/mesh: physics mesh resources 8: built 8, read from the cache "
                                       "0, caches written 8, not written 0"
                                     : "report: physics/mesh: physics mesh resources 8: built 0, read from the cache "
                                       "8, caches written 0, not written 0"))
            << ran.output;
        for (const char* area : areas)
        {
            EXPECT_TRUE(ran.Has(std::string("report: physics/mesh: data\\levels\\sample\\") + area +
                                ": 1 physics meshes (types 1), " + how[run]))
                << area << "\n"
                << ran.output;
            if (run == 0)
            {
                EXPECT_TRUE(std::filesystem::exists(folder / "data/levels/sample" / (std::string(area) + ".mopp")));
            }
        }
    }
    std::filesystem::remove_all(folder);
}
} // namespace
