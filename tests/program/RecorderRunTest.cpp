// The gameplay recorder in a normal run: switched on before "map sample", it
// writes the level's recording below the program's folder, named after the
// level the scripts give, with the scripts' snapshot in every record and
// the map-state switch the level makes after three seconds.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

TEST(ProgramRecorderRun, ASampleRunWritesItsRecordingWithTheScriptsSnapshots)
{
    // 300 frames of 0.02 s: about four seconds of the level after its
    // warm-up, past the map-state switch at three.
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_SCRIPT_STDERR", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "300"}},
                                         "s_recorder_enable 1\nmap sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.Has("AN ERROR HAS OCCURED")) << run.output;
    EXPECT_TRUE(run.Has("report: program: stand-ins: none")) << run.output;

    const std::string line = run.After("report: recorder: ");
    unsigned state = 0, files = 0, records = 0;
    char name[256] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "state %u, files %u, records %u, last file '%255[^']'", &state, &files,
                          &records, name),
              4)
        << run.output;
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(files, 1u);
    EXPECT_GE(records, 4u) << "the first write's two records and one a second after it";
    const std::string file = name;
    ASSERT_EQ(file.rfind("recordings/r_sample_", 0), 0u) << file;

    const std::filesystem::path path = std::filesystem::path(build_paths::kProgramFolder) / file;
    std::vector<std::string> lines;
    {
        std::ifstream in(path);
        for (std::string text; std::getline(in, text);)
            lines.push_back(text);
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    // The folder too, when nothing else is in it.
    std::filesystem::remove(path.parent_path(), ignored);
    ASSERT_EQ(lines.size(), size_t(2 + records)) << "the header and every record";
    // The header: the start time (as in the file's name) and the level.
    EXPECT_NE(file.find(lines[0]), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "sample");
    // The visit's first write: one record with the map state, one without,
    // at the same time; the player stands in the level.
    const std::string first = lines[2].substr(0, lines[2].find(';'));
    EXPECT_EQ(lines[2].substr(first.size()).rfind(";player=", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(";shots=0;map_state=day"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].rfind(first + ";player=", 0), 0u) << lines[3];
    EXPECT_EQ(lines[3].find("map_state"), std::string::npos) << lines[3];
    // The level's switch to dusk is recorded when it is asked for.
    bool dusk = false;
    for (const std::string& record : lines)
        dusk = dusk || record.find(";map_state=dusk") != std::string::npos;
    EXPECT_TRUE(dusk) << run.output;
}
