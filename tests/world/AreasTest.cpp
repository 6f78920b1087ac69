// Areas and map states: loading from a name and from the scripts' tables,
// the layer records, state changes with their two steps and hooks, and the
// map cache with the geometry's own reference counts.
#include "WorldTestFixture.h"

#include "support/RecordingMessageSink.h"
#include "script/ScriptSystem.h"
#include "support/ScriptRecorder.h"
#include "support/WorldAreaFakes.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{
// The names are copied into std::string so that ElementsAre can compare them with plain literals.
// Their order is kept, so the checks built on this also fix the order in which the world lists its
// names.
std::vector<std::string> Texts(const TDynArray<String>& names)
{
    std::vector<std::string> texts;
    for (const String& name : names)
        texts.push_back(name.GetText());
    return texts;
}

// Each test gets a fresh world whose geometry comes from files, so an area can be loaded once
// WriteArea has made it and fails otherwise. Tests hand Squirrel source to Eval or LoadDelayed and
// then read the outcome from the world, from the recording fakes in fixture and from sink. The
// world is declared last and so would be destroyed first, while the services it was given still
// exist; TearDown keeps to the same order.
class AreasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A mesh made through this hook is a CTestStaticMesh, which is what makes the unchecked
        // static_cast in Mesh() valid. With another kind of mesh here, reading sceneAdds or
        // sceneRemoves would be undefined.
        fixture.kinds.makeMesh = [](CWorld& world) { return new CTestStaticMesh(world); };
        SWorldServices services = fixture.Services();
        services.geometry = &files.Geometry();
        world = std::make_unique<CWorld>(fixture.jobs, fixture.system, services);
        // The camera is an entity of the world too, so the entity counts further down include it:
        // 1 with no area left, 3 with two areas.
        world->CreateCamera();
    }
    void TearDown() override { world.reset(); }

    // The script value of a Squirrel expression.
    CScriptObject Eval(const std::string& expression)
    {
        // Squirrel's <- creates the root slot or replaces what it held, so one name serves any
        // number of evaluations. The text must be an expression, since it is placed in
        // parentheses.
        recorder.Run("::__value <- (" + expression + ");");
        return CScriptObject::GetRootTable().GetValue("__value");
    }
    // Areas levels/l01/areaN for the names given, written as meshes unless
    // listed as missing.
    std::string Areas(std::initializer_list<int> areas, std::initializer_list<int> missing = {})
    {
        std::string list = "[";
        for (int area : areas)
        {
            const std::string path = "levels/l01/area" + std::to_string(area);
            // A missing area gets no file but stays in the list, so the indices of the areas after
            // it do not move. Areas({1, 2, 3}, {2}) writes area1 and area3 and still returns three
            // paths. The comma after the last path is accepted by Squirrel.
            if (std::find(missing.begin(), missing.end(), area) == missing.end())
                files.WriteArea(path);
            list += "\"" + path + "\",";
        }
        return list + "]";
    }
    void LoadDelayed(const std::string& areas, const std::string& states, const char* initial)
    {
        world->LoadAreaGeometryDelayed(Eval(areas), Eval(states), String(initial), String(), String());
    }
    const SMapStateLayer* Layer(const char* name) { return world->FindLayer(String(name)); }
    // The argument is the position in the area list, counted from 0, not the number in the path:
    // after Areas({1, 2, 3}), Mesh(0) is levels/l01/area1. A slot whose area failed holds null,
    // and the cast passes that on.
    CTestStaticMesh* Mesh(uint32_t area) { return static_cast<CTestStaticMesh*>(world->GetAreaGeometry()[area]); }
    // A slot has three conditions: null after a failed load, a mesh without geometry while its
    // state is not current, and a mesh with geometry. This tells the last from the other two;
    // tests that need to separate those look at Mesh() as well.
    bool Loaded(uint32_t area) { return Mesh(area) != nullptr && Mesh(area)->GetGeometry() != nullptr; }

    CScriptRecorder recorder;
    CAreaFiles files;
    CWorldFixture fixture;
    CRecordingMessageSink sink;
    std::unique_ptr<CWorld> world;
};
} // namespace

