/*
 * Drives CRecorder through its public calls against a scripted game and a temporary folder, then
 * compares the written file byte for byte. FakeGame supplies time, level, map state, data and
 * camera. The fixture points the file system and the working directory at a folder of its own, and
 * Run alternates recorder updates with steps of game time. File names come from the fake wall
 * clock and record times from the fake game time, so a test moves each one separately.
 */
#include "app/Recorder.h"
#include "console/definitions/SystemVars.h"
#include "filesystem/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

struct FakeGame : IRecorderServices
{
    float gameTime = 0.0f;
    bool area = true;
    std::string level = "level_one";
    std::string mapState = "start";
    bool dataAvailable = true;
    int snapshots = 0;
    time_t clock = 1700000000; // 2023-11-14 22:13:20 UTC
    SCameraPlacement camera;
    bool hasCamera = true;
    std::vector<SCameraPlacement> placed;

    float GetGameTime() override { return gameTime; }
    bool HasArea() override { return area; }
    String GetCurrentLevelName() override { return String(level.c_str()); }
    // The number counts successful requests, so hp=N in a file tells which request made the
    // record. A refused request leaves both data and the count untouched.
    bool GetRecordingData(String& data) override
    {
        if (!dataAvailable)
            return false;
        data = String::Format("hp=%d", ++snapshots);
        return true;
    }
    String GetCurrentMapStateName() override { return String(mapState.c_str()); }
    time_t GetWallClock() override { return clock; }
    bool GetCameraPlacement(SCameraPlacement& p) override
    {
        p = camera;
        return hasCamera;
    }
    // Keeps the history in placed and also becomes the current camera, so a later
    // GetCameraPlacement answers with the parked placement and not the one the test set.
    void SetCameraPlacement(const SCameraPlacement& p) override
    {
        placed.push_back(p);
        camera = p;
    }
};

