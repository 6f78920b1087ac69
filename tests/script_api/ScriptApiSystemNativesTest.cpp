// The scripts' system classes driven from script text: QTimer, QMathCPP,
// CCurvesManager, the resource handles, QSystem over an application object,
// the file classes over a temporary folder, QSaveGameSystem and QMenu over
// recording fakes.
#include "ScriptApiFixture.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/IPerformanceCounter.h"
#include "app/System.h"
#include "core/curves/CurvesManager.h"
#include "filesystem/CurveXML.h"
#include "filesystem/FileSystem.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceServices.h"
#include "resources/TextureRes.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiSystemNatives.h"
#include "script/api/ScriptMenus.h"
#include "script/api/ScriptSaveSystem.h"
#include "support/ScriptServiceContracts.h"
#include "support/WorldAreaFakes.h"
#include "support/WorldFakes.h"
#include "world/EntityCamera.h"

namespace
{
// Copies the characters into a std::string, so the comparisons below look at contents rather than
// at pointers, and the copy outlives the converted value it came from.
std::string ValueText(const CScriptObject& value) { return value.ToStringConverted().GetText(); }

// A clock that moves when a test writes to it. Both readings are plain public fields, so a test
// sets now and the next script call sees exactly that count, with no real time involved.
class CHandCounter : public IPerformanceCounter
{
public:
    int64_t Frequency() const override { return frequency; }
    int64_t Now() const override { return now; }
    // A million counts per second makes one count one microsecond, so a test can write now
    // directly in the unit the timer answers in.
    int64_t frequency = 1000000;
    int64_t now = 0;
};

// ---- Timers and math

TEST(ScriptTimer, MicrosecondsKeepTheLow27BitsAndSurviveLongUptimes)
{
    struct SCase
    {
        int64_t counter;
        int64_t frequency;
        int32_t expected;
    };
    // 2^27 is 134217728 microseconds, so the timer starts again from 0 about every 134 seconds,
    // and code that subtracts two readings has to allow for the wrap.
    const int64_t wrap = int64_t(1) << 27;
    // The first four rows run at 1 MHz, where the counter is the answer before the cut: wrap - 1
    // is the largest possible result and wrap itself gives 0. The 200-day row is 17280000 seconds,
    // or 17280000000000 microseconds, which leaves 4390912 after the modulo. Its counter of
    // 5.184e16 fits 64 bits, but a thousand times that does not, so the conversion may not
    // multiply first.
    const SCase cases[] = {
        {0, 1000000, 0},
        {wrap - 1, 1000000, int32_t(wrap - 1)},
        {wrap, 1000000, 0},
        {wrap + 5, 1000000, 5},
        // 10 MHz: ten counts per microsecond.
        {(wrap + 7) * 10, 10000000, 7},
        // 200 days of a 3 GHz counter: x 1000 overflows 64 bits.
        {int64_t(3000000000) * 86400 * 200, 3000000000, int32_t((int64_t(86400) * 200 * 1000000) % wrap)},
        // A frequency below 1 kHz has no microsecond scale.
        {12345, 999, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ScriptApiNatives::TimeUsOf(c.counter, c.frequency), c.expected) << c.counter << " @ " << c.frequency;
}

// A counter-clockwise turn from the first vector to the second is positive. From (1,0) to (0,1)
// gives +pi/2, and (0,1) to (1,0) gives -pi/2.
TEST(ScriptMath, AngleBetweenVectorsIsSignedByTurningDirection)
{
    const float pi = 3.14159265f;
    struct SCase
    {
        float ax, ay, bx, by, expected;
    };
    // Lengths must not matter: (3,3) to (0,5) goes from 45 to 90 degrees and gives pi/4 although
    // neither is a unit vector. Opposite vectors answer +pi, not -pi. A zero vector has no
    // direction, and its answer is fixed at pi/2 instead of a NaN.
    const SCase cases[] = {
        {1, 0, 0, 1, pi / 2}, {0, 1, 1, 0, -pi / 2}, {1, 0, 2, 0, 0.0f},
        {1, 0, -1, 0, pi},    {3, 3, 0, 5, pi / 4},  {0, 0, 1, 0, pi / 2},
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(ScriptApiNatives::MathAngleBetweenVectors(c.ax, c.ay, c.bx, c.by), c.expected, 1e-5f)
            << c.ax << "," << c.ay << " -> " << c.bx << "," << c.by;
}

// Fixture for the classes that need a clock or curves. It lends its own counter and curves manager
// to the script state by pointer, so a test can change or inspect the same objects the scripts
// work on. As members they are still alive when TearDown runs.
class ScriptSystemClassesTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        // The base setup goes first, because the next lines change the state of the script API
        // that the base fixture provides.
        ScriptApiTest::SetUp();
        m_api.GetState().SetCounter(&counter);
        m_api.GetState().SetCurves(&curves);
    }
    CHandCounter counter;
    // Declared before the manager, which is given its address. Members are built in this order and
    // destroyed in reverse, so the format exists for the manager's whole life.
    CCurveXML curveFormat;
    CCurvesManager curves{&curveFormat};
};

TEST_F(ScriptSystemClassesTest, TimerReadsTheInjectedCounter)
{
    // One full wrap plus 42 counts at 1 MHz, so a script that reads 42 shows both that the counter
    // is the injected one and that the cut to 27 bits is applied on this path too.
    counter.now = (int64_t(1) << 27) + 42;
    EXPECT_EQ(Eval("QTimer.GetTime_us()").ToInteger(), 42);
    EXPECT_NEAR(Eval("QMathCPP.AngleBetweenVectors(1.0, 0.0, 0.0, 1.0)").ToFloat(), 1.5707963f, 1e-5f);
}

// ---- Curves

TEST_F(ScriptSystemClassesTest, CurvesByIdFromXmlAndNodes)
{
    // The attributes use single quotes so that the text can sit inside a double-quoted script
    // string without escapes.
    const char* xml = "<curve use_x_as_time='1'><node position='(0,0)'/><node position='(1,0.75)'/></curve>";
    Run(std::string("q_c2 <- CCurvesManager.CreateCurve2D(\"") + xml + "\")");
    EXPECT_GE(Eval("q_c2").ToInteger(), 0);
    EXPECT_NEAR(Eval("CCurvesManager.GetValue2D(q_c2, 1.0)").ToFloat(), 0.75f, 1e-4f);
    // Empty text is no curve. Failure is reported as -1, which is why a good id is checked above
    // as being at least 0.
    EXPECT_EQ(Eval("CCurvesManager.CreateCurve2D(\"\")").ToInteger(), -1);

    // Node 1 starts at (10,0,0) and is moved to (0,10,0), so the end of the curve must read Y = 10
    // and X = 0. Index 7 lies past the two nodes, and setting it must neither add a node nor
    // disturb the end value.
    Run("q_c3 <- CCurvesManager.CreateCurve3D(-1);"
        "CCurvesManager.AddNode3D(q_c3, 0.0, 0.0, 0.0, -1.0);"
        "CCurvesManager.AddNode3D(q_c3, 10.0, 0.0, 0.0, -1.0);"
        "CCurvesManager.SetNode3D(q_c3, 1, 0.0, 10.0, 0.0, -1.0);"
        "CCurvesManager.SetNode3D(q_c3, 7, 5.0, 5.0, 5.0, -1.0);"
        "q_end <- CCurvesManager.GetValue3D(q_c3, 1.0)");
    EXPECT_NEAR(Eval("q_end.Y").ToFloat(), 10.0f, 1e-3f);
    EXPECT_NEAR(Eval("q_end.X").ToFloat(), 0.0f, 1e-3f);

    // Quaternions go in and come out as (w, x, y, z).
    Run("q_cq <- CCurvesManager.CreateCurveQuaternion(-1);"
        "CCurvesManager.AddNodeQuaternion(q_cq, 0.0, 0.0, 0.0, 1.0);"
        "q_q <- CCurvesManager.GetValueQuaternion(q_cq, 0.0)");
    // The node was added as w = 0, x = 0, y = 0, z = 1. Had the order been read as (x, y, z, w),
    // the 1 would come back in W and both checks would fail.
    EXPECT_NEAR(Eval("q_q.Z").ToFloat(), 1.0f, 1e-4f);
    EXPECT_NEAR(Eval("q_q.W").ToFloat(), 0.0f, 1e-4f);
}

TEST_F(ScriptSystemClassesTest, UnknownCurveIdsAnswerNeutrallyAndMakeNoEntry)
{
    // The first curve of a fresh manager gets id 0, and the last check of this test relies on that
    // when it fetches curve 0.
    Run("q_c3 <- CCurvesManager.CreateCurve3D(-1)");
    // Every function on an id without a curve, and on a curve of another kind.
    for (const char* id : {"99", "q_c3"})
    {
        // The text is pasted into the script as it stands: 99 is a literal id, while q_c3 is a
        // script variable holding the id of a real 3D curve.
        const std::string a = id;
        EXPECT_FLOAT_EQ(Eval("CCurvesManager.GetValue2D(" + a + ", 0.5)").ToFloat(), 0.0f) << a;
        // The neutral rotation is the identity, with W = 1. An all-zero quaternion would not be a
        // rotation at all.
        EXPECT_FLOAT_EQ(Eval("CCurvesManager.GetValueQuaternion(" + a + ", 0.5).W").ToFloat(), 1.0f) << a;
        // The quaternion adds have no answer to check here. Their effect on the 3D curve is
        // checked at the end, where its node list must still be empty.
        Run("CCurvesManager.AddNodeQuaternion(" + a + ", 1.0, 0.0, 0.0, 0.0)");
        Run("CCurvesManager.AddNodeQuaternionWithLengthPosition(" + a + ", 1.0, 0.0, 0.0, 0.0, 2.0)");
    }
    // The 3D functions are tried on 99 alone, since q_c3 is a valid id for them.
    EXPECT_FLOAT_EQ(Eval("CCurvesManager.GetValue3D(99, 0.5).X").ToFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Eval("CCurvesManager.GetTangentOrientation(99, 0.5, 0.0, 0.0, 1.0).W").ToFloat(), 1.0f);
    Run("CCurvesManager.AddNode3D(99, 1.0, 2.0, 3.0, -1.0); CCurvesManager.SetNode3D(99, 0, 1.0, 2.0, 3.0, -1.0);"
        "CCurvesManager.MakeCurve3DSmooth(99, 0.5, true); CCurvesManager.DrawCurve3D(99, 0.0, 0.0, 0.0, 0);"
        "CCurvesManager.DeleteCurve(99)");
    // A lookup that inserts on a miss, as operator[] of a map does, would have left an entry
    // behind after the calls above.
    EXPECT_FALSE(curves.HasEntry(99));
    EXPECT_TRUE(curves.GetCurve3D(0)->GetNodes().Empty());
}

// ---- Resource handles

class CProbeRes : public CEngineRes
{
public:
    // Adds nothing to the base class, so what the test below sees is the reference and handle
    // counting of CEngineRes itself.
    explicit CProbeRes(const CPath& path) : CEngineRes(path) {}
};

TEST(ScriptResourceHandles, CountsOfCreateAndRemoveAndAnExtraRemove)
{
    CResourceManager<CProbeRes> manager;
    // Get leaves one reference on the new resource. It stands for the engine's own use in the rest
    // of the test.
    CProbeRes* resource = manager.Get(CPath(String("data\\a")));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetRefCount(), 1);
    // Two script handles on top of the engine's reference.
    resource->AddScriptHandle();
    // A script handle is a note kept beside the reference count and takes no reference itself, so
    // the two calls come as a pair for one handle.
    resource->AddRef(false);
    resource->AddScriptHandle();
    resource->AddRef(false);
    EXPECT_EQ(resource->GetScriptHandles(), 2);
    // The answer says whether a script handle was there to remove, which tells the caller whether
    // a reference is owed back.
    EXPECT_TRUE(resource->RemoveScriptHandle());
    EXPECT_TRUE(resource->RemoveScriptHandle());
    // A third Remove finds no script handle: the engine's reference stays.
    EXPECT_FALSE(resource->RemoveScriptHandle());
    EXPECT_EQ(resource->GetScriptHandles(), 0);
}