TEST_F(AreasTest, AOneAreaLevelLoadsByName)
{
    files.WriteArea("levels/one");
    const uint32_t id = world->LoadAreaGeometry(String("levels/one"));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(world->GetEntity(id), &Mesh(0)->GetEntity());
    EXPECT_TRUE(Loaded(0));
    // The flag is masked out before the comparison, so the mesh may carry other flags without
    // failing the test.
    EXPECT_EQ(Mesh(0)->GetFlags() & IWorldStaticMesh::FLAG_AREA_GEOMETRY, IWorldStaticMesh::FLAG_AREA_GEOMETRY);
    EXPECT_TRUE(Mesh(0)->IsAttached());
    EXPECT_STREQ(world->GetLevelName().GetText(), "levels/one");
    EXPECT_EQ(fixture.shell.level, "levels/one");
    // A level loaded by name brings no state table, so the built-in state "*" becomes the current
    // one.
    EXPECT_EQ(fixture.shell.mapState, "*");
    EXPECT_THAT(fixture.sectors.loads, ElementsAre("levels/one"));
    EXPECT_THAT(fixture.foliage.loads, ElementsAre("levels/one"));

    // A mesh that cannot be loaded: no entity, the name and state stay.
    EXPECT_EQ(world->LoadAreaGeometry(String("levels/missing")), 0u);
    // The failed load has already replaced the first level's name in the list, and its slot exists
    // but is null. A caller therefore has to go by the returned 0, not by the length of the lists.
    EXPECT_THAT(Texts(world->GetAreaNames()), ElementsAre("levels/missing"));
    EXPECT_STREQ(world->GetCurrentMapStateName().GetText(), "*");
    EXPECT_EQ(world->GetAreaGeometry()[0], nullptr);
    // The first level's mesh and the failed one both left the registry.
    world->DeletePendingObjects();
    EXPECT_EQ(world->GetEntityCount(), 1u);  // the camera
}

TEST_F(AreasTest, DelayedLoadReadsTheMapStateTables)
{
    // The three states show the accepted forms: A is a bare array of sections, B a table with
    // Sections, Precache and Water, and C a table that leaves the optional keys out.
    LoadDelayed(Areas({1, 2, 3}),
                "{ A = [0, 2], B = { Sections = [1], Precache = [\"lamp\"], Water = { Enabled = true } },"
                "  C = { Sections = [2] } }",
                "A");
    // The name comes from the directory of the areas with its last part repeated: levels/l01/area1
    // gives levels/l01/l01.
    EXPECT_STREQ(world->GetLevelName().GetText(), "levels/l01/l01");
    const SMapStateLayer* a = Layer("A");
    const SMapStateLayer* b = Layer("B");
    const SMapStateLayer* c = Layer("C");
    ASSERT_TRUE(a && b && c);
    // Sections are a bit mask over the area list: [0, 2] gives 1 + 4 = 5, and B's [1] gives 2.
    EXPECT_EQ(a->sections, 5u);
    // A bare array has water switched on, while a table has to ask for it: C has no Water key and
    // is expected without water.
    EXPECT_TRUE(a->water);
    EXPECT_EQ(b->sections, 2u);
    EXPECT_TRUE(b->water);
    EXPECT_THAT(Texts(b->objectNames), ElementsAre("lamp"));
    EXPECT_FALSE(c->water);
    // The names a state lists under Precache are gathered in the built-in "*" as well, whereas the
    // built-in "#" has no sections.
    EXPECT_THAT(Texts(Layer("*")->objectNames), ElementsAre("lamp"));
    EXPECT_EQ(Layer("#")->sections, 0u);
    // State A: areas 0 and 2 loaded, area 1 made but not loaded.
    EXPECT_TRUE(Loaded(0));
    EXPECT_FALSE(Loaded(1));
    EXPECT_NE(Mesh(1), nullptr);
    EXPECT_TRUE(Loaded(2));
    EXPECT_TRUE(world->IsCurrentLayerWaterEnabled());
    EXPECT_EQ(fixture.shell.mapState, "A");
}

