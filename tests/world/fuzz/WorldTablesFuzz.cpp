// Arbitrary bytes read as a binary script value (the format of save games
// and value files) and handed, whatever came out, to the world's readers of
// script tables: the animation events' parser (the value and its "Events"),
// the delayed area load (its "Areas", "MapStates" and "InitialMapState"),
// a map-state change through both steps, and a path mover set up from the
// value that then runs a few frames. Whatever the input, each must end
// without a fault and leave the world whole.

#include "app/JobManager.h"
#include "app/System.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "script/ReadScriptValueFromMemory.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "world/AnimPathManager.h"
#include "world/AnimationEvents.h"
#include "world/AreaMeshStandIn.h"
#include "world/World.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
class CSilentSink : public IMessageSink
{
public:
    void OnMessage(const char*) override {}
};

class CKinds : public IWorldEntityKinds
{
public:
    IWorldStaticMesh* NewStaticMesh(CWorld& world) override { return new CAreaMeshStandIn(world); }
};

// One host and world for the whole run (the harness has no teardown).
struct SFuzzWorld
{
    SFuzzWorld()
        : files(String(std::filesystem::temp_directory_path().string().c_str())), scripts(&files)
    {
        SetMessageSink(&sink);
        scripts.Start();
        SWorldServices services;
        services.entityKinds = &kinds;
        world = std::make_unique<CWorld>(jobs, system, services);
    }
    CSilentSink sink;
    CFileSystem files;
    CScriptSystem scripts;
    CSystem system;
    CJobManager jobs;
    CKinds kinds;
    std::unique_ptr<CWorld> world;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzWorld* fuzz = new SFuzzWorld();
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    if (!ReadScriptValueFromMemory(vm, data, size))
        return 0;
    CScriptObject value;
    value.AttachToStackObject(-1);
    sq_poptop(vm);
    CWorld& world = *fuzz->world;

    CAnimationEventsContainer container(false);
    container.Parse(value);
    container.Parse(value.GetValue("Events"));
    container.ScaleTimes(2.0f);

    const char* initial = value.GetString("InitialMapState");
    world.LoadAreaGeometryDelayed(value.GetValue("Areas"), value.GetValue("MapStates"),
                                  String(initial != nullptr ? initial : ""), String(), String());
    if (world.GetAreaGeometry().Count() > kMaxAreas || world.GetAreaGeometry().Count() != world.GetAreaNames().Count())
        std::abort();
    for (const SMapStateLayer& layer : TDynArray<SMapStateLayer>(world.GetLayers()))
        if (world.ChangeMapStateRequest(layer.name, false, 0) == 2)
        {
            world.UnloadMapStateStep();
            world.LoadMapStateStep();
        }
    world.UnloadAreaGeometry();

    CAnimPathManager& paths = world.GetAnimPaths();
    const int32_t handle = paths.CreateFromTemplate(CScriptObject(), 3, value);
    paths.Activate(handle);
    for (int frame = 0; frame < 3; ++frame)
        paths.UpdateAnimPaths(0.25f);
    paths.SetProgress(handle, 0.5f, true, false);
    paths.GetDeltaFromNearestPoint3D(handle, 1.0f, 2.0f, 3.0f);
    paths.Delete(handle);
    world.GetAnimationEvents().ProcessEvents(world);
    world.DeletePendingObjects();
    return 0;
}