TEST_F(ScriptSystemClassesTest, HandlesWithoutAManagerAreNull)
{
    // This fixture attaches no resource managers, so the create functions have nowhere to load
    // from. They must answer a null handle that the matching null test accepts, without a script
    // error.
    for (const char* create : {"CTextureRes.IsTextureNull(CTextureRes.CreateTexture(\"a/b.dds\"))",
                               "CPhysicsShapeRes.IsMoppNull(CPhysicsShapeRes.CreateMopp(\"m\"))",
                               "CGeometryRes.IsNull(CGeometryRes.CreateMesh(\"m\"))"})
        EXPECT_TRUE(Eval(create).ToBool()) << create;
    // Scripts may pass on a handle without testing it, so removing a null one must do nothing. In
    // particular it must not push the count of held handles below zero.
    Run("CTextureRes.RemoveTexture(CTextureRes.CreateTexture(\"x\"))");
    EXPECT_EQ(m_api.GetState().activity.handlesHeld.load(), 0);
}

TEST_F(ScriptSystemClassesTest, HandlesTakeAndGiveBackReferencesOncePerCreate)
{
    CAreaFiles files;
    files.WriteArea("meshes/box");
    // From here CreateMesh has a manager to load from, and it finds the mesh written one line up.
    m_api.GetState().GetResources().geometries = &files.Geometry();
    Run("q_m1 <- CGeometryRes.CreateMesh(\"meshes/box\"); q_m2 <- CGeometryRes.CreateMesh(\"meshes/box\")");
    // Find takes no reference of its own: the count checked below is 2, one for each of the two
    // creates, which share a single cached mesh.
    CGeometryRes* mesh = files.Geometry().Find(CPath(String("meshes/box")));
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(Eval("CGeometryRes.IsNull(q_m1)").ToBool());
    EXPECT_EQ(mesh->GetRefCount(), 2);
    EXPECT_EQ(mesh->GetScriptHandles(), 2);
    EXPECT_EQ(m_api.GetState().activity.handlesHeld.load(), 2);
    // Someone else's reference besides the scripts'.
    mesh->AddRef(false);
    // The count goes from 3 to 2 to 1 with the first two removes. The third names q_m2 again,
    // finds no script handle left and stops. Without that check it would release the reference
    // taken above and free a mesh somebody else still uses.
    Run("CGeometryRes.RemoveMesh(q_m1); CGeometryRes.RemoveMesh(q_m2); CGeometryRes.RemoveMesh(q_m2)");
    EXPECT_EQ(mesh->GetScriptHandles(), 0);
    EXPECT_EQ(mesh->GetRefCount(), 1) << "the extra Remove gives back nothing";
    EXPECT_EQ(m_api.GetState().activity.handlesHeld.load(), 0);
    // Gives back the reference the test itself took, which no script handle stands for.
    mesh->Release();
}