TEST_F(AreasTest, TablesOfTheWrongShapeDegradeAsTheRulesSay)
{
    struct SCase
    {
        const char* what;
        std::string areas;
        std::string states;
        const char* initial;
        const char* currentName;  // null: nothing loaded at all
        uint64_t currentSections;
        uint32_t layers;
    };
    const std::string areas = Areas({1, 2});
    // The layer count includes the built-in "*" and "#", so one valid script state makes 3. An
    // unknown initial state falls back to "#". Indices wrap at 64: 64 becomes bit 0 and -1 becomes
    // bit 63. Floats are cut towards zero, so 1.9 and -0.5 give bits 1 and 0, together 3; rounding
    // down would have sent -0.5 to bit 63. The text "oops" makes no layer, which leaves "*", "#"
    // and B.
    const SCase cases[] = {
        {"unknown initial state", areas, "{ A = [0] }", "Z", "#", 0, 3},
        {"index 64 is bit 0, -1 bit 63", areas, "{ A = [64, -1] }", "A", "A", 1u | (uint64_t(1) << 63), 3},
        {"a state of another kind", areas, "{ A = \"oops\", B = [1] }", "B", "B", 2, 3},
        {"a float is truncated", areas, "{ A = [1.9, -0.5] }", "A", "A", 3, 3},
        {"a state named like a built-in one", areas, "{ [\"*\"] = [0] }", "*", "*", ~uint64_t(0), 3},
        {"areas are no array", "\"levels/l01/area1\"", "{ A = [0] }", "A", nullptr, 0, 0},
        {"an empty area list", "[]", "{ A = [0] }", "A", nullptr, 0, 0},
        {"map states are no table", areas, "[0]", "A", nullptr, 0, 0},
    };
    for (const SCase& c : cases)
    {
        // The cases run one after another in the same world, so a refused load must also have
        // cleared the layers and area names of the case before it.
        LoadDelayed(c.areas, c.states, c.initial);
        EXPECT_EQ(world->GetLayers().Count(), c.layers) << c.what;
        if (c.currentName == nullptr)
        {
            EXPECT_TRUE(world->GetAreaNames().Empty()) << c.what;
            continue;
        }
        EXPECT_STREQ(world->GetCurrentMapStateName().GetText(), c.currentName) << c.what;
        EXPECT_EQ(world->GetCurrentSections(), c.currentSections) << c.what;
    }
    // The built-in "*" is found first; the script's copy comes after it.
    LoadDelayed(areas, "{ [\"*\"] = [0] }", "A");
    EXPECT_EQ(Layer("*")->sections, ~uint64_t(0));
}

// What names no area (NaN, an infinity, a float past the integers, a text)
// is left out of its state's sections, said once per state.
TEST_F(AreasTest, SectionNumbersThatAreNotValidAreLeftOutInOneLine)
{
    LoadDelayed(Areas({1, 2}), "{ A = [1, 0.0 / 0.0, \"x\", 1e30, -1e30], B = { Sections = [0, 1e300] }, C = [0] }",
                "A");
    // Of A's five entries 1 is valid and gives bit 1, while the other four are dropped. One bad
    // entry does not cost the state its good ones.
    EXPECT_EQ(Layer("A")->sections, 2u);
    EXPECT_EQ(Layer("B")->sections, 1u);
    EXPECT_EQ(Layer("C")->sections, 1u);
    EXPECT_EQ(world->GetCurrentSections(), 2u);
    // One line for A and one for B; C has nothing to report and adds none.
    ASSERT_EQ(sink.lines.size(), 2u);
    // The expected text stops before the first rejected value, a NaN, because its printed form
    // differs between platforms. In B the value 1e300 is beyond single precision and shows as inf.
    EXPECT_EQ(sink.Count("Level \"levels/l01/l01\", map state \"A\": section numbers that are not valid are left "
                         "out (4, the first "),
              1u);
    EXPECT_EQ(sink.Count("map state \"B\": section numbers that are not valid are left out (1, the first inf)"), 1u);
}

