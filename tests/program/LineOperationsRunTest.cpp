// Which of the primitive drawer's operations a run of the sample level
// reaches, as its report lists them: with the level's debug views switched
// on by their developer variables (zones, sectors, foliage cells, the
// characters, the level's sectors, zones, graphs and navigation, the
// physics triggers and the rain map) and the console opened with its key,
// the operations those draw with run; the ones no caller in the program
// uses stay listed as not reached.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(LineOperationsRun, TheDebugViewsAndTheConsoleReachTheDrawersOperations)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-line-operations-" + std::to_string(getpid()) + ".cfg");
    {
        std::ofstream file(commands);
        file << "d_auto_start_level 1\nmap sample\n";
        for (const char* view : {"r_triggers 1", "v_show_sector 2", "r_foliage_show_boxes 1", "p_show_player_info 1",
                                 "d_draw_sectors 1", "d_draw_zones 1", "d_draw_graphs 1", "d_draw_physics_triggers 1",
                                 "d_draw_navmesh 1", "r_show_rain_map 1"})
            file << "sqrun set_later " << view << " 0.5\n";
    }
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_FIXED_FRAME", "0.0666667"},
                                  {"CORV_AUTO_QUIT_FRAMES", "40"},
                                  {"CORV_PLAY_INPUT", "20 key ctrl down; 21 key ` down; 22 key ` up; 23 key ctrl up"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string reached = " " + run.After("report: drawing: line operations reached ");
    ASSERT_GT(reached.size(), 1u) << run.output;
    // The console's background and picture; the views' lines, boxes, filled
    // boxes, quads, arcs, capsules, sectors, gizmos, arrows and beams.
    for (const char* operation :
         {"FillRect2D", "DrawTexturedRect2D", "DrawLine3D", "DrawLines3D", "DrawQuad3D", "DrawBox3D",
          "DrawOrientedBox3D", "FillBox3D", "FillOrientedBox3D", "DrawArc3D", "DrawEllipse3D", "DrawCapsule",
          "FillSector3D", "DrawMoveGizmo", "DrawSolidArrow", "PushQuad", "DrawBeam", "DrawThickBox"})
        EXPECT_NE(reached.find(std::string(" ") + operation + " "), std::string::npos) << operation << "\n"
                                                                                     << reached;
    // The ones the program has no caller for.
    const std::string unreached = " " + run.After("report: drawing: line operations not reached: ") + ",";
    for (const char* operation : {"DrawArrow3D", "DrawPlane3D", "DrawTexture2D", "DrawTexturedTriangle2D"})
        EXPECT_NE(unreached.find(std::string(" ") + operation + ","), std::string::npos) << operation << "\n"
                                                                                       << unreached;
}