// A texture the resource system finds by its file name in the texture
// index: scripts name it with any folder (either slash), and only the name
// counts.
TEST_F(ScriptSystemClassesTest, TexturesLoadByTheirFileNameWhateverTheFolder)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders. The other temporary folders here are named the same way.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corv-script-textures-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "data" / "textures" / "deep");
    // Four bytes are enough, because the test is about finding the file and not about its picture.
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // index is built.
    std::ofstream(root / "data" / "textures" / "deep" / "probe_tex.dds", std::ios::binary) << "DDS ";
    CFileSystem files(String(root.string().c_str()));
    files.BuildFileIndex(CTextureRes::kTextureFileIndex, CTextureRes::kTextureExtensions, String("data"));
    // The resource services are shared by the whole process. They are copied here and put back at
    // the end, so that later tests do not meet a pointer to this test's file system.
    const SResourceServices kept = GetResourceServices();
    GetResourceServices().fileSystem = &files;
    {
        // The inner scope destroys the texture manager while the file system it loads through is
        // still in place.
        CResourceManager<CTextureRes> textures;
        m_api.GetState().GetResources().textures = &textures;
        // Four backslashes here become two in the script text and one in the string the script
        // passes, so the first name mixes both slashes: some/other\folder/probe_tex.
        Run("q_T1 <- CTextureRes.CreateTexture(\"some/other\\\\folder/probe_tex\");"
            "q_T2 <- CTextureRes.CreateTexture(\"probe_tex\")");
        EXPECT_FALSE(Eval("CTextureRes.IsTextureNull(q_T1)").ToBool());
        CTextureRes* texture = textures.Find(CPath(String("probe_tex")));
        ASSERT_NE(texture, nullptr) << "cached under the bare file name";
        EXPECT_EQ(texture->GetRefCount(), 2) << "both names reach the one texture";
        EXPECT_EQ(texture->GetScriptHandles(), 2);
        // A name the index lacks loads nothing (this manager has no default).
        EXPECT_TRUE(Eval("CTextureRes.IsTextureNull(CTextureRes.CreateTexture(\"textures/deep/missing\"))").ToBool());
        // The second remove of q_T2 must count for nothing: two creates and three removes leave 0
        // held handles, not -1.
        Run("CTextureRes.RemoveTexture(q_T1); CTextureRes.RemoveTexture(q_T2); CTextureRes.RemoveTexture(q_T2)");
        EXPECT_EQ(m_api.GetState().activity.handlesHeld.load(), 0);
        // The manager dies at the closing brace, so the state must let go of its address first.
        m_api.GetState().GetResources().textures = nullptr;
    }
    GetResourceServices() = kept;
    std::filesystem::remove_all(root);
}

// ---- QSystem

class CMouseBindings : public IInputBindingsService
{
public:
    // Keeps the last value set and applies no limits, so a test reads back exactly what the script
    // side sent.
    void SetMouseMultiplier(float value) override { multiplier = value; }
    float GetMouseMultiplier() override { return multiplier; }
    float multiplier = 1.0f;
};

// Fixture with a real application object. Its clock and mouse bindings are fakes the test can
// read, and its file system is rooted in a temporary folder, so reports written by scripts can be
// read back and then removed.
class ScriptQSystemTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("corv-qsystem-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        files = std::make_unique<CFileSystem>(String(folder.string().c_str()));
        SSystemServices services;
        // The mouse bindings are the one service given; the rest keep the defaults of a fresh
        // SSystemServices.
        services.inputBindings = &bindings;
        system.SetServices(services);
        system.InitEntry(nullptr, "corv -benchmark");
        // The switch on this command line is what makes IsBenchmarkMode answer true in the first
        // check below.
        system.ParseCommandLine("corv -benchmark");
        m_api.GetState().SetSystem(&system);
        m_api.GetState().SetFiles(files.get());
    }
    void TearDown() override
    {
        // The script side is torn down first, while the folder it may still write to exists.
        ScriptApiTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    std::unique_ptr<CFileSystem> files;
    CMouseBindings bindings;
    CHandCounter counter;
    // Declared after the counter, whose address it takes when built, and so destroyed before it.
    CSystem system{&counter};
};

TEST_F(ScriptQSystemTest, FlagsAndFields)
{
    EXPECT_TRUE(Eval("QSystem.IsBenchmarkMode()").ToBool());
    EXPECT_FALSE(Eval("QSystem.IsShutDown()").ToBool());
    EXPECT_FALSE(Eval("QSystem.IsPaused()").ToBool());

    // The scripts' pause is reason bit 1, shared with loads: unpausing lifts
    // a load's pause too, and leaves other reasons alone.
    Run("QSystem.SetPaused(true)");
    EXPECT_EQ(system.GetPauseFlags(), 1u);
    // Adds a second reason, which makes the flags 1 + 4 = 5. The script's unpause then clears bit
    // 1 alone and leaves 4.
    system.Pause(4);
    Run("QSystem.SetPaused(false)");
    EXPECT_EQ(system.GetPauseFlags(), 4u);
    system.SetPauseFlags(CSystem::PAUSE_CAMERA_FRAME);
    // To scripts, paused means that some reason is set, even one they did not set themselves.
    EXPECT_TRUE(Eval("QSystem.IsPaused()").ToBool());
    system.SetPauseFlags(0);

    // No action has been noted yet, so this is false. It turns true once UpdateUserActionTime has
    // stamped one.
    EXPECT_FALSE(Eval("QSystem.UserAction()").ToBool());
    Run("QSystem.UpdateUserActionTime()");
    EXPECT_TRUE(Eval("QSystem.UserAction()").ToBool());

    Run("QSystem.SetBulletTime(0.5)");
    EXPECT_FLOAT_EQ(Eval("QSystem.GetBulletTime()").ToFloat(), 0.5f);
    // Slowed time is made up for in the mouse: a bullet time of 0.5 gives a multiplier of 1 / 0.5
    // = 2, so turning keeps its speed while the world runs at half.
    EXPECT_FLOAT_EQ(bindings.multiplier, 2.0f);
    EXPECT_FLOAT_EQ(system.GetTimeScale(), 0.5f);
    Run("QSystem.SetMouseMultiplier(3.0)");
    // A direct set replaces the value derived from the bullet time; the two are not multiplied
    // together.
    EXPECT_FLOAT_EQ(bindings.multiplier, 3.0f);

    Run("QSystem.SetInitSquirrelProgress(1.0)");
    // The script's progress of 0 to 1 fills just the part of the startup progress between 0.05 and
    // 0.75, leaving room for the steps around it. Going back from 1 to 0 is also allowed, as the
    // next check shows.
    EXPECT_FLOAT_EQ(system.GetStartupProgress(), 0.75f);
    Run("QSystem.SetInitSquirrelProgress(0.0)");
    EXPECT_FLOAT_EQ(system.GetStartupProgress(), 0.05f);
    EXPECT_FALSE(Eval("QSystem.SetDeltaFromAudio(\"\")").ToBool());
}

TEST_F(ScriptQSystemTest, BulletTimeOfZeroKeepsTheMouseMultiplier)
{
    Run("QSystem.SetBulletTime(0.5)");
    // The reciprocal of 0 would be infinite, so the multiplier of 2 from the line above has to
    // stay as it is.
    Run("QSystem.SetBulletTime(0.0)");
    EXPECT_FLOAT_EQ(bindings.multiplier, 2.0f);
    EXPECT_TRUE(std::isfinite(bindings.multiplier));
    // The same division by zero reached the other way: the bullet time is a plain 1, but the time
    // multiplier beside it is 0. The mouse must again keep its 2.
    system.SetTimeMultiplier(0.0f);
    Run("QSystem.SetBulletTime(1.0)");
    EXPECT_FLOAT_EQ(bindings.multiplier, 2.0f);
}

TEST_F(ScriptQSystemTest, BenchmarkReportBytesAndTheForcedQuit)
{
    ASSERT_TRUE(system.IsRunning());
    Run("QSystem.ShutdownBenchmarkMode(59.5, 30.0, 120.25)");
    // Opened as binary so that the carriage returns reach the comparison. The report has two
    // decimals per number and CRLF line ends on any platform.
    std::ifstream in(folder / "benchmark_results.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "Corvane benchmark results:\r\nAverage FPS = 59.50\r\nMin FPS = 30.00\r\n"
                           "Max FPS = 120.25\r\n");
    EXPECT_FALSE(system.IsRunning());
}

