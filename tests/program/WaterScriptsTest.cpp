// The water generator's calls into the scripts: a crest's splash goes to the
// running area only, and a custom particle's object is woken only while it
// answers that it is not active. Hooks the scripts lack are not called.
#include "filesystem/FileSystem.h"
#include "program/WaterScripts.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"
#include "support/NoScriptVariables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace
{
// The three objects differ only in IsActive: 1 answers false, 2 answers true and 3 lacks the
// function; for an id outside the table, such as 4, GetById returns null. Each splash appends its
// coordinates and a semicolon to one string, so a single comparison checks the arguments, the
// order and the number of calls.
const char* const kLevel = R"(
splashes <- ""
areaOn <- true
q_World <- { qm_Area = { SpawnWaveParticle = function(x, y, z) { ::splashes += x + " " + y + " " + z + ";" } } }
function GetArea() { return ::areaOn ? ::q_World.qm_Area : null }
woken <- { [1] = 0, [2] = 0, [3] = 0 }
objects <- {
    [1] = { IsActive = function() { return false }, Activate = function() { ::woken[1]++ } },
    [2] = { IsActive = function() { return true }, Activate = function() { ::woken[2]++ } },
    [3] = { Activate = function() { ::woken[3]++ } },
}
function GetById(id) { return id in ::objects ? ::objects[id] : null }
)";

class WaterScriptsTest : public ::testing::Test
{
protected:
    WaterScriptsTest() : folder(std::filesystem::temp_directory_path() / ("corv_water_" + std::to_string(getpid())))
    {
        // The folder name carries the process id, so test processes running at the same time do
        // not share or delete each other's folder.
        std::filesystem::create_directories(folder);
        files = std::make_unique<CFileSystem>(String(folder.string().c_str()));
        system = std::make_unique<CScriptSystem>(files.get(), &variables);
        EXPECT_TRUE(system->Start());
        EXPECT_TRUE(system->RunString(kLevel));
    }
    ~WaterScriptsTest() override
    {
        // The script system was given a raw pointer to the file system, so it goes first. The
        // folder is removed last, through the error_code overload, because an exception leaving a
        // destructor would end the process.
        system.reset();
        files.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Splashes() const { return CScriptObject::GetRootTable().GetValue("splashes").ToString(); }
    int64_t Woken(int id) const { return CScriptObject::GetRootTable().GetValue("woken").GetInt(id); }

    std::filesystem::path folder;
    CNoScriptVariables variables;
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CScriptSystem> system;
};
} // namespace

TEST_F(WaterScriptsTest, ACrestSplashesOnlyWhileAnAreaRuns)
{
    CWaterScripts water(*system);
    water.SpawnWaveParticle(1.5f, -2.0f, 0.25f);
    EXPECT_EQ(Splashes(), "1.5 -2 0.25;");
    // GetArea now returns null although qm_Area is still in q_World, so a splash here would mean
    // the area was reached without asking GetArea.
    ASSERT_TRUE(system->RunString("::areaOn = false"));
    water.SpawnWaveParticle(3.0f, 3.0f, 3.0f);
    EXPECT_EQ(Splashes(), "1.5 -2 0.25;") << "no area, no splash";
    // An area without the hook is left alone.
    ASSERT_TRUE(system->RunString("::areaOn = true; delete ::q_World.qm_Area.SpawnWaveParticle"));
    water.SpawnWaveParticle(3.0f, 3.0f, 3.0f);
    // Of the three calls only the first found both an area and its hook, so the count stays 1.
    EXPECT_EQ(water.GetSplashes(), 1u);
}

TEST_F(WaterScriptsTest, AnObjectIsWokenOnlyWhenItSaysItIsNotActive)
{
    CWaterScripts water(*system);
    for (int id : {1, 2, 3, 4})
        water.ActivateById(id);
    EXPECT_EQ(Woken(1), 1) << "inactive: activated";
    EXPECT_EQ(Woken(2), 0) << "active already";
    EXPECT_EQ(Woken(3), 0) << "no answer to IsActive";
    EXPECT_EQ(water.GetActivations(), 1u) << "id 4 names nothing";
}