TEST_F(AreasTest, AFailedAreaKeepsItsSlotAndTheOthersTheirBits)
{
    LoadDelayed(Areas({1, 2, 3}, {2}), "{ All = [0, 1, 2], Last = [2] }", "All");
    ASSERT_EQ(world->GetAreaGeometry().Count(), 3u);
    EXPECT_TRUE(Loaded(0));
    EXPECT_EQ(Mesh(1), nullptr);
    EXPECT_TRUE(Loaded(2));
    // The failed mesh left the registry: camera and two areas remain.
    world->DeletePendingObjects();
    EXPECT_EQ(world->GetEntityCount(), 3u);

    // Bit 2 still names the third area.
    EXPECT_EQ(world->ChangeMapStateRequest(String("Last"), true, 0), 2);
    EXPECT_TRUE(world->UnloadMapStateStep());
    EXPECT_FALSE(Loaded(0));
    EXPECT_TRUE(Loaded(2));
    // False, because the area that Last needs stayed loaded through the unload step and nothing is
    // left to load. The state's name changes all the same.
    EXPECT_FALSE(world->LoadMapStateStep());
    EXPECT_STREQ(world->GetCurrentMapStateName().GetText(), "Last");
}

TEST_F(AreasTest, MoreThanSixtyFourAreasLoadTheFirstSixtyFour)
{
    std::string list = "[";
    for (int i = 0; i < 65; ++i)
        list += "\"levels/many/area" + std::to_string(i) + "\",";
    list += "]";
    // Files exist for the two areas that the state names, the first and the last that a 64-bit
    // section mask can address. The sixty-fifth path gets no slot at all.
    files.WriteArea("levels/many/area0");
    files.WriteArea("levels/many/area63");
    LoadDelayed(list, "{ All = [0, 63] }", "All");
    EXPECT_EQ(world->GetAreaNames().Count(), 64u);
    EXPECT_EQ(world->GetAreaGeometry().Count(), 64u);
    EXPECT_TRUE(Loaded(0));
    EXPECT_TRUE(Loaded(63));
    // The message has to give the length of the script's list, 65, not the 64 that were kept, and
    // it has to come once.
    EXPECT_EQ(std::count_if(sink.lines.begin(), sink.lines.end(),
                            [](const std::string& line) { return line.find("65 areas") != std::string::npos; }),
              1);
}

TEST_F(AreasTest, RequestsAnswerByTheirSections)
{
    LoadDelayed(Areas({1, 2}), "{ A = [0], Same = [0], B = [1] }", "A");
    struct SCase
    {
        const char* name;
        int32_t loadingState;
        int32_t answer;
        const char* currentAfter;
    };
    // The order matters, as the cases share one world: the rename to Same is the state from which
    // the next three start. Answers are 0 for a refusal, 1 when the wanted sections are already
    // current and 2 when a change begins.
    const SCase cases[] = {
        {"A", 0, 1, "A"},     // the current state: nothing happens
        {"Same", 0, 1, "Same"},  // same sections: renamed at once
        {"Nope", 0, 0, "Same"},  // no such state
        {"B", 6, 0, "Same"},     // refused while loading
        {"B", 0, 2, "Same"},     // other sections: a change starts
    };
    for (const SCase& c : cases)
    {
        fixture.menus.loadingState = c.loadingState;
        EXPECT_EQ(world->ChangeMapStateRequest(String(c.name), true, 7), c.answer) << c.name;
        EXPECT_STREQ(world->GetCurrentMapStateName().GetText(), c.currentAfter) << c.name;
    }
    // The request that started a change reached the menus, with its second and third arguments
    // passed on as given. The current name remains Same until the steps run, and the requested
    // name holds B meanwhile.
    ASSERT_EQ(fixture.menus.mapStateChanges.size(), 1u);
    EXPECT_EQ(fixture.menus.mapStateChanges[0], std::make_pair(true, 7));
    EXPECT_STREQ(world->GetRequestedMapStateName().GetText(), "B");
    // The recorder heard every request made while not loading.
    EXPECT_THAT(fixture.shell.mapStateRequests, ElementsAre("A", "Same", "Nope", "B"));
}