TEST_F(ScriptQSystemTest, AFailedReportStillQuits)
{
    // The report's name is taken by a folder: the write fails.
    std::filesystem::create_directories(folder / "benchmark_results.txt");
    Run("QSystem.ShutdownBenchmarkMode(1.0, 1.0, 1.0)");
    // The quit must not depend on the report, or a benchmark run that cannot write its file would
    // keep running.
    EXPECT_FALSE(system.IsRunning());
}

TEST_F(ScriptQSystemTest, RainAtTheCameraWithoutWorldOrRainIsDry)
{
    // It rains everywhere according to this callback, so a false answer below can come only from
    // the missing world and camera.
    m_api.GetState().rainAt = [](const Vec3&) { return true; };
    EXPECT_FALSE(Eval("QSystem.IsRaining()").ToBool()) << "no world, no camera";
    // No callback is set for this one yet, and the default answer is no. Once it is set, its own
    // answer comes through.
    EXPECT_FALSE(Eval("QSystem.AllowAutoAim()").ToBool());
    m_api.GetState().autoAimAllowed = [] { return true; };
    EXPECT_TRUE(Eval("QSystem.AllowAutoAim()").ToBool());
}

TEST_F(ScriptQSystemTest, RainIsAskedAtTheActiveCamera)
{
    CWorldFixture fixture;
    std::unique_ptr<CWorld> world = fixture.MakeWorld();
    world->CreateCamera();
    world->GetCamera()->SetLocalTransform(Vec3(5, 5, 3), Quaternion());
    // The camera's new local transform reaches its world position through this update. Without it
    // the question would be asked at the old place.
    world->GetTransformManager().Update();
    // The script API gets a function that reads this local pointer, so it has to be cleared before
    // the test returns, as the last line does.
    m_api.SetWorld([&world] { return world.get(); });
    // A sheltered cell: rain reaches (5, 5) only above z = 1.
    std::vector<Vec3> asked;
    // Both camera positions are inside the cell from 4 to 6 in x and y. At z = 3 the point is
    // above the roof at 1, so it rains; at z = 0.5 it is below, so it is dry. The points are kept
    // to prove where the question was asked.
    m_api.GetState().rainAt = [&asked](const Vec3& point) {
        asked.push_back(point);
        return !(point.x > 4 && point.x < 6 && point.y > 4 && point.y < 6) || point.z > 1.0f;
    };
    EXPECT_TRUE(Eval("QSystem.IsRaining()").ToBool());
    world->GetCamera()->SetLocalTransform(Vec3(5, 5, 0.5f), Quaternion());
    world->GetTransformManager().Update();
    EXPECT_FALSE(Eval("QSystem.IsRaining()").ToBool());
    // One question per IsRaining call, asserted before the second element is read.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FLOAT_EQ(asked[1].z, 0.5f);
    m_api.SetWorld(nullptr);
}

// ---- Files

class ScriptFilesTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("corv-qfiles-" + std::to_string(getpid()));
        // The file system is rooted one level down, so a script path that climbs out of the root
        // still lands inside the temporary folder, where the test can look for it and clean it up.
        std::filesystem::create_directories(folder / "root");
        files = std::make_unique<CFileSystem>(String((folder / "root").string().c_str()));
        m_api.GetState().SetFiles(files.get());
    }
    void TearDown() override
    {
        ScriptApiTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    // Returns the exact bytes with no line-end conversion. A file that cannot be opened gives an
    // empty string, so a missing file shows up as a failed comparison.
    std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Creates the parent folders as needed. The stream is a temporary, so the file is closed and
    // complete when the function returns.
    void Write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::filesystem::path folder;
    std::unique_ptr<CFileSystem> files;
};

TEST_F(ScriptFilesTest, ValueFilesRoundTripAndARefusedValueKeepsTheOldFile)
{
    // One value of every kind the test cares about: text, integer, float, null, bool, an array and
    // a nested table.
    Run("q_v <- { Name = \"n\", List = [1, 2.5, \"x\", null, true], Inner = { A = 1 } }");
    EXPECT_TRUE(Eval("QFileSystem.SaveTo(\"saves/v.sav\", q_v)").ToBool());
    const std::string saved = Read(folder / "root" / "saves" / "v.sav");
    ASSERT_GE(saved.size(), 4u);
    // The file opens with a four-byte marker. The loader takes a file without it for the older
    // format, so the bytes are part of the contract with saved files.
    EXPECT_EQ(saved.substr(0, 4), std::string("\x0D\xF0\xAD\xBA", 4));
    Run("q_l <- QFileSystem.LoadFrom(\"saves/v.sav\")");
    EXPECT_EQ(ValueText(Eval("q_l.Name")), "n");
    EXPECT_FLOAT_EQ(Eval("q_l.List[1]").ToFloat(), 2.5f);
    // A null inside an array keeps its slot; dropping it would shift the elements after it.
    EXPECT_TRUE(Eval("q_l.List[3] == null").ToBool());
    EXPECT_EQ(Eval("q_l.Inner.A").ToInteger(), 1);
    EXPECT_EQ(m_api.GetState().activity.valueFilesWritten, 1u);

    // A value the format cannot hold (a table that holds itself) is
    // refused before the file is touched.
    Run("q_cycle <- { A = 1 }; q_cycle.Me <- q_cycle");
    // The writer would follow Me back to the same table without end, so the value has to be
    // refused. Building the bytes before opening the file is what lets the good save from above
    // survive, byte for byte.
    EXPECT_FALSE(Eval("QFileSystem.SaveTo(\"saves/v.sav\", q_cycle)").ToBool());
    EXPECT_EQ(Read(folder / "root" / "saves" / "v.sav"), saved);
    EXPECT_EQ(m_api.GetState().activity.valueFilesRefused, 1u);
}

TEST_F(ScriptFilesTest, DamagedCutAndMissingValueFilesLoadAsNull)
{
    Run("QFileSystem.SaveTo(\"v.sav\", [1, 2, 3])");
    const std::string saved = Read(folder / "root" / "v.sav");
    // The marker and the beginning are intact and the last two bytes are gone, so the reader
    // notices the damage only when it runs out of data.
    Write(folder / "root" / "cut.sav", saved.substr(0, saved.size() - 2));
    Write(folder / "root" / "empty.sav", "");
    Write(folder / "root" / "junk.sav", "\x0D\xF0\xAD\xBA\xFF\xFF\xFF\xFF\xFF");
    // Four ways to fail with the same answer: a cut file, an empty one, a valid marker followed by
    // nonsense, and no file at all. Scripts have a single null check to make.
    for (const char* name : {"cut.sav", "empty.sav", "junk.sav", "none.sav"})
        EXPECT_TRUE(Eval(std::string("QFileSystem.LoadFrom(\"") + name + "\") == null").ToBool()) << name;
    // A file without the marker is read from its first byte in the older
    // format (32-bit kind masks): the array [7].
    Write(folder / "root" / "old.sav", std::string("\x40\0\0\0\x01\0\0\0\x02\0\0\0\x07\0\0\0", 16));
    // The text written above is given with its length of 16, because its zero bytes would
    // otherwise end the string after the first character.
    EXPECT_EQ(Eval("QFileSystem.LoadFrom(\"old.sav\")[0]").ToInteger(), 7);
}