class Recorder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // File names hold a formatted clock time, so the zone is fixed to UTC; tzset makes the C
        // library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        previous = fs::current_path();
        // Process id and test name keep the folders of tests running in parallel apart; remove_all
        // then drops what an aborted run with the same name may have left.
        folder = fs::temp_directory_path() / ("recorder_" + std::to_string(getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        files = std::make_unique<CFileSystem>(String(folder.c_str()));
        recorder = std::make_unique<CRecorder>(*files, game);
        s_recorder_freq.SetFloat(1.0f);
    }
    void TearDown() override
    {
        // The recorder was built on a reference to the file system, so it goes first. The working
        // directory is restored before the folder under it is deleted.
        recorder.reset();
        files.reset();
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    // Frames of 0.25 s of game time from now until seconds have passed.
    void Run(float seconds, bool paused = false)
    {
        // 0.25 is exact in binary, so the sum does not drift: 3.5 seconds give 14 frames. Update
        // runs before the time step, so those frames see 0.00 to 3.25 and the clock is left at
        // 3.50.
        for (float t = 0.0f; t < seconds; t += 0.25f)
        {
            recorder->Update();
            if (!paused)
                game.gameTime += 0.25f;
        }
    }

    // Takes a name relative to the test folder; a file that cannot be opened reads as an empty
    // string. The tests stop the recorder before they read.
    std::string Read(const String& name) const
    {
        std::ifstream in(folder / name.GetText(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path previous;
    fs::path folder;
    FakeGame game;
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CRecorder> recorder;
};

} // namespace

TEST_F(Recorder, WritesHeaderAndRecordsAtTheInterval)
{
    recorder->Enable(true);
    EXPECT_FALSE(recorder->IsFileOpen()) << "enabling opens no file";
    Run(3.5f);
    // The level name and the wall clock at opening make up the name: 1700000000 is 22:13:20.
    EXPECT_EQ(std::string(recorder->GetFileName().GetText()), "recordings/r_level_one_2023-11-14_22-13-20.rec");
    game.mapState = "boss";
    recorder->MapStateChanged(String("boss"));
    recorder->Stop();
    EXPECT_EQ(recorder->GetState(), uint32_t(CRecorder::STATE_OFF));
    // Opening gives two records at t=0, the one with the map state and the first interval one. The
    // map-state change at 3.5 is written at once, between two intervals.
    EXPECT_EQ(Read(String("recordings/r_level_one_2023-11-14_22-13-20.rec")),
              "2023-11-14_22-13-20\nlevel_one\n"
              "t=0.000;hp=1;map_state=start\n"
              "t=0.000;hp=2\n"
              "t=1.000;hp=3\n"
              "t=2.000;hp=4\n"
              "t=3.000;hp=5\n"
              "t=3.500;hp=6;map_state=boss\n");
}

TEST_F(Recorder, PauseStopsIntervalWrites)
{
    recorder->Enable(true);
    Run(0.5f);
    // Updates at 0.00 and 0.25 have made the two opening records. The paused frames all see 0.50;
    // the last run sees 0.50 to 1.25 and crosses only the mark at 1.0.
    const int before = game.snapshots;
    Run(5.0f, true);
    EXPECT_EQ(game.snapshots, before);
    Run(1.0f);
    EXPECT_EQ(game.snapshots, before + 1);
}

TEST_F(Recorder, LeavingTheLevelClosesTheFileAndTheNextVisitStartsANewOne)
{
    recorder->Enable(true);
    Run(1.5f);
    const String first = recorder->GetFileName();
    game.area = false;
    Run(1.0f);
    EXPECT_FALSE(recorder->IsFileOpen());
    EXPECT_TRUE(recorder->GetLevelName().IsEmpty());
    // Losing the area ends the file but not the recording state, so returning needs no second
    // Enable.
    EXPECT_EQ(recorder->GetState(), uint32_t(CRecorder::STATE_RECORDING));
    game.area = true;
    // The name carries the time to the second, so the clock must move for the second visit to get
    // a different file.
    game.clock += 60;
    Run(1.0f);
    EXPECT_TRUE(recorder->IsFileOpen());
    EXPECT_NE(std::string(recorder->GetFileName().GetText()), std::string(first.GetText()));
    EXPECT_TRUE(fs::exists(folder / first.GetText()));
}

TEST_F(Recorder, DisablingClosesAtOnceAndEnablingStartsAgain)
{
    recorder->Enable(true);
    Run(1.0f);
    EXPECT_TRUE(recorder->IsFileOpen());
    recorder->Enable(false);
    EXPECT_FALSE(recorder->IsFileOpen());
    const int snapshots = game.snapshots;
    Run(2.0f);
    EXPECT_EQ(game.snapshots, snapshots);
    game.clock += 5;
    recorder->Enable(true);
    Run(0.25f);
    EXPECT_EQ(std::string(recorder->GetFileName().GetText()), "recordings/r_level_one_2023-11-14_22-13-25.rec");
}

TEST_F(Recorder, NullDataSkipsRecordsButKeepsTheHeader)
{
    game.dataAvailable = false;
    recorder->Enable(true);
    Run(2.0f);
    recorder->Stop();
    EXPECT_EQ(Read(String("recordings/r_level_one_2023-11-14_22-13-20.rec")), "2023-11-14_22-13-20\nlevel_one\n");
}

TEST_F(Recorder, HostileLevelNameGivesASafeFileName)
{
    game.level = "../..\\evil/name:*?";
    recorder->Enable(true);
    Run(0.25f);
    const std::string name = recorder->GetFileName().GetText();
    // Slashes, the backslash, colon, star and question mark each become an underscore while dots
    // stay. The last three replaced characters and the separator before the date make the run of
    // four.
    EXPECT_EQ(name, "recordings/r_.._.._evil_name____2023-11-14_22-13-20.rec");
    recorder->Stop();
    const std::string content = Read(String(name.c_str()));
    // Only the file name is altered; the header keeps the level name as the game gave it.
    EXPECT_EQ(content.substr(0, content.find("t=")), "2023-11-14_22-13-20\n../..\\evil/name:*?\n");
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_TRUE(entry.path().string().rfind((folder / "recordings").string(), 0) == 0) << entry.path();

    EXPECT_EQ(std::string(CRecorder::MakeSafeFileName(String("")).GetText()), "_");
    // A name of dots alone gets an underscore in front, so it cannot mean the parent folder.
    EXPECT_EQ(std::string(CRecorder::MakeSafeFileName(String("..")).GetText()), "_..");
    EXPECT_EQ(std::string(CRecorder::MakeSafeFileName(String("Lvl-2.b_c")).GetText()), "Lvl-2.b_c");
}

TEST_F(Recorder, ParkingTheCamera)
{
    game.camera.parent = 7;
    game.camera.position[0] = 3.0f;
    game.camera.rotation[0] = 0.5f;
    recorder->Enable(true);
    Run(1.0f);
    recorder->SetCameraParked(true);
    EXPECT_EQ(recorder->GetState(), uint32_t(CRecorder::STATE_CAMERA_PARKED));
    EXPECT_FALSE(recorder->IsFileOpen());
    ASSERT_EQ(game.placed.size(), 1u);
    // Parking detaches the camera and puts it at the origin with the identity rotation, whose w is
    // 1.
    EXPECT_EQ(game.placed[0].parent, -1);
    EXPECT_EQ(game.placed[0].position[0], 0.0f);
    EXPECT_EQ(game.placed[0].rotation[3], 1.0f);
    recorder->SetCameraParked(false);
    // Unparking restores the saved placement, parent included, but ends in the off state although
    // recording was on before parking.
    EXPECT_EQ(recorder->GetState(), uint32_t(CRecorder::STATE_OFF));
    ASSERT_EQ(game.placed.size(), 2u);
    EXPECT_EQ(game.placed[1].parent, 7);
    EXPECT_EQ(game.placed[1].position[0], 3.0f);
    EXPECT_EQ(game.placed[1].rotation[0], 0.5f);
}

TEST_F(Recorder, ScriptRequestWritesOnlyWhileRecording)
{
    recorder->RequestRecordingSave();
    EXPECT_EQ(game.snapshots, 0);
    EXPECT_FALSE(recorder->IsFileOpen());
    recorder->Enable(true);
    recorder->RequestRecordingSave();
    EXPECT_TRUE(recorder->IsFileOpen());
    EXPECT_EQ(game.snapshots, 2) << "a new visit: the map-state record and a plain one";
    recorder->RequestRecordingSave();
    EXPECT_EQ(game.snapshots, 3);
}