TEST_F(AreasTest, StateChangesMoveReferencesThroughTheMapCache)
{
    LoadDelayed(Areas({1, 2, 3}), "{ X = [0, 1], Y = [1, 2] }", "X");
    // The pointer is kept to follow one resource's count through the test. It is read even after
    // the count has reached 0, so the test relies on the object itself staying in place.
    CGeometryRes* first = Mesh(0)->GetGeometry();
    ASSERT_NE(first, nullptr);
    // A cached area keeps its geometry when its state goes.
    TDynArray<String> names;
    names.PushBack(String("levels/l01/area1"));
    EXPECT_TRUE(world->CacheMap(names));
    // False, as the area is in the cache already. No second reference is taken, so the count stays
    // at 2: one for the mesh and one for the cache.
    EXPECT_FALSE(world->CacheMap(names));
    EXPECT_EQ(first->GetRefCount(), 2);

    ASSERT_EQ(world->ChangeMapStateRequest(String("Y"), false, 0), 2);
    EXPECT_TRUE(world->UnloadMapStateStep());
    // Area 0 unloaded and uncached: its geometry has no reference left.
    EXPECT_EQ(first->GetRefCount(), 0);
    // The mesh itself stays in its slot and has merely left the scene, which is why its counter
    // can still be read.
    EXPECT_EQ(Mesh(0)->sceneRemoves, 1);
    EXPECT_TRUE(world->LoadMapStateStep());
    EXPECT_EQ(Mesh(2)->sceneAdds, 1);
    CGeometryRes* third = Mesh(2)->GetGeometry();
    // The mesh's reference and the cache's.
    EXPECT_EQ(third->GetRefCount(), 2);
    // Y names areas 1 and 2, so the mask is 2 + 4 = 6.
    EXPECT_EQ(world->GetCurrentSections(), 6u);

    // Loading an area the cache holds already replaces the entry and gives
    // back its reference.
    ASSERT_EQ(world->ChangeMapStateRequest(String("X"), false, 0), 2);
    world->UnloadMapStateStep();
    EXPECT_EQ(third->GetRefCount(), 0);
    // Caching between the two steps leaves the cache as the sole holder, count 1. The load step
    // then adds the mesh's reference and that of the new entry and drops the old entry's: 1 + 2 -
    // 1 = 2. Without that release the count would creep up with each change of state.
    world->CacheMap(names);
    EXPECT_EQ(first->GetRefCount(), 1);
    world->LoadMapStateStep();
    EXPECT_EQ(first->GetRefCount(), 2);

    // The cache survives an unload and goes with CleanMapCache.
    world->UnloadAreaGeometry();
    world->DeletePendingObjects();
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(world->UncacheMap(TDynArray<String>()), 2);
    world->CleanMapCache();
    EXPECT_EQ(first->GetRefCount(), 0);
    EXPECT_TRUE(world->GetMapCache().Empty());
}