TEST_F(ScriptFilesTest, WritesOutsideTheFolderAreRefused)
{
    const std::string outside = (folder / "outside.txt").string();
    // A direct step to the parent, a path that starts inside and then climbs out, and an absolute
    // path. All three name the same file.
    for (const std::string& path : {std::string("../outside.txt"), std::string("a/../../outside.txt"), outside})
    {
        EXPECT_FALSE(Eval("QFileSystem.SaveTo(\"" + path + "\", 1)").ToBool()) << path;
        // Gives the script no answer to check, so this attempt is judged by the file's absence
        // after the loop.
        Run("QFileSystem.SaveStringTo(\"" + path + "\", \"x\")");
        EXPECT_TRUE(Eval("QFileWriter(\"" + path + "\").IsInvalid()").ToBool()) << path;
        // Saving through an invalid writer must be harmless, since scripts may not ask IsInvalid
        // first.
        Run("QFileWriter(\"" + path + "\").Save(\"x\")");
    }
    // One check covers twelve attempts: for each of three paths a value, a text, the opening of a
    // writer and a save through it.
    EXPECT_FALSE(std::filesystem::exists(folder / "outside.txt"));
    // Reads take any path.
    Write(folder / "outside.txt", "read me");
    EXPECT_EQ(ValueText(Eval("QFileSystem.LoadStringFrom(\"../outside.txt\")")), "read me");
}

TEST_F(ScriptFilesTest, TextsWritersAndBuffers)
{
    Run("QFileSystem.SaveStringTo(\"t.txt\", \"hello\")");
    EXPECT_EQ(Read(folder / "root" / "t.txt"), "hello");
    Write(folder / "root" / "zero.txt", std::string("ab\0cd", 5));
    // A script text ends at the first zero byte, so of the five bytes in the file two arrive.
    EXPECT_EQ(ValueText(Eval("QFileSystem.LoadStringFrom(\"zero.txt\")")), "ab");
    EXPECT_EQ(ValueText(Eval("QFileSystem.LoadStringFrom(\"none.txt\")")), "");
    EXPECT_TRUE(Eval("QFileSystem.Exist(\"t.txt\")").ToBool());
    EXPECT_FALSE(Eval("QFileSystem.Exist(\"none.txt\")").ToBool());

    // Setting q_w to null drops the last reference to the writer, which finishes the file before
    // the test reads it. The buffer's two writes, 10 and 2 bytes, follow the head text without a
    // gap.
    Run("q_b <- QBigBuffer(0); q_b.Write(\"0123456789\"); q_b.Write(\"ab\");"
        "q_w <- QFileWriter(\"w/out.txt\"); q_w.Save(\"head:\"); q_w.SaveBuffer(q_b); q_w = null");
    EXPECT_EQ(Read(folder / "root" / "w" / "out.txt"), "head:0123456789ab");
    // A negative size must be taken without a script error; nothing else is asked of it.
    Run("QBigBuffer(-5).Write(\"x\")");
}

TEST(ScriptBigBuffer, GrowsByTheNeedPlusAMillionAndNeverShrinks)
{
    SquirrelBind::SQBigBuffer buffer;
    ScriptApiNatives::BigBufferWrite(&buffer, "0123456789");
    EXPECT_EQ(buffer.count, 10u);
    // Ten bytes are needed, so the block gets 10 + 1000000. The large reserve keeps a script that
    // writes many short pieces from copying the buffer each time.
    EXPECT_EQ(buffer.capacity, 1000010u);
    // Remembered to show that the next write, at 13 of 1000010 bytes, reuses the block.
    const uint8_t* block = buffer.data.get();
    ScriptApiNatives::BigBufferWrite(&buffer, "abc");
    EXPECT_EQ(buffer.data.get(), block) << "within the capacity nothing moves";
    // Built with an explicit length, because nothing promises a zero byte after the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data.get()), buffer.count), "0123456789abc");
    ScriptApiNatives::BigBufferWrite(&buffer, "");
    EXPECT_EQ(buffer.count, 13u);
}

TEST_F(ScriptFilesTest, ListsAndFoundFoldersOutsideTheirBoundsAreEmpty)
{
    Write(folder / "root" / "l" / "a.sav", "1");
    Write(folder / "root" / "l" / "sub" / "b.sav", "2");
    Run("q_f <- QFileList(); q_f.FindFiles(\"l\", \"*.sav\")");
    // Two matches mean that the search goes down into sub as well.
    EXPECT_EQ(Eval("q_f.GetSize()").ToInteger(), 2);
    Run("q_f.FindFiles(\"l\", \"*.sav\")");
    EXPECT_EQ(Eval("q_f.GetSize()").ToInteger(), 4) << "a second search appends";
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.push_back(ValueText(Eval("q_f.GetFileName(" + std::to_string(i) + ")")));
    // The name comes without its folder. It is searched for in the whole list because the order of
    // the results is not fixed.
    EXPECT_NE(std::find(names.begin(), names.end(), "b.sav"), names.end());
    // One below the first, one past the last, and far outside: with four entries the valid indices
    // are 0 to 3.
    for (const char* index : {"-1", "4", "1000000"})
    {
        EXPECT_EQ(ValueText(Eval(std::string("q_f.Get(") + index + ")")), "") << index;
        EXPECT_EQ(ValueText(Eval(std::string("q_f.GetFileName(") + index + ")")), "") << index;
    }
    EXPECT_EQ(Eval("QFileSystem.FindDirectories(\"l\", false)").ToInteger(), 1);
    // Looks for the folder's name inside the answer, so the test does not depend on how the rest
    // of the path is written.
    EXPECT_NE(ValueText(Eval("QFileSystem.GetFound(0)")).find("sub"), std::string::npos);
    EXPECT_EQ(ValueText(Eval("QFileSystem.GetFound(-1)")), "");
    EXPECT_EQ(ValueText(Eval("QFileSystem.GetFound(1)")), "");
}

// ---- Saves and menus

class CRecordingSaves : public IScriptSaveSystem
{
public:
    // The request is copied before the answer is given, so a refused one is recorded too. Tests
    // can thus tell "not sent" from "sent and refused".
    bool RequestSave(const SScriptSaveRequest& request) override
    {
        requests.push_back(request);
        return accept;
    }
    SScriptSaveRequest GetCurrentRequest() override { return current; }
    String GetActiveProfile() override { return String("player"); }
    String GetSavePath() override { return String("profiles\\player"); }
    // Refuses while a buffer exists and then leaves the metadata alone. A successful start clears
    // both records, so metadata belongs to the writer begun last.
    bool BeginData(int32_t kind) override
    {
        if (hasBuffer)
            return false;
        hasBuffer = true;
        beganKind = kind;
        meta.clear();
        metaRecord.clear();
        return true;
    }
    bool AppendData(const void* bytes, size_t count) override
    {
        // All or nothing: if the bytes would pass the limit, none are stored. Tests lower the
        // limit to stage a full buffer.
        if (!hasBuffer || bytes_.size() + count > limit)
            return false;
        bytes_.append(static_cast<const char*>(bytes), count);
        return true;
    }
    // Kept twice: the list holds the order and any repeats, for checks on what was written, while
    // the map holds the last value per key, for reading back.
    void SetMetaValue(const String& key, const String& value) override
    {
        meta.push_back(std::string(key.GetText()) + "=" + value.GetText());
        metaRecord[key.GetText()] = value.GetText();
    }
    String GetMetaValue(const String& key) override
    {
        const auto found = metaRecord.find(key.GetText());
        // A key that was not set reads as empty text rather than as an error.
        return String(found != metaRecord.end() ? found->second.c_str() : "");
    }
    uint32_t GetMetaCount() override { return uint32_t(metaRecord.size()); }
    int32_t GetSqbinCount() override { return sqbin; }
    void SetSqbinCount(int32_t count) override { sqbin = count; }
    void ReleaseLoadReader() override { ++readerDrops; }
    bool HasLoadReader() override { return loadReader; }
    bool SaveCreatureState(int32_t agentId) override
    {
        // Saves and loads share this list, and the id is noted whatever the answer, so it shows
        // which calls got past the script function's own checks.
        creatureCalls.push_back(agentId);
        return saveCreature;
    }
    bool LoadCreatureState(int32_t agentId) override
    {
        creatureCalls.push_back(agentId);
        return loadCreature;
    }

