// The game program: builds every subsystem's objects in start-up order, hands
// them to the application object through its services record, runs it and
// takes everything down in reverse order. The steps of the application
// object itself (Init, Start, frames, Shutdown) are CSystem's; this file only
// composes. program/README.md says how to wire a new subsystem in.
#include "app/CVarHandlers.h"
#include "app/CurvesAnimationService.h"
#include "app/DebugPhysicsCollisions.h"
#include "app/ErrorSystem.h"
#include "app/EventManager.h"
#include "app/JobManager.h"
#include "app/JobPackageServices.h"
#include "app/OptionFiles.h"
#include "app/ProgramEntry.h"
#include "app/Recorder.h"
#include "app/System.h"
#include "app/SystemJobHooks.h"
#include "app/ValueReaders.h"
#include "console/CConsole.h"
#include "console/CVarRegistry.h"
#include "core/QNSys.h"
#include "core/curves/CurvesManager.h"
#include "filesystem/CurveXML.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/FileSystemLocalizationFiles.h"
#include "filesystem/localisation/Localization.h"
#include "filesystem/packages/AsyncReader.h"
#include "filesystem/packages/PackedArchive.h"
#include "platform/win/MessageBoxFallback.h"
#include "platform/win/SdlBackend.h"
#include "platform/win/WinApi.h"
#include "program/AutoQuit.h"
#include "program/ConsoleWiring.h"
#include "program/EntityKindsStandIn.h"
#include "program/FileSystemService.h"
#include "program/InputWiring.h"
#include "program/JobManagerService.h"
#include "program/LevelArchiveService.h"
#include "program/LevelLoaderStandIn.h"
#include "program/MessageRouter.h"
#include "program/ProgramReport.h"
#include "program/ProgramSwitches.h"
#include "program/ResourceSystemService.h"
#include "program/ScriptService.h"
#include "program/SoundService.h"
#include "program/StandIns.h"
#include "program/RenderWiring.h"
#include "program/WorldService.h"
#include "program/WorldViews.h"
#include "resources/GeometryRes.h"
#include "resources/MaterialParamUpdater.h"
#include "resources/RenderServices.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSystem.h"
#include "script/SquirrelHost.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const SProgramSwitches switches = SProgramSwitches::FromEnvironment();
    win::MessageBoxFallback::SetDialogsDisabled(switches.noDialogs);
    CSquirrelHost::SetDeveloperOutput(switches.scriptOutput);

    // Guards the whole run: errors are counted and a crash is reported.
    CErrorSystem errorSystem;
    g_ErrorSystem = &errorSystem;
    errorSystem.Init();
    CMessageRouter messages;
    CProgramReport report(switches.report);
    CStandIns standIns;

    const std::string commandLine = JoinCommandLine(argc, argv);
    if (!ClaimSingleInstance(switches.instanceLock.empty() ? SINGLE_INSTANCE_MUTEX : switches.instanceLock.c_str()))
        return 0;
    if (!IsWindows7OrLater())
        win::MessageBoxA(nullptr, "Windows 7 or greater required", "Corvane", win::MB_ICONERROR);

    win::SdlBackend windowLayer;
    windowLayer.Init();
    win::InstallBackend(&windowLayer);

    // The application object, its event bus and the job workers.
    CSystem system;
    g_System = &system;
    system.GetClock().SetFixedStep(switches.fixedFrameSeconds);
    CEventManager events([&system] { return system.GetRealTime(); });
    system.SetEventManager(&events);
    CSystemJobHooks jobHooks(system);
    CJobManager jobs(&jobHooks);
    CJobManagerService jobService(jobs);
    CJobPackageServices packageServices(jobs, &jobHooks);
    Packages::CAsyncReader packageReader(&packageServices);

    // The window and the render device on the null GPU (the renderer's
    // stand-in).
    CRenderWiring render(system, switches.report);
    IRendererService& renderer = render.GetRendererService();
    standIns.Add("renderer (device, clear and present only)");
    report.AddSection("render", [&render](CReportWriter& out) { render.Report(out); });

    // The world, built on the Init thread, and its answers to the
    // subsystems below it.
    SWorldServices worldServices;
    worldServices.renderer = &renderer;
    CWorldService world(system, jobs, worldServices);
    world.SetShutdownReport(switches.report ? stderr : nullptr);
    CWorldInputView worldInputView(world);
    CWorldTextCamera worldTextCamera(world);
    standIns.Add("world's neighbours (null physics, frame record, scene renderer, visibility, sectors, foliage, "
                 "drawing, agents, 2D animation)");
    // Area meshes that hold their geometry and draw nothing.
    CEntityKindsStandIn entityKinds;
    world.GetServices().entityKinds = &entityKinds;
    standIns.Add("scene entities (area meshes without drawing)");
    CLevelLoaderStandIn levelLoader(world);
    standIns.Add("map command (the sample level built without its scripts)");
    report.AddSection("world", [&world, &levelLoader](CReportWriter& out) {
        world.Report(out);
        out.Line("levels built by the map stand-in %u, failed %u", levelLoader.GetLoadCount(),
                 levelLoader.GetFailedCount());
    });

    // The file system on the program's folder, with its archives. Every
    // relative path of the program resolves against that folder.
    QNSys::SetCurrentFolderToProgramFolder();
    if (switches.forceCrash)
        std::abort();
    CFileSystem fileSystem(CFileSystem::GetCurrentFolder());
    SetFileSystem(&fileSystem);
    fileSystem.SetArchiveOpener(CPackedArchive::MakeOpener(fileSystem, &packageReader, packageServices));
    fileSystem.RegisterDataArchives();
    RegisterValueReaders(fileSystem);
    CFileSystemService files(fileSystem, &packageReader);
    CLevelArchiveService levelArchives(fileSystem);
    report.AddSection("filesystem", [&fileSystem](CReportWriter& out) {
        out.Line("archives %u", fileSystem.GetArchiveCount());
    });

    // Localisation, curves, option files and the application's variable
    // handlers.
    CFileSystemLocalizationFiles localisationFiles(fileSystem);
    CLocalization localisation(&localisationFiles);
    SetLocalization(&localisation);
    CCurveXML curveFormat;
    CCurvesManager curves(&curveFormat);
    SetCurvesManager(&curves);
    CCurvesAnimationService animation(curves);
    IOptionFilesHooks optionHooks;
    COptionFiles options(localisation, fileSystem, system.GetLanguages(), optionHooks);
    world.GetServices().curves = &curves;
    CRecorderWorld recorderGame(world);
    CRecorder recorder(fileSystem, recorderGame);
    CWorldShell worldShell(recorder);
    world.GetServices().shell = &worldShell;
    CDebugCollisionWorld debugCollisionServices(system, world);
    std::unique_ptr<CDebugPhysicsCollisions> debugCollisions;
    SCVarHandlerTargets handlerTargets;
    handlerTargets.recorder = &recorder;
    handlerTargets.debugCollisions = &debugCollisions;
    handlerTargets.debugServices = &debugCollisionServices;
    SetCVarHandlerTargets(handlerTargets);
    standIns.Add("option-file hooks");
    standIns.Add("recorder game state (all but the camera)");
    standIns.Add("debug collision display (all but frames and entities)");

    // The script host.
    CScriptService scripts(fileSystem, &errorSystem);
    report.AddSection("script", [&scripts](CReportWriter& out) {
        CScriptSystem& host = scripts.GetScriptSystem();
        out.Line("initialised %s", host.IsInitialised() ? "yes" : "no");
        const char* error = host.IsStarted() ? host.GetLastError() : "";
        out.Line("last error \"%s\"", error != nullptr ? error : "");
    });

    SSystemServices services;
    services.options = &options;
    services.animation = &animation;
    services.jobs = &jobService;
    services.files = &files;
    services.levelArchives = &levelArchives;
    services.renderer = &renderer;
    services.recorder = &recorder;
    services.scripts = &scripts;
    services.errors = &errorSystem;
    services.world = &world;

    // The console window and the system commands, on the application object
    // and the event bus; before start-up runs any command file. The "map"
    // command builds the sample level through the loader.
    CMapCommandScripts consoleScripts(scripts, levelLoader);
    CConsoleWiring consoleWiring(system, events);
    consoleWiring.GetConsoleServices().scripts = &consoleScripts;
    consoleWiring.Setup();
    services.console = &consoleWiring.GetService();
    messages.DeliverToConsole(consoleWiring.GetConsole());
    report.AddSection("console", [](CReportWriter& out) {
        out.Line("variables %u", CVarRegistry::Global().Count());
    });

    // Input: keys, the raw mouse, the pad and the lighting devices.
    CInputWiring input(system, consoleWiring, renderer, &worldInputView);
    input.Fill(services);
    report.AddSection("input", [&input](CReportWriter& out) { input.Report(out); });

    // Resources: caches, textures, fonts and the resource set, without a
    // renderer.
    CNullRenderServices nullRenderer;
    CResourceSystem resourceSystem(fileSystem, nullRenderer);
    CResourceSystemService resourceService(resourceSystem);
    services.resources = &resourceService;
    resourceService.GetFontManager().SetCamera(&worldTextCamera);
    render.SetShaderCache(&resourceSystem.shaderCache);
    standIns.Add("resources' renderer services");
    // The world's geometry and material-parameter updaters (their mesh hook
    // finds no mesh until the scene entities exist); dissolve delays draw
    // from the main thread's C runtime sequence.
    CResourceManager<CGeometryRes> geometry;
    CMaterialMeshesStandIn materialMeshes;
    CMaterialParamUpdaters materialUpdaters(
        materialMeshes, [](void* clock) { return static_cast<CSystem*>(clock)->GetRealTime(); }, &system);
    world.GetServices().geometry = &geometry;
    world.GetServices().materialUpdaters = &materialUpdaters;
    world.GetServices().random = &resourceSystem.random;
    report.AddSection("resources", [&resourceService](CReportWriter& out) { resourceService.Report(out); });

    // Sound: the event layer on the null output, until the sound engine
    // exists. The application creates it at start-up and releases it at
    // shutdown.
    CSoundService sound;
    services.sound = &sound;
    world.GetServices().sound = &sound;
    standIns.Add("sound engine (the event layer alone)");
    report.AddSection("media", [&sound](CReportWriter& out) { sound.Report(out); });

    system.SetServices(services);
    const std::string standInText = standIns.Describe(services);
    std::fprintf(stderr, "Stand-ins: %s\n", standInText.c_str());
    report.AddSection("program", [&system, &messages, &standInText](CReportWriter& out) {
        out.Line("frames %u, game time %.3f s", system.GetFrameCounter(), system.GetClock().GetGameTime());
        out.Line("messages %zu", messages.GetMessageCount());
        out.Line("stand-ins: %s", standInText.c_str());
    });

    system.InitEntry(nullptr, commandLine.c_str());
    CAutoQuit autoQuit(switches.autoQuitFrames);
    system.Run(
        [&] {
            input.OnFrame();
            messages.DeliverToConsole(consoleWiring.GetConsole());
            autoQuit.OnFrame(system);
        },
        [&] { report.Print(stderr); });

    jobs.SetHooks(nullptr);
    DetachCVarHandlers();
    g_System = nullptr;
    SetCurvesManager(nullptr);
    SetLocalization(nullptr);
    SetFileSystem(nullptr);
    win::InstallBackend(nullptr);
    errorSystem.Shutdown();
    g_ErrorSystem = nullptr;
    return 0;
}