TEST_F(AreasTest, HooksReachTheStateObjectsAndTemplates)
{
    recorder.Record("ChangeMapState");
    // The three Precache names take different routes: door is found as an object through qm_Area,
    // spawner as a template, and ghost by neither, so it must be passed over without a call or an
    // error.
    recorder.Run(R"(
        ::q_World <- { qm_Area = {
            function GetObjectByName(name, flag) { return name == "door" ? ::door : null; } } };
        ::door <- { function OnMapStateLoad(f) { ::__record("door.OnMapStateLoad", this, [f.tostring()]); }
                    function OnMapStateUnload(f) { ::__record("door.OnMapStateUnload", this, [f.tostring()]); } };
        ::templates <- { function GetTemplate(name) {
            return name == "spawner" ? { ChangeMapState = ::ChangeMapState } : null; } };
    )");
    recorder.GetScripts().RegisterWorld(CScriptObject::GetRootTable().GetValue("q_World"));
    recorder.GetScripts().RegisterTemplatesManager(CScriptObject::GetRootTable().GetValue("templates"));
    LoadDelayed(Areas({1, 2}), "{ X = [0], Y = { Sections = [1], Precache = [\"door\", \"ghost\", \"spawner\"] } }",
                "X");
    // Whatever was recorded during the initial load is dropped, so the indices below start with
    // the state change.
    recorder.ClearCalls();
    ASSERT_EQ(world->ChangeMapStateRequest(String("Y"), false, 0), 2);
    world->UnloadMapStateStep();
    world->LoadMapStateStep();
    world->OnMapStateUnload(String("Y"));
    const auto calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].function, "door.OnMapStateLoad");
    EXPECT_THAT(calls[0].arguments, ElementsAre("false"));
    EXPECT_EQ(calls[1].function, "ChangeMapState");
    // The template's function runs with the root table as its this, not with the template. Its
    // second argument tells loading (true) from unloading (false).
    EXPECT_EQ(calls[1].self, "root");
    EXPECT_EQ(calls[1].arguments[1], "true");
    EXPECT_EQ(calls[2].function, "door.OnMapStateUnload");
    EXPECT_EQ(calls[3].arguments[1], "false");
    EXPECT_FALSE(Layer("Y")->loaded);

    // The empty name does nothing; an unknown one gets an empty loaded layer.
    world->OnMapStateUnload(String());
    world->OnMapStateLoad(String("fresh"));
    ASSERT_NE(Layer("fresh"), nullptr);
    EXPECT_TRUE(Layer("fresh")->loaded);
    EXPECT_EQ(recorder.Calls().size(), 4u);
}

TEST_F(AreasTest, UnloadingForgetsTheLevelButNotTheCache)
{
    LoadDelayed(Areas({1}), "{ A = [0] }", "A");
    CTestMirror* mirror = new CTestMirror(*world, Vec4(0, 0, 1, 0));
    world->SetLocalMirror(mirror, true, true);
    TDynArray<String> layers;
    world->CollectLayerNames(layers);
    // The layers are A and the two built-in ones. They are counted here because the unload empties
    // the list.
    EXPECT_EQ(layers.Count(), 3u);
    world->UnloadAreaGeometry();
    EXPECT_TRUE(world->GetAreaNames().Empty());
    EXPECT_TRUE(world->GetLayers().Empty());
    EXPECT_TRUE(world->GetLevelName().IsEmpty());
    EXPECT_EQ(world->GetActiveMirror(), nullptr);
    EXPECT_EQ(fixture.shell.level, "");
    EXPECT_EQ(fixture.sectors.clears, 1 + 1);  // the load's own unload, then this one
    // The sections stay as they were.
    EXPECT_EQ(world->GetCurrentSections(), 1u);
}

TEST_F(AreasTest, ADeveloperCanSpawnAnAreaMeshBeforeTheCamera)
{
    files.WriteArea("levels/extra");
    CEntity* spawned = world->SpawnAreaMeshAtCamera(String("levels/extra"));
    ASSERT_NE(spawned, nullptr);
    EXPECT_TRUE(spawned->IsAttached());
    // The spawned mesh takes a slot in the area geometry although no level was loaded.
    EXPECT_EQ(world->GetAreaGeometry().Count(), 1u);
    EXPECT_EQ(world->SpawnAreaMeshAtCamera(String("levels/none")), nullptr);
}