    std::vector<SScriptSaveRequest> requests;
    bool accept = true;
    SScriptSaveRequest current;
    // Public so that a test can pretend a buffer exists, or drop one, without going through a
    // whole save.
    bool hasBuffer = false;
    int32_t beganKind = -1;
    std::vector<std::string> meta;
    std::map<std::string, std::string> metaRecord;
    std::string bytes_;
    size_t limit = 1 << 20;
    int32_t sqbin = -1;
    int readerDrops = 0;
    bool loadReader = false;
    bool saveCreature = false;
    bool loadCreature = false;
    std::vector<int32_t> creatureCalls;
};

// Turns the calls that act on the menus into lines of text, so a test compares names, arguments
// and order in a single check. The plain state getters, such as the loading state and the level
// name, leave no line.
class CRecordingMenus : public IScriptMenus
{
public:
    int32_t GetLoadingState() override { return loading; }
    void RequestLoadMap() override { calls.push_back("RequestLoadMap"); }
    void RequestLoadWorld(bool flag) override { calls.push_back(std::string("RequestLoadWorld ") + (flag ? "1" : "0")); }
    void LoadingStart(bool pause) override { calls.push_back(std::string("LoadingStart ") + (pause ? "1" : "0")); }
    void LoadingStop() override { calls.push_back("LoadingStop"); }
    void LoadingTick(float progress, float value) override
    {
        calls.push_back("LoadingTick " + Num(progress) + " " + Num(value));
    }
    void SetLoadingLevelName(const String& name) override
    {
        calls.push_back(std::string("LevelName ") + name.GetText());
        levelName = name;
    }
    String GetLoadingLevelName() override { return levelName; }
    bool StartPage(const String& page, int32_t argument) override
    {
        calls.push_back(std::string("StartPage ") + page.GetText() + " " + std::to_string(argument));
        // A fixed refusal, so that a test can see the menu manager's answer arrive in the script
        // instead of an assumed success.
        return false;
    }
    void CloseMenu(bool instant, bool apply) override
    {
        // Both flags are written without a space between them, so instant and apply together read
        // as 11.
        calls.push_back(std::string("CloseMenu ") + (instant ? "1" : "0") + (apply ? "1" : "0"));
    }
    void SetCurrentMenuWindowPosition(float x, float y) override { calls.push_back("Position " + Num(x) + " " + Num(y)); }
    void AddMessage(const UniString& text, int32_t kind, int32_t time, const String& picture) override
    {
        // The brackets make a missing picture visible as [].
        calls.push_back("AddMessage " + Narrow(text) + " " + std::to_string(kind) + " " + std::to_string(time) + " [" +
                        picture.GetText() + "]");
    }
    void AchievementUnlocked(const String& name, const String& text, int32_t tier) override
    {
        calls.push_back(std::string("Achievement ") + name.GetText() + " " + text.GetText() + " " +
                        std::to_string(tier));
    }
    void AchievementLocked(const String& name, int32_t tier) override
    {
        calls.push_back(std::string("Locked ") + name.GetText() + " " + std::to_string(tier));
    }
    float GetTextDefaultTime(const UniString& text) override
    {
        calls.push_back("TextTime " + Narrow(text));
        return 3.5f;
    }
    bool PlayVideo(const String& name, float letterboxTime, bool option1, bool option2, bool blockInput,
                   bool pauseWhenNoMenu, int32_t value, bool pauseSound, int32_t playerValue, float playerFloat) override
    {
        calls.push_back(std::string("PlayVideo ") + name.GetText() + " " + Num(letterboxTime) + " " +
                        std::to_string(option1) + std::to_string(option2) + std::to_string(blockInput) +
                        std::to_string(pauseWhenNoMenu) + " " + std::to_string(value) + " " +
                        std::to_string(pauseSound) + " " + std::to_string(playerValue) + " " + Num(playerFloat));
        return true;
    }
    void StopVideo(bool force) override { calls.push_back(std::string("StopVideo ") + (force ? "1" : "0")); }
    String GetVideoToPlay() override { return String("intro"); }
    int32_t CreateFloatingMessage(const String& key, const UniString& text, int32_t value) override
    {
        calls.push_back(std::string("Floating ") + key.GetText() + " " + Narrow(text) + " " + std::to_string(value));
        // An arbitrary id that a test recognizes when the script gets it back.
        return 7;
    }
    void SetGameStatus(const String& text) override { calls.push_back(std::string("Status ") + text.GetText()); }

    // Stream output drops needless zeros, so 640.0f becomes 640 and -1.0f becomes -1.
    // std::to_string would write six decimals.
    static std::string Num(float value)
    {
        std::ostringstream out;
        out << value;
        return out.str();
    }
    // Cuts each character to one byte, which is exact for the plain ASCII texts used in these
    // tests and not for others.
    static std::string Narrow(const UniString& text)
    {
        std::string narrow;
        for (int32_t i = 0; i < text.Length(); ++i)
            narrow.push_back(char(text.GetText()[i]));
        return narrow;
    }

    int32_t loading = 0;
    std::vector<std::string> calls;
    String levelName;
};

// Fixture that puts the two recording fakes behind the script classes. A test sets a fake's
// answers, runs script text, and then reads what reached the fake.
class ScriptSavesMenusTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_api.GetState().SetSaves(&saves);
        m_api.GetState().SetMenus(&menus);
    }
    CRecordingSaves saves;
    CRecordingMenus menus;
};

TEST_F(ScriptSavesMenusTest, RequestsCarryTheirArguments)
{
    EXPECT_TRUE(Eval("QSaveGameSystem.SaveGameAndProfileRequest(\"cp1\", true, CPPVec(1.0, 2.0, 3.0))").ToBool());
    EXPECT_TRUE(Eval("QSaveGameSystem.SaveGameAndProfileRequest(\"cp2\", false, CPPVec())").ToBool());
    EXPECT_TRUE(Eval("QSaveGameSystem.InitialSaveGameAndProfileRequest(\"lvl\", \"cp3\", true)").ToBool());
    EXPECT_TRUE(Eval("QSaveGameSystem.SaveProfileRequest()").ToBool());
    ASSERT_EQ(saves.requests.size(), 4u);
    // The named references point into the vector, so they must be used before the next request at
    // the end of the test, which may move its elements.
    const SScriptSaveRequest& quick = saves.requests[0];
    EXPECT_EQ(quick.kind, 2);
    EXPECT_FALSE(quick.immediate);
    // The flag of the first call chooses the name: true gives quicksave, false gives the empty
    // name checked for the second request.
    EXPECT_STREQ(quick.saveName.GetText(), "quicksave");
    EXPECT_STREQ(quick.checkpoint.GetText(), "cp1");
    EXPECT_FLOAT_EQ(quick.position.z, 3.0f);
    EXPECT_STREQ(saves.requests[1].saveName.GetText(), "");
    const SScriptSaveRequest& initial = saves.requests[2];
    EXPECT_TRUE(initial.initial);
    // Comes from the third argument of the initial request. The second request kind, a profile
    // save, has no such arguments and differs by its kind of 1.
    EXPECT_TRUE(initial.finalSave);
    EXPECT_STREQ(initial.level.GetText(), "lvl");
    const SScriptSaveRequest& profile = saves.requests[3];
    EXPECT_EQ(profile.kind, 1);
    EXPECT_TRUE(profile.immediate);

    saves.accept = false;
    // The refusal by the save system must reach the script as false.
    EXPECT_FALSE(Eval("QSaveGameSystem.SaveProfileRequest()").ToBool());
    EXPECT_EQ(ValueText(Eval("QSaveGameSystem.GetActiveProfile()")), "player");
    EXPECT_EQ(ValueText(Eval("QSaveGameSystem.GetSavePath()")), "profiles\\player");
}

TEST_F(ScriptSavesMenusTest, ThePendingInitialSaveGoesBeforeTheNextMapLoad)
{
    // True here means remembered, not performed: the save system has seen no request yet.
    EXPECT_TRUE(Eval("QSaveGameSystem.InitialSaveGameAndProfileRequestDelayed(\"l1\", \"c1\", false)").ToBool());
    EXPECT_TRUE(saves.requests.empty());
    // A load already running ignores the request, and keeps the save pending.
    menus.loading = 1;
    Run("QMenu.RequestLoadMap()");
    EXPECT_TRUE(menus.calls.empty());
    // Saving is blocked while a load runs and allowed again as soon as the loading state is back
    // to 0.
    EXPECT_FALSE(Eval("QSaveGameSystem.CanSaveGame()").ToBool());
    menus.loading = 0;
    EXPECT_TRUE(Eval("QSaveGameSystem.CanSaveGame()").ToBool());
    Run("QMenu.RequestLoadMap()");
    ASSERT_EQ(saves.requests.size(), 1u);
    EXPECT_TRUE(saves.requests[0].initial);
    EXPECT_STREQ(saves.requests[0].level.GetText(), "l1");
    EXPECT_STREQ(saves.requests[0].checkpoint.GetText(), "c1");
    EXPECT_EQ(menus.calls, std::vector<std::string>{"RequestLoadMap"});
    // The pending save was used up by the load before, so this one goes through without a request.
    Run("QMenu.RequestLoadMap()");
    EXPECT_EQ(saves.requests.size(), 1u) << "performed once";

    // A profile save drops a pending initial save.
    Run("QSaveGameSystem.InitialSaveGameAndProfileRequestDelayed(\"l2\", \"c2\", true)");
    Run("QSaveGameSystem.SaveProfileRequest()");
    Run("QMenu.RequestLoadMap()");
    // One initial save from the first half and the profile save just made. A third request would
    // be the dropped save for l2.
    ASSERT_EQ(saves.requests.size(), 2u);
    EXPECT_EQ(saves.requests[1].kind, 1);
}

TEST_F(ScriptSavesMenusTest, SaveWriterMetadataAndRefusal)
{
    // The writer takes these three fields from the save system's current request; the script
    // passes nothing but the level name.
    saves.current.initial = true;
    saves.current.finalSave = true;
    saves.current.checkpoint = String("gate");
    // The root function, not q_World's of the same name.
    Run("function GetDifficulty() { return 3 }");
    // The two functions answer 3 and 1, so the difficulty line shows which one was called.
    Run("q_World <- { GetDifficulty = function() { return 1 } }");
    EXPECT_TRUE(Eval("QSaveGameSystem.CreateSaveWriter(\"Level_A\")").ToBool());
    EXPECT_EQ(saves.beganKind, 0);
    // The order of the lines is part of the check. The level name is stored in lower case: Level_A
    // becomes level_a.
    EXPECT_EQ(saves.meta, (std::vector<std::string>{"area_initial=1", "level=level_a", "checkpoint=gate",
                                                     "difficulty=3", "final_save=1"}));
    // A buffer exists: refused, metadata left alone.
    EXPECT_FALSE(Eval("QSaveGameSystem.CreateSaveWriter(\"other\")").ToBool());
    EXPECT_FALSE(Eval("QSaveGameSystem.CreateProfileWriter()").ToBool());
    // The fake clears its list only on a successful start, so five lines mean that neither refused
    // call cleared it or added to it.
    EXPECT_EQ(saves.meta.size(), 5u);

    // GetDifficulty failing or missing writes 0.
    saves.hasBuffer = false;
    // A fresh request is neither initial nor final, which gives area_initial=0 and no final_save
    // line at all.
    saves.current = SScriptSaveRequest();
    // An error thrown in the script's function must not stop the save; the writer goes on with 0.
    Run("::GetDifficulty = function() { throw \"no\" }");
    EXPECT_TRUE(Eval("QSaveGameSystem.CreateSaveWriter(\"b\")").ToBool());
    EXPECT_EQ(saves.meta[0], "area_initial=0");
    EXPECT_EQ(saves.meta[3], "difficulty=0");
    EXPECT_EQ(saves.meta.size(), 4u) << "no final_save";
    saves.hasBuffer = false;
    // Removing the slot leaves q_World's function in place, and 0 rather than 1 shows that it is
    // not used as a substitute.
    Run("delete ::GetDifficulty");
    EXPECT_TRUE(Eval("QSaveGameSystem.CreateSaveWriter(\"b\")").ToBool());
    EXPECT_EQ(saves.meta[3], "difficulty=0") << "no root GetDifficulty";
}

TEST_F(ScriptSavesMenusTest, WritersAppendWholeValuesOnly)
{
    // Stands in for CreateSaveWriter, so the bytes start empty and no metadata is involved.
    saves.hasBuffer = true;
    EXPECT_TRUE(Eval("QSaveGameSystem.Write(\"abc\")").ToBool());
    Run("QSaveGameSystem.WriteBinaryMarker()");
    EXPECT_EQ(saves.bytes_, "abcBIN");
    EXPECT_TRUE(Eval("QSaveGameSystem.WriteObject([1, 2])").ToBool());
    // Offset 6 is just past abcBIN. Objects in the buffer carry the same four-byte marker as value
    // files.
    EXPECT_EQ(saves.bytes_.substr(6, 4), std::string("\x0D\xF0\xAD\xBA", 4));
    const std::string before = saves.bytes_;
    // A value the writer refuses leaves the buffer as it was (no marker).
    Run("q_cycle <- [1]; q_cycle.append(q_cycle)");
    EXPECT_FALSE(Eval("QSaveGameSystem.WriteObject(q_cycle)").ToBool());
    EXPECT_EQ(saves.bytes_, before);
    // A buffer that refuses the bytes: nothing of the value stays either.
    saves.limit = saves.bytes_.size() + 6;
    // Six free bytes have room for the four-byte marker but not for the six-element array. Sending
    // the marker on its own would leave it stranded in the buffer, so marker and value must go in
    // one append.
    EXPECT_FALSE(Eval("QSaveGameSystem.WriteObject([1, 2, 3, 4, 5, 6])").ToBool());
    EXPECT_EQ(saves.bytes_, before);
}

TEST_F(ScriptSavesMenusTest, TemporaryScriptFilesAreRemovedDownFromTheCount)
{
    const auto folder = std::filesystem::temp_directory_path() / ("corv-sqbin-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    CFileSystem files{String(folder.string().c_str())};
    m_api.GetState().SetFiles(&files);
    // Four files, 0 to 3, while the count set next is 2. Number 3 lies above the count and has to
    // survive.
    for (int n = 0; n <= 3; ++n)
        files.CreateVirtualFile(String::Format("profiles\\player\\SQBIN#%d.sqbin", n), "x", 1);
    saves.sqbin = 2;
    Run("QSaveGameSystem.DeleteTempSQBINfiles()");
    // Files 2, 1 and 0 are removed and the count ends at -1, the value for no files left.
    EXPECT_EQ(saves.sqbin, -1);
    EXPECT_EQ(saves.readerDrops, 1);
    // Deleting answers false when there is nothing to delete, so it serves as a test for absence.
    for (int n = 0; n <= 2; ++n)
        EXPECT_FALSE(files.DeleteVirtualFile(String::Format("profiles\\player\\SQBIN#%d.sqbin", n))) << n;
    // With a count of -1 no file is touched.
    Run("QSaveGameSystem.DeleteTempSQBINfiles()");
    // True means that the file was still there, after the run from 2 and after the run with
    // nothing to do.
    EXPECT_TRUE(files.DeleteVirtualFile(String("profiles\\player\\SQBIN#3.sqbin")));
    std::filesystem::remove_all(folder);
}

TEST_F(ScriptSavesMenusTest, TheFakesKeepTheAdaptersContracts)
{
    // Shared checks that pin down how these services behave. If a fake drifted from them, the
    // tests built on it could pass on behaviour the scripts will not meet.
    ExpectLoadingLevelNameContract(menus);
    ExpectMetaValueContract(saves);
}

TEST_F(ScriptSavesMenusTest, CreatureStatesNeedAWorldAgentWithASkinnedMesh)
{
    EXPECT_FALSE(Eval("QSaveGameSystem.SaveCreatureAnimationState(1)").ToBool()) << "no world";

    CWorldFixture fixture;
    std::unique_ptr<CWorld> world = fixture.MakeWorld();
    m_api.SetWorld([&world] { return world.get(); });
    // The world owns its entities.
    auto* skinned = new CTestEntity(*world, TYPE_MESH | TYPE_SKINNEDMESH);
    auto* staticMesh = new CTestEntity(*world, TYPE_MESH | TYPE_STATICMESH);
    skinned->AttachToWorld(*world);
    staticMesh->AttachToWorld(*world);
    // Three agents with three bodies: a skinned mesh, a static mesh, and none. Only the first has
    // an animation state to save.
    CFakeAgent creature(1), prop(2), bare(3);
    creature.controlled = skinned;
    prop.controlled = staticMesh;
    for (CFakeAgent* agent : {&creature, &prop, &bare})
        world->AddAgent(agent);
    // The fake now agrees to everything, so each false below is the script function's own refusal.
    saves.saveCreature = saves.loadCreature = true;

    // (agent, save answer, load answer without "bindata", with it)
    struct SCase
    {
        int32_t agent;
        bool saved;
        bool loadedWithoutData;
        bool loadedWithData;
    };
    // Id 9 belongs to no agent. Agent 1 is the one row that succeeds, and its load still needs the
    // load reader.
    const SCase cases[] = {{1, true, false, true}, {2, false, false, false}, {3, false, false, false},
                           {9, false, false, false}};
    for (const SCase& c : cases)
    {
        const std::string id = std::to_string(c.agent);
        saves.loadReader = false;
        EXPECT_EQ(Eval("QSaveGameSystem.SaveCreatureAnimationState(" + id + ")").ToBool(), c.saved) << id;
        EXPECT_EQ(Eval("QSaveGameSystem.LoadCreatureAnimationState(" + id + ")").ToBool(), c.loadedWithoutData) << id;
        saves.loadReader = true;
        EXPECT_EQ(Eval("QSaveGameSystem.LoadCreatureAnimationState(" + id + ")").ToBool(), c.loadedWithData) << id;
    }
    // Of twelve script calls two reached the save system: agent 1's save and its load with a
    // reader. The others were turned away before that.
    EXPECT_EQ(saves.creatureCalls, (std::vector<int32_t>{1, 1}));
    // The agents live on the stack and are destroyed before the world, so the world must let go of
    // them first.
    for (CFakeAgent* agent : {&creature, &prop, &bare})
        world->RemoveAgent(agent);
    m_api.SetWorld(nullptr);
}

TEST_F(ScriptSavesMenusTest, MenuNativesForwardTheirArguments)
{
    struct SCase
    {
        const char* statement;
        const char* call;
    };
    // The flags of PlayVideo print as 1010: true, false, true, false in argument order. Some calls
    // do not match one to one: Reset(true) sets both close flags, LoadingTick(0.5) fills in -1 for
    // the second value, and the 99 given to AddSubtitle does not reach the menus.
    const SCase cases[] = {
        {"QMenu.Start(\"options\", 2)", "StartPage options 2"},
        {"QMenu.Reset(true)", "CloseMenu 11"},
        {"QMenu.SetCurrentMenuWindowPosition(640.0, 360.0)", "Position 640 360"},
        {"QMenu.PlayVideo(\"cut\", 0.5, true, false, true, false, 3, true, 4, 0.25)",
         "PlayVideo cut 0.5 1010 3 1 4 0.25"},
        {"QMenu.StopVideo()", "StopVideo 0"},
        // Without a translation table a key stands for itself.
        {"QMenu.AddMessage(\"UI_key\", 5)", "AddMessage UI_key 0 5 []"},
        {"QMenu.AddSubtitle(\"UI_key\", 5, 99)", "AddMessage UI_key 0 5 []"},
        {"QMenu.AchievementUnlocked(\"a\", \"t\", 2, true)", "Achievement a t 2"},
        {"QMenu.AchievementLocked(\"a\", 3)", "Locked a 3"},
        // The key goes to the menus untranslated: they read "LOC:" themselves.
        {"QMenu.GetLocStringDefaultTime(\"LOC:UI_key\")", "TextTime LOC:UI_key"},
        {"QSystem.GetLocStringDefaultTime(\"two words\")", "TextTime two words"},
        {"QMenu.CreateFloatingMessage(\"UI_f\", 9)", "Floating UI_f UI_f 9"},
        {"QMenu.SetGameStatus(\"UI_s\")", "Status UI_s"},
        {"QMenu.LoadingTick(0.5)", "LoadingTick 0.5 -1"},
        {"QMenu.LoadingTickProgress(0.25, 2.0)", "LoadingTick 0.25 2"},
        {"QMenu.LoadingStart(false)", "LoadingStart 0"},
        {"QMenu.RequestLoadWorld(true)", "RequestLoadWorld 1"},
        {"QMenu.SetLoadingLevelName(\"sample\")", "LevelName sample"},
    };
    for (const SCase& c : cases)
    {
        // Cleared for each case, so comparing the whole list also catches an extra call.
        menus.calls.clear();
        Run(c.statement);
        EXPECT_EQ(menus.calls, std::vector<std::string>{c.call}) << c.statement;
    }
    EXPECT_FALSE(Eval("QMenu.Start(\"x\", 0)").ToBool()) << "the manager's answer";
    EXPECT_EQ(Eval("QMenu.CreateFloatingMessage(\"k\", 0)").ToInteger(), 7);
    EXPECT_FLOAT_EQ(Eval("QSystem.GetLocStringDefaultTime(\"k\")").ToFloat(), 3.5f);
    EXPECT_EQ(ValueText(Eval("QMenu.GetVideoToPlay()")), "intro");
    EXPECT_FALSE(Eval("QMenu.IsPadOriented()").ToBool());
    EXPECT_FALSE(Eval("QMenu.HasLocString(\"UI_key\")").ToBool()) << "no translation table";

    menus.calls.clear();
    // Both flag values lead to the same plain LoadingStop, and the script gets 0 back either way.
    for (const char* flag : {"true", "false"})
        EXPECT_FLOAT_EQ(Eval(std::string("QMenu.LoadingStop(") + flag + ")").ToFloat(), 0.0f);
    EXPECT_EQ(menus.calls, (std::vector<std::string>{"LoadingStop", "LoadingStop"}));
    menus.calls.clear();
    // These exist for scripts to call but must leave the menus untouched.
    Run("QMenu.DeleteFloatingMessage(7); QMenu.ObjectiveRemoved(\"k\", \"Available\"); "
        "QMenu.WorldDeletePendingEntities()");
    EXPECT_TRUE(menus.calls.empty());
    EXPECT_FLOAT_EQ(Eval("QMenu.GetAchievementsAnimSpeed()").ToFloat(), 1.0f);
    EXPECT_FLOAT_EQ(Eval("QMenu.FloatingMessageTime(123)").ToFloat(), 0.0f);
}
}
