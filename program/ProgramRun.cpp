// The game program's run (ProgramRun.h): builds every subsystem's objects
// in start-up order, hands them to the application object through its
// services record, runs it and takes everything down in reverse order. The
// steps of the application object itself (Init, Start, frames, Shutdown) are
// CSystem's; this file only composes. program/README.md says how to wire a
// new subsystem in.
#include "program/ProgramRun.h"

#include "app/CVarHandlers.h"
#include "app/DebugPhysicsCollisions.h"
#include "app/ErrorSystem.h"
#include "app/EventManager.h"
#include "app/JobManager.h"
#include "app/JobPackageServices.h"
#include "app/OptionFiles.h"
#include "app/ProgramErrorSystem.h"
#include "app/ProgramEntry.h"
#include "app/Recorder.h"
#include "app/System.h"
#include "app/ValueReaders.h"
#include "console/CCommands.h"
#include "console/CConsole.h"
#include "core/MessageSink.h"
#include "core/QNSys.h"
#include "core/StringTranslator.h"
#include "core/curves/CurvesManager.h"
#include "filesystem/CurveXML.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TextView.h"
#include "filesystem/localisation/FileSystemLocalizationFiles.h"
#include "filesystem/localisation/Localization.h"
#include "filesystem/packages/AsyncReader.h"
#include "filesystem/packages/PackedArchive.h"
#include "globals/Globals.h"
#include "platform/win/MessageBoxFallback.h"
#include "platform/win/SdlBackend.h"
#include "platform/win/WinApi.h"
#include "program/AnimatedSkeletonFactory.h"
#include "program/AnimNodesScriptAdapter.h"
#include "program/AnimationScriptClasses.h"
#include "program/AnimatixPanels.h"
#include "program/AnimatixPanelsReport.h"
#include "program/DeveloperTools.h"
#include "program/EditorSoundNames.h"
#include "menus/MenuDialogs.h"
#include "ui/controls/UIDialogContainer.h"
#include "ui/editor/ChooserServices.h"
#include "program/TextureUsageReport.h"
#include "program/AnimatixService.h"
#include "program/AnimatixView.h"
#include "program/AnimatixTextWiring.h"
#include "program/AnimationService.h"
#include "program/AutoQuit.h"
#include "program/InputPlayback.h"
#include "program/ConsoleSettings.h"
#include "program/ConsoleWiring.h"
#include "program/DebugViews.h"
#include "program/DrawingWiring.h"
#include "program/EffectsWiring.h"
#include "program/FileSystemService.h"
#include "program/GlobalsReport.h"
#include "program/InputTexts.h"
#include "program/InputWiring.h"
#include "program/JobManagerService.h"
#include "program/LevelArchiveService.h"
#include "program/LevelAgentsReport.h"
#include "program/LevelKindsReport.h"
#include "program/MenuService.h"
#include "program/OptionsPagesHost.h"
#include "program/MessageRouter.h"
#include "program/NavigationService.h"
#include "program/OptionFileHooks.h"
#include "physics/PhysicsParticleRays.h"
#include "physics/PhysicsWater.h"
#include "physics/PhysicsWorld.h"
#include "program/PhysicsMeshWiring.h"
#include "program/PhysicsService.h"
#include "program/ProgramPictures.h"
#include "program/AgentsService.h"
#include "program/ScriptAgentsAdapter.h"
#include "program/ScriptFlyerZonesAdapter.h"
#include "program/KitAssetsService.h"
#include "program/LevelRagdolls.h"
#include "program/LevelSceneKindsReport.h"
#include "program/SkinnedMeshServices.h"
#include "program/LevelScriptCreatures.h"
#include "program/BindingsViewInput.h"
#include "program/CameraShakeEffects.h"
#include "physics/objects/AreaPhysics.h"
#include "program/PhysicsSkeletonsReport.h"
#include "program/ProgramReport.h"
#include "program/ProgramSwitches.h"
#include "program/TextDrawTap.h"
#include "program/RecorderGame.h"
#include "program/ResourceSystemService.h"
#include "program/SceneEntitiesWiring.h"
#include "program/SaveService.h"
#include "program/SaveStateStore.h"
#include "program/SceneService.h"
#include "program/ScriptService.h"
#include "program/WaterScripts.h"
#include "program/ScriptApiReport.h"
#include "script/api/ScriptApiState.h"
#include "input/GamepadInput.h"
#include "render/draw/RainMap.h"
#include "program/ScriptIKBlockers.h"
#include "program/ScriptPlayerInput.h"
#include "program/SoundLinks.h"
#include "program/SoundRestartScripts.h"
#include "program/SoundService.h"
#include "program/VideoService.h"
#include "program/VisibilityWiring.h"
#include "program/StandIns.h"
#include "program/UIService.h"
#include "program/RenderWiring.h"
#include "program/WorldService.h"
#include "program/WorldViews.h"
#include "resources/RenderServices.h"
#include "resources/RendererResourceNames.h"
#include "resources/ResourceSystem.h"
#include "save/UsersGeneric.h"
#include "script/SquirrelHost.h"
#include "world/EntityCamera.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

int RunProgram(int argc, char** argv, const SProgramHooks& hooks)
{
    // The program's globals, in their one order, before anything else; the
    // exit list releases them in reverse on every way out (a return from
    // here and exit() alike), after the locals below are gone.
    BuildGlobals();
    std::atexit(TeardownGlobals);
    // A caller's folder in place of the executable's (the globals made that
    // one current).
    if (!hooks.programFolder.empty())
    {
        std::error_code failed;
        std::filesystem::current_path(hooks.programFolder, failed);
        if (failed)
            ReportMessage("The program folder %s cannot be used: %s", hooks.programFolder.c_str(),
                          failed.message().c_str());
    }

    const SProgramSwitches switches =
        hooks.switches ? SProgramSwitches::Read(hooks.switches) : SProgramSwitches::FromEnvironment();
    win::MessageBoxFallback::SetDialogsDisabled(switches.noDialogs);
    CSquirrelHost::SetDeveloperOutput(switches.scriptOutput);

    // Guards the whole run (a row of the globals): errors are counted and a
    // crash is reported.
    CErrorSystem& errorSystem = *GetProgramErrorSystem();
    CMessageRouter messages;
    for (const std::string& refusal : switches.refusals)
        ReportMessage("%s", refusal.c_str());
    CProgramReport report(switches.report);
    report.AddSection("globals", [](CReportWriter& out) { ReportGlobals(out); });
    CStandIns standIns;

    const std::string commandLine = JoinCommandLine(argc, argv);
    if (!ClaimSingleInstance(switches.instanceLock.empty() ? SINGLE_INSTANCE_MUTEX : switches.instanceLock.c_str()))
        return 0;
    if (!IsWindows7OrLater())
        win::MessageBoxA(nullptr, "Windows 7 or greater required", "Corvane", win::MB_ICONERROR);

    // The window layer: the caller's back-end, or SDL's.
    std::unique_ptr<win::SdlBackend> sdlWindowLayer;
    if (hooks.windowBackend != nullptr)
        win::InstallBackend(hooks.windowBackend);
    else
    {
        sdlWindowLayer = std::make_unique<win::SdlBackend>();
        sdlWindowLayer->Init();
        win::InstallBackend(sdlWindowLayer.get());
    }

    // The application object, its event bus and the job workers.
    CSystem system;
    g_System = &system;
    // The user service (local profiles) and what the binding commands ask
    // of it.
    CUsersGeneric users;
    CInputTexts inputTexts(users);
    system.GetClock().SetFixedStep(switches.fixedFrameSeconds);
    CEventManager events([&system] { return system.GetRealTime(); });
    system.SetEventManager(&events);
    // The physics kit: started first by the application's start-up, its
    // routers on the job workers through the job hooks.
    CPhysicsService physics;
    CProgramJobHooks jobHooks(system, physics);
    CJobManager jobs(&jobHooks);
    CJobManagerService jobService(jobs);
    CJobPackageServices packageServices(jobs, &jobHooks);
    Packages::CAsyncReader packageReader(&packageServices);

    // The renderer on the render device on the null GPU.
    // The video player, whose render side the renderer plays and draws.
    CVideoService video;
    CRenderWiring render(system, jobs, switches.report, &physics, &video.GetPlayer());
    render.SetScreenshotFrames(switches.screenshotFrames);
    render.SetScreenshotOneSample(switches.screenshotOneSample);
    IRendererService& renderer = render.GetRendererService();
    report.AddSection("render", [&render](CReportWriter& out) { render.Report(out); });

    // The world, built on the Init thread, and its answers to the
    // subsystems below it.
    SWorldServices worldServices;
    worldServices.renderer = &renderer;
    worldServices.frame = &render.GetFrameRecord();
    worldServices.sceneRenderer = &render.GetWorldRenderer();
    worldServices.decalRenderer = &render.GetDecalDrawing();
    // Path finding: the one manager behind the world's path-finding
    // operations and the script API's navigation (the level scripts load
    // the level's navigation into it; QPhysic asks it).
    CNavigationService navigation;
    // The agents manager: the world's agents, zones, physics triggers,
    // physics system controllers and map-object grid, and the path finder's
    // creature collisions.
    CAgentsService agents(navigation.GetManager());
    agents.GetEnvironment().gameTime = [&system] { return system.GetClock().GetGameTime(); };
    agents.GetEnvironment().frameTime = [&system] { return system.GetClock().GetGameDelta(); };
    agents.GetEnvironment().physics = [&physics] { return physics.GetWorld(); };
    agents.GetEnvironment().system = &system;
    worldServices.agents = &agents.GetWorldAgents();
    // The scene entities: the world's entity kinds, made before the world
    // (whose entities point at their context) and drawn through the
    // renderer's shader programs.
    CSceneEntitiesWiring sceneEntities(&render.GetRenderer());
    // The particle emitters collide through rays into the physics world.
    CPhysicsParticleRays particleRays([&physics] { return physics.GetWorld(); });
    sceneEntities.GetKinds().GetEmitterEvents().SetRays(&particleRays);
    // The lightning bolts trace the level through the same rays.
    sceneEntities.GetEffects().GetContext().SetRays(&particleRays);
    // Proxies voice their skeletons' animation-event lines like agents.
    sceneEntities.GetKinds().SetVoicePlayerFactory([&agents] { return agents.NewVoicePlayer(); });
    report.AddSection("physics", [&particleRays](CReportWriter& out) {
        out.Line("particle rays %llu, particle water hits %llu, particle hits offered %llu",
                 static_cast<unsigned long long>(particleRays.GetRayCount()),
                 static_cast<unsigned long long>(particleRays.GetWaterHitCount()),
                 static_cast<unsigned long long>(particleRays.GetReportsOffered()));
    });
    CWorldService world(system, jobs, worldServices, &physics);
    world.SetShutdownReport(switches.report ? stderr : nullptr);
    CWorldInputView worldInputView(world);
    CWorldTextCamera worldTextCamera(world);
    world.GetServices().entityKinds = &sceneEntities.GetKinds();
    sceneEntities.SetWorldSource([&world] { return world.GetWorld(); });
    report.AddSection("entities", [&sceneEntities, &world](CReportWriter& out) {
        sceneEntities.Report(out, world.GetWorld());
        ReportAnimatixPanels(world.GetWorld(), sceneEntities.GetKinds().GetContext().GetAnimatixManager(), out);
    });
    report.AddSection("world", [&world](CReportWriter& out) {
        world.Report(out);
        ReportLevelScripts(world.GetWorld(), out);
    });
    report.AddSection("level", [](CReportWriter& out) { ReportLevelKinds(out); });
    report.AddSection("physics", [&physics](CReportWriter& out) { physics.Report(out); });
    agents.GetEnvironment().world = [&world] { return world.GetWorld(); };
    report.AddSection("agents", [&agents](CReportWriter& out) { agents.Report(out); });
    world.GetServices().pathfinding = &navigation;
    report.AddSection("navigation", [&navigation](CReportWriter& out) { navigation.Report(out); });

    // The file system on the program's folder (made the current folder by
    // its row of the globals), with its archives. Every relative path of the
    // program resolves against that folder.
    if (switches.forceCrash)
        std::abort();
    CFileSystem fileSystem(CFileSystem::GetCurrentFolder());
    SetFileSystem(&fileSystem);
    // Without its data the program still reaches its menu; say once why it
    // shows nothing there.
    if (!QNSys::FileExists((std::string(View(fileSystem.GetOsRootFolder())) + "/data").c_str()))
        ReportMessage("No data folder: expected %s/data", std::string(View(fileSystem.GetOsRootFolder())).c_str());
    fileSystem.SetArchiveOpener(CPackedArchive::MakeOpener(fileSystem, &packageReader, packageServices));
    fileSystem.RegisterDataArchives();
    RegisterValueReaders(fileSystem);
    CFileSystemService files(fileSystem, &packageReader);
    CLevelArchiveService levelArchives(fileSystem);
    report.AddSection("filesystem", [&files](CReportWriter& out) { files.Report(out); });

    // Resources: caches, textures, meshes, fonts and the resource set, their
    // GPU records made through the renderer; the material-parameter updaters
    // run on the application's real time.
    render.SetFileSystem(&fileSystem);
    CResourceSystem resourceSystem(
        fileSystem, render.GetRenderer(), CResourceSystem::kCacheFolder, &sceneEntities.GetKinds(),
        [](void* owner) { return static_cast<CSystem*>(owner)->GetRealTime(); }, &system);
    CResourceSystemService resourceService(resourceSystem);
    // "tex_report": every mesh of the folders named is loaded and let go.
    CTextureUsageReport textureReport(
        fileSystem,
        [&resourceSystem](const String& path) {
            if (CGeometryRes* mesh = resourceSystem.geometries.GetByName(path))
                mesh->Release();
        },
        [&resourceSystem](const String& path) {
            if (CAnimSkinnedMeshRes* mesh = resourceSystem.skinnedMeshes.GetByName(path))
                mesh->Release();
        });
    inputTexts.SetTextureReport(&textureReport);
    report.AddSection("input", [&textureReport](CReportWriter& out) {
        out.Line("texture reports written %u", textureReport.GetReportsWritten());
    });
    resourceService.GetFontManager().SetCamera(&worldTextCamera);
    render.SetShaderCache(&resourceSystem.shaderCache);
    report.AddSection("resources", [&resourceService](CReportWriter& out) { resourceService.Report(out); });
    // The primitive drawer on the renderer and the shader manager, started
    // and stopped by the application; text, the world's drawing and the
    // console draw through it.
    CDrawingWiring drawing(render.GetRenderer(), resourceSystem.shaders, resourceService.GetFontManager(),
                           resourceSystem.textures);
    resourceService.GetFontManager().SetDrawTarget(&drawing.GetTextTarget());
    // A frame hook reads the frame's 2D texts on their way to the drawer.
    CTextDrawTap textTap(&drawing.GetTextTarget());
    if (hooks.onFrame)
        resourceService.GetFontManager().SetDrawTarget(&textTap);
    world.GetServices().drawing = &drawing.GetWorldDrawing();
    // The flare and lightning entities' shared buffers, made and released at
    // their places in the start-up and shutdown.
    drawing.SetEffectEntities(&sceneEntities.GetEffects().GetService());
    sceneEntities.GetEffects().GetContext().SetLineDrawer(&drawing.GetDrawer());
    sceneEntities.GetKinds().GetContext().SetLineDrawer(&drawing.GetDrawer());
    report.AddSection("drawing", [&drawing](CReportWriter& out) { drawing.Report(out); });
    // The effect renderers: particle lights and sprites, the rain map and the
    // water surface (which the physics water volumes register with), and the
    // rain stand-in over the level's water.
    CEffectsWiring effects(render.GetRenderer(), resourceSystem.shaders, drawing.GetDrawer(), world,
                           resourceSystem.random);
    drawing.SetEffects(&effects.GetService(), &effects.GetWorldDrawing());
    effects.SetEmitterEvents(&sceneEntities.GetKinds().GetEmitterEvents());
    effects.SetSceneParams(&render.GetSceneParams());
    world.GetServices().waterSurface = &effects.GetWaterSurface();
    report.AddSection("effects", [&effects](CReportWriter& out) { effects.Report(out); });
    // Physics meshes: the level areas' collision trees, built in jobs or
    // read from their caches as a level's areas load.
    CPhysicsMeshWiring physicsMeshes(resourceSystem, jobs);
    report.AddSection("physics/mesh", [&physicsMeshes](CReportWriter& out) { physicsMeshes.Report(out); });
    // The world's geometry and material-parameter updaters; dissolve delays
    // draw from the main thread's C runtime sequence.
    world.GetServices().geometry = &resourceSystem.geometries;
    world.GetServices().materialUpdaters = &resourceSystem.materialParamUpdaters;
    world.GetServices().random = &resourceSystem.random;
    // Kit assets (".hkt"): the level's premade objects and ragdolls, and the
    // skinned meshes' skeleton answers.
    CKitAssetsService kitAssets(physics, resourceSystem.resourceSet);
    report.AddSection("physics", [&kitAssets](CReportWriter& out) { kitAssets.Report(out); });
    // Physics objects: the areas' fixed bodies from their physics meshes,
    // and the level's loose crates (physics systems of a kit asset).
    auto objectResources = [&physicsMeshes, &kitAssets, &physics] {
        SPhysicsObjectResources resources;
        resources.shapes = &physicsMeshes.GetManager();
        resources.assets = &kitAssets.GetManager();
        resources.filter = physics.GetWorld() != nullptr ? physics.GetWorld()->GetFilter() : nullptr;
        return resources;
    };
    // As an area loads its physics mesh is referenced for the level (built
    // or read from its cache now), then its body is built on it.
    physics.SetAreaBodyFactory(
        [objectResources, &physicsMeshes](CPhysicsWorld&, const String& path, CEntity& owner) -> IPhysicsBody* {
            physicsMeshes.ReferenceAreaMesh(path);
            return CreateAreaPhysicsObject(objectResources(), path, owner);
        });
    report.AddSection("physics", [&agents](CReportWriter& out) {
        out.Line("physics triggers %u", agents.GetManager().GetPhysicsTriggers().GetCount());
    });
    // Skinned meshes: their meshes, ragdoll assets, physics world and
    // skinning constant buffers.
    CSkinnedMeshServices skinnedMeshes(resourceSystem.skinnedMeshes, kitAssets.GetManager(),
                                       [&physics] { return physics.GetWorld(); }, &render.GetRenderer());
    sceneEntities.GetKinds().GetContext().SetSkinnedMeshServices(&skinnedMeshes);
    // The level's ragdolls, which its ragdoll script makes: their cuts come
    // after the physics step, beside the level scripts' own work.
    CLevelRagdolls levelRagdolls(sceneEntities.GetKinds().GetContext(), [&world] { return world.GetWorld(); },
                                 [&physics] { return physics.GetWorld(); });
    agents.SetLevelScriptWork([&levelRagdolls] { levelRagdolls.PostPhysicsUpdate(); });
    report.AddSection("physics", [&levelRagdolls](CReportWriter& out) { levelRagdolls.Report(out); });
    report.AddSection("level", [&levelRagdolls](CReportWriter& out) { levelRagdolls.ReportLevel(out); });
    report.AddSection("physics", [&physics](CReportWriter& out) {
        CPhysicsWorld* world = physics.GetWorld();
        out.Line("water volumes %u, bodies in water %u", world != nullptr ? world->GetWaters().GetWaterCount() : 0u,
                 world != nullptr ? world->GetWaters().GetBodiesInWater() : 0u);
    });

    // The script host.
    // The line-of-sight natives' rays through the physics world (made
    // before the script API, which keeps a pointer).
    CPhysicsWorldRays scriptRays([&physics] { return physics.GetWorld(); });
    // The developer windows the scripts open (tweakables and object trees),
    // made before the scripts so that it outlives their tree windows.
    CDeveloperTools developerTools([&world] {
        CEntityCamera* camera = world.GetCamera();
        return camera != nullptr ? camera->GetWorldPosition() : Vec3(0.0f, 0.0f, 0.0f);
    });
    CScriptApi scriptApi;
    scriptApi.SetWorld([&world] { return world.GetWorld(); });
    // The zone rows and wrappers find their zones in the agents manager.
    CScriptAgentsAdapter scriptAgents(agents.GetManager());
    scriptApi.SetAgents(&scriptAgents);
    scriptApi.GetState().SetAgentsManager(&agents.GetManager());
    // The area loader's load and shutdown build and clear the manager's
    // flyer-zone graph.
    CScriptFlyerZonesAdapter scriptFlyerZones(agents.GetManager());
    scriptApi.GetState().SetFlyerZones(&scriptFlyerZones);
    // What the world natives reach: the physics resources of the bodies
    // they make, the skinned meshes' decal records and the rays of the
    // line-of-sight natives, and the navigation of QAreaLoader and QPhysic.
    scriptApi.GetState().SetPhysicsResources(objectResources);
    scriptApi.GetState().SetDecals(&world.GetDecals());
    scriptApi.GetState().SetVisualDebug(&world.GetVisualDebug());
    scriptApi.GetState().SetRays(&scriptRays);
    scriptApi.GetState().SetNavigation(&navigation);
    // The physics natives' world (traces, water volumes) and the IK
    // blockers of QIKBlockersManager.
    scriptApi.GetState().SetPhysics([&physics] { return physics.GetWorld(); });
    CScriptIKBlockers scriptIKBlockers;
    scriptApi.GetState().SetAnimation(&scriptIKBlockers);
    // The scene natives' parameters, rain map and water generator.
    scriptApi.GetState().GetRender().scene = &render.GetSceneParams();
    scriptApi.GetState().GetRender().rain = &effects.GetRainMap();
    scriptApi.GetState().GetRender().loadRain = [&effects, &fileSystem] { effects.LoadRainMap(fileSystem); };
    scriptApi.GetState().GetRender().water = &effects.GetWaterGenerator();
    // What the kinds' creation natives build with: the scene entities'
    // context (lights, probes), the effects' (lightnings, flares) and the
    // emitters' death queue.
    scriptApi.GetState().entityKinds = SScriptEntityKindServices{&sceneEntities.GetKinds().GetContext(),
                                                                 &sceneEntities.GetEffects().GetContext(),
                                                                 &sceneEntities.GetKinds().GetEmitterEvents()};
    // CFlamethrower's class functions act on the scene entities' one
    // flamethrower, which the world tick updates.
    scriptApi.GetState().SetFlamethrower(&sceneEntities.GetKinds().GetFlamethrowers());
    CScriptService scripts(fileSystem, &errorSystem);
    // The crests' calls into the level's scripts.
    CWaterScripts waterScripts(scripts.GetScriptSystem());
    effects.SetWaterScripts(&waterScripts);
    report.AddSection("water", [&waterScripts](CReportWriter& out) {
        out.Line("crest splashes %u, objects activated %u", waterScripts.GetSplashes(), waterScripts.GetActivations());
    });
    report.AddSection("script", [&scripts](CReportWriter& out) {
        CScriptSystem& host = scripts.GetScriptSystem();
        out.Line("initialised %s", host.IsInitialised() ? "yes" : "no");
        // The script errors the handlers met, not the VM's last error: the
        // host's look-ups of optional keys leave theirs there.
        const CSquirrelHost* vm = host.GetHost();
        out.Line("script errors %u, last \"%s\"", vm != nullptr ? vm->GetScriptErrorCount() : 0u,
                 vm != nullptr ? vm->GetLastScriptError().c_str() : "");
    });
    // The script API (made before the host, whose VM it serves): every
    // script class, registered when the VM starts; the entity classes'
    // wrappers find their entities in the world.
    scripts.GetScriptSystem().AddRegistration(scriptApi.GetRegistration());
    report.AddSection("script", [&scriptApi](CReportWriter& out) {
        ReportScriptApi(scriptApi, out);
        ReportScriptPhysics(scriptApi, out);
        ReportScriptEntities(scriptApi.GetState(), out);
        ReportScriptSoundAndNavigation(scriptApi.GetState(), out);
        ReportScriptAgents(scriptApi.GetState(), out);
        ReportScriptAnimPaths(scriptApi.GetState(), out);
    });
    report.AddSection("script", [&scriptApi](CReportWriter& out) { ReportScriptRender(scriptApi, out); });

    // Localisation, curves, option files and the application's variable
    // handlers.
    CFileSystemLocalizationFiles localisationFiles(fileSystem);
    CConsoleLocalizationSettings localisationSettings;
    CLocalization localisation(&localisationFiles, &localisationSettings);
    SetLocalization(&localisation);
    SetStringTranslator(&localisation);
    CConsoleCurveDefaults curveDefaults;
    SetCurveDefaults(&curveDefaults);
    CCurveXML curveFormat;
    CCurvesManager curves(&curveFormat);
    curves.SetLineDrawer(&drawing.GetDrawer());
    SetCurvesManager(&curves);
    // Skeletal animation: the custom animation cache over the kit assets,
    // the level's animation assets and the curves' shutdown.
    CAnimationService animation(curves, kitAssets.GetManager(), fileSystem, scripts.GetScriptSystem());
    report.AddSection("animation", [&animation](CReportWriter& out) { animation.Report(out); });
    // Skinned entities' skeletons, made on the kit assets' rigs; the level's
    // creatures show them until placed creatures do.
    // They take their bone constraints, IK blockers and agents from the
    // animation system; the agents are the agents manager's move agents.
    animation.GetAnimationSystem().SetAgents(&agents.GetAnimationAgents(nullptr));
    // Blend-tree controllers read game time and frame time from the
    // program's clock.
    animation.GetAnimationSystem().SetClock(&system.GetClock());
    // The script classes of the IK blockers and the constraint cache
    // forward to it (their rows come with the script API).
    SquirrelBind::SetAnimationScriptTarget(&animation.GetAnimationSystem());
    CAnimatedSkeletonFactory skeletonFactory(kitAssets.GetManager(), &animation.GetAnimationSystem());
    // The scripts' blend-tree nodes and skeletons (CAnimNode and its kinds,
    // CAnimAnimatedSkeleton) reach the animation subsystem through it.
    CAnimNodesScriptAdapter scriptAnimNodes(kitAssets.GetManager(), [&world] { return world.GetWorld(); });
    scriptApi.GetState().SetAnimNodes(&scriptAnimNodes);
    report.AddSection("script", [&scriptAnimNodes](CReportWriter& out) { scriptAnimNodes.Report(out); });
    world.GetServices().animation = &skeletonFactory;
    // The physics systems' skeletons (a script controller's CreateSkeleton)
    // and their proxies.
    report.AddSection("animation", [&skeletonFactory, &scriptApi](CReportWriter& out) {
        ReportPhysicsSkeletons(skeletonFactory, scriptApi, out);
    });
    // The level's creatures are its creature script's (a drawn skinned
    // mesh and the CREATURE agent driving it, its controller the agent's
    // behaviour's); the program keeps their ids for the report and removes
    // them with the level.
    CLevelScriptCreatures levelCreatures(world, animation.GetAnimationSystem(), scriptApi.GetState().GetScriptAgents());
    report.AddSection("animation", [&levelCreatures](CReportWriter& out) { levelCreatures.Report(out); });
    report.AddSection("agents", [&levelCreatures](CReportWriter& out) { levelCreatures.ReportNpc(out); });
    // The level's machines (the sample prop and the camera rig), which its
    // machine script makes as skinned meshes driven by agents of their own.
    report.AddSection("animation", [&world, &animation](CReportWriter& out) {
        ReportLevelMachines(world.GetWorld(), animation.GetAnimationSystem(), out);
    });
    // The scene: the type registry and the lens-flare definitions, which the
    // Init thread loads from the scripts folder.
    // With them the area data: sectors and foliage, which the world loads
    // with its areas, and the foliage gathering into the renderer's instance
    // buffer, finished before the frame's render lists go to the renderer.
    CSceneService scene(scripts.GetScriptSystem(), resourceSystem.textures, world, fileSystem,
                        resourceSystem.geometries, jobs, render.GetRenderer(), sceneEntities.GetKinds().GetContext());
    scene.SetInstanceBuffer(&render.GetInstanceBuffer());
    report.AddSection("scene", [&scene](CReportWriter& out) { scene.Report(out); });
    world.GetServices().sectors = &scene.GetAreaData().GetWorldSectors();
    world.GetServices().foliage = &scene.GetAreaData().GetWorldFoliage();
    world.SetRenderListsFinisher([&scene] { scene.GetAreaData().FinishFoliage(); });
    // The world's visibility scene: the level's renderables, lights and
    // occluders culled on the job threads every frame, its events on the
    // script world object; the camera-only frames reach it through the
    // scene service.
    CVisibilityWiring visibility(jobs, world, system, render.GetRenderer(), render.GetWorldRenderer(),
                                 scripts.GetScriptSystem());
    visibility.GetSource().SetFoliageWait([&scene] { scene.GetAreaData().FinishFoliage(); });
    world.GetServices().createVisibilityScene = visibility.MakeFactory(scene.GetAreaData().GetSectorManager());
    scene.SetVisibility(&visibility);
    report.AddSection("visibility", [&visibility](CReportWriter& out) { visibility.Report(out); });
    report.AddSection("level", [&world, &visibility](CReportWriter& out) {
        ReportLevelSceneKinds(world.GetWorld(), visibility.GetScene(), out);
    });
    // The scene rendering parameters reach the curves (the sun curve), the
    // textures, the resource set's default cube and the lens-flare
    // definitions (the sun's flare); the level's script sets the level's look
    // through the script API.
    SSceneParamsServices sceneServices;
    sceneServices.curves = &curves;
    sceneServices.textures = &resourceSystem.textures;
    sceneServices.resourceSet = &resourceSystem.resourceSet;
    sceneServices.flares = &scene.GetLensFlareLibrary();
    sceneServices.constantTables = &resourceSystem.skinProfiles;
    sceneEntities.GetEffects().GetContext().SetLensFlares(&scene.GetLensFlareLibrary());
    render.SetSceneServices(sceneServices);
    COptionFileHooks optionHooks(resourceService, events);
    COptionFiles options(localisation, fileSystem, system.GetLanguages(), optionHooks);
    world.GetServices().curves = &curves;
    CRecorderWorld recorderWorld(world);
    CRecorderGame recorderGame(system, scripts, &recorderWorld);
    CRecorder recorder(fileSystem, recorderGame);
    CWorldShell worldShell(recorder);
    report.AddSection("recorder", [&recorder](CReportWriter& out) {
        out.Line("state %u, files %u, records %u, last file '%s'", recorder.GetState(), recorder.GetFilesOpened(),
                 recorder.GetRecordsWritten(), recorder.GetLastFileName().GetText());
    });
    world.GetServices().shell = &worldShell;
    CDebugCollisionWorld debugCollisionServices(system, world, &agents.GetManager());
    debugCollisionServices.SetDrawing(&drawing.GetDrawer(), &resourceService.GetFontManager());
    std::unique_ptr<CDebugPhysicsCollisions> debugCollisions;
    CPhysicsCollisionDisplaySlot collisionDisplay(debugCollisions);
    SCVarHandlerTargets handlerTargets;
    handlerTargets.renderer = &render.GetCommandSink();
    handlerTargets.recorder = &recorder;
    handlerTargets.debugCollisions = &debugCollisions;
    handlerTargets.debugServices = &debugCollisionServices;
    SetCVarHandlerTargets(handlerTargets);
    // The debug views of triggers, sectors, foliage cells and characters, and
    // the collision display's frame, where the world draws its frame.
    CDebugViews debugViews(drawing.GetDrawer(), drawing.GetWorldDrawing());
    debugViews.SetAgents(&agents.GetManager());
    debugViews.SetSectors(&scene.GetAreaData().GetSectorManager());
    debugViews.SetFoliage(&scene.GetAreaData().GetFoliageManager());
    debugViews.SetCollisionDisplay(&collisionDisplay);
    debugViews.SetNavigation(&navigation.GetManager());
    debugViews.SetFonts(&resourceService.GetFontManager());
    debugViews.SetCameraPose([&world](Vec3& position, Quaternion& rotation) {
        CEntityCamera* camera = world.GetCamera();
        if (camera == nullptr)
            return false;
        camera->GetWorldPositionRotation(position, rotation);
        return true;
    });
    drawing.SetDebugViews(&debugViews);
    report.AddSection("drawing", [&debugViews](CReportWriter& out) { debugViews.Report(out); });
    report.AddSection("physics", [&debugCollisions, &collisionDisplay, &debugCollisionServices](CReportWriter& out) {
        out.Line("debug collision display: %s, script collision settings kept %u, given to static meshes %u",
                 debugCollisions != nullptr ? "on" : "off", collisionDisplay.GetSettingsKept(),
                 debugCollisionServices.GetSettingsApplied());
        out.Line("debug collision display looks: changed %u, restored %u", debugCollisionServices.GetLooksChanged(),
                 debugCollisionServices.GetLooksRestored());
    });

    // The program's icon and the UI's arrow bitmaps.
    CProgramPictures pictures(fileSystem, system);
    pictures.Load();
    report.AddSection("pictures", [&pictures](CReportWriter& out) { pictures.Report(out); });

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
    services.resources = &resourceService;
    services.world = &world;
    services.physics = &physics;
    services.scene = &scene;
    services.drawing = &drawing.GetService();

    // The console window and the system commands, on the application object
    // and the event bus; before start-up runs any command file. The "map"
    // command is the scripts' LoadMap.
    // What the console plays through once the sound service has ended.
    IConsoleSound silentConsole;
    CConsoleWiring consoleWiring(system, events);
    consoleWiring.GetConsoleServices().scripts = &scripts;
    consoleWiring.GetConsoleServices().renderer = &render.GetConsoleRenderer();
    consoleWiring.GetConsoleServices().drawer = &drawing.GetConsoleDrawer();
    consoleWiring.Setup();
    services.console = &consoleWiring.GetService();
    CPhysicsWorld::SHooks physicsHooks;
    physicsHooks.console = services.console;
    physicsHooks.collisionDisplay = &collisionDisplay;
    // The level's area physics meshes go with its areas.
    physicsHooks.areasUnloaded = [&physicsMeshes] { physicsMeshes.ReleaseLevelMeshes(); };
    physics.SetHooks(physicsHooks);
    messages.DeliverToConsole(consoleWiring.GetConsole());
    report.AddSection("console", [&consoleWiring](CReportWriter& out) { consoleWiring.Report(out); });

    // The save system: the profile chosen at start-up with the shipped
    // settings, the snapshot and the profile's settings files, its script
    // data loaded on the Init thread; the console's, the input's and the
    // scripts' save system, made before the input, whose record it is part
    // of. The local user service: the active profile is the user.
    CSaveService saves(system, fileSystem, users, &scripts.GetScriptSystem());
    services.saves = &saves;
    consoleWiring.GetConsoleServices().saveSystem = &saves;
    scriptApi.GetState().SetSaves(&saves.GetScriptSide());
    saves.SetRenderer(&render.GetRenderer());
    // A save keeps the creatures' blend-tree states: the skeleton an agent
    // of the world controls.
    saves.SetSkeletons([&world](int32_t agentId) { return FindAgentSkeleton(world.GetWorld(), agentId); });
    // So do animated physics systems' skeletons, under their controllers'
    // owner ids; the world asks whether a save is loaded or written.
    world.GetServices().saves = &saves.GetWorldSide();
    skeletonFactory.SetStateStores(
        [&saves](bool loading) { return loading ? saves.GetStateReader() : saves.GetStateWriter(); });
    saves.SetLoadingState([&services] { return services.menus != nullptr ? services.menus->GetLoadingState() : 0; });
    report.AddSection("save", [&saves, &inputTexts](CReportWriter& out) {
        saves.Report(out);
        out.Line("achievement unlocks asked %u", inputTexts.GetUnlocksAsked());
    });

    // Input: keys, the raw mouse, the pad and the lighting devices; the
    // binding commands' texts and user services.
    CInputWiring input(system, consoleWiring, renderer, scripts, &worldInputView, &saves, &inputTexts);
    input.Fill(services);
    saves.SetInput(&input.GetBindings(), &input.GetMouse());
    report.AddSection("input", [&input](CReportWriter& out) { input.Report(out); });
    // The game menu manager: the page flow over the scripts' page stack
    // ("q_menuManager"), the questions and the menu's frame work, reaching
    // the application object, the input and the save system. One object
    // answers the application, the console, the input, the world, the
    // scripts' QMenu, the UI's menu skin and the texts' key placeholders.
    SMenuServiceLinks menuLinks;
    menuLinks.system = &system;
    menuLinks.events = &events;
    menuLinks.bindings = &input.GetBindings();
    menuLinks.mouse = &input.GetMouse();
    menuLinks.pad = &input.GetPad();
    menuLinks.saves = &saves;
    menuLinks.users = &users;
    menuLinks.jobs = &jobs;
    menuLinks.fonts = &resourceService.GetFontManager();
    menuLinks.localization = &localisation;
    menuLinks.videoPlayer = &video.GetPlayer();
    menuLinks.files = &fileSystem;
    menuLinks.lines = &drawing.GetDrawer();
    // The options pages' display lists, sound restart, option reload and pad.
    COptionsPagesHost optionsPages(render.GetRenderer(), options, input.GetPad());
    menuLinks.optionsPages = &optionsPages;
    CMenuService menus(menuLinks);
    services.menus = &menus;
    consoleWiring.GetConsoleServices().menus = &menus;
    world.GetServices().menus = &menus;
    input.SetMenus(&menus);
    scriptApi.GetState().SetMenus(&menus.GetScriptSide());
    saves.SetPendingNotice(
        [&menus](const String& key, const String& argument) { menus.SetPendingNotice(key, argument); });
    saves.SetMenuGlyphs([&menus](char16_t character) { return menus.HasMenuGlyph(character); });
    report.AddSection("menus", [&menus](CReportWriter& out) { menus.Report(out); });
    // A camera controller's shakes reach the pad and the explosion glow.
    CCameraShakeEffects cameraShakeEffects(input.GetPad(), render.GetRenderer(), render.GetSceneParams());
    animation.GetAnimationSystem().SetCameraEffects(&cameraShakeEffects);
    report.AddSection("animation", [&cameraShakeEffects](CReportWriter& out) {
        out.Line("camera shakes: frames %u, strongest %.3f", cameraShakeEffects.GetShakenFrames(),
                 double(cameraShakeEffects.GetStrongestShake()));
    });
    // Stationary guns turn by the bindings' view input.
    CBindingsViewInput gunViewInput(input.GetBindings());
    animation.GetAnimationSystem().SetViewInput(&gunViewInput);
    // QPhysic's player control and view states read the bindings' input.
    CScriptPlayerInput scriptPlayerInput(input.GetBindings());
    scriptApi.GetState().SetPlayerInput(&scriptPlayerInput);
    // The level's agents (its creatures', machines' and crate's, the player
    // the input controls, the flyer) are its scripts'.
    report.AddSection("agents", [&world, &agents, &input](CReportWriter& out) {
        ReportLevelAgents(world.GetWorld(), agents.GetManager(), input.GetBindings(), out);
    });
    // What the scripts' drawing, screen, input, lighting and console natives
    // reach.
    {
        SScriptRenderServices& scriptRender = scriptApi.GetState().GetRender();
        scriptRender.lines = &drawing.GetDrawer();
        scriptRender.developer = &developerTools;
        scriptRender.fonts = &resourceService.GetFontManager();
        effects.SetFonts(&resourceService.GetFontManager());
        scriptRender.screen = [&render, &system](uint32_t screen[6]) {
            // The scripts' 2D (QRender's viewport) is the back buffer's.
            const uint32_t width = render.GetRenderer().GetOutputWidth();
            const uint32_t height = render.GetRenderer().GetOutputHeight();
            const float ratio = system.GetSafeRegionRatio();
            screen[0] = width;
            screen[1] = height;
            screen[2] = uint32_t(float(width) * (1.0f - ratio) * 0.5f);
            screen[3] = uint32_t(float(height) * (1.0f - ratio) * 0.5f);
            screen[4] = uint32_t(float(width) * ratio);
            screen[5] = uint32_t(float(height) * ratio);
        };
        scriptRender.activateOccluder = [&visibility](const String& name, bool active) {
            CVisibilityScene* scene = visibility.GetScene();
            return scene != nullptr && scene->ActivateOccluder(name, active);
        };
        scriptRender.setTimeMultiplier = [&system](float multiplier) { system.SetTimeMultiplier(multiplier); };
        scriptRender.bindings = &input.GetBindings();
        scriptRender.mouse = &input.GetMouse();
        scriptRender.pad = &input.GetPad();
        scriptRender.lights = &input.GetLights();
        scriptRender.lightsAllowed = [&system] { return !system.IsSafeMode(); };
        scriptRender.executeConsole = [&consoleWiring](const char* line) {
            CConsole* console = consoleWiring.GetConsole();
            return console != nullptr && console->ExecuteText(String(line), false);
        };
    }

    // The scripts' system, file, curve and resource natives: the
    // application object, the file system, the curves, the resource
    // managers, the rain at the camera, the pad's auto-aim and the
    // recorder (the save system's side is set with the save service, the
    // menus' with the menu manager).
    {
        CScriptApiState& natives = scriptApi.GetState();
        natives.SetSystem(&system);
        natives.SetFiles(&fileSystem);
        natives.SetCurves(&curves);
        SScriptResourceManagers& handles = natives.GetResources();
        handles.geometries = &resourceSystem.geometries;
        handles.skinnedMeshes = &resourceSystem.skinnedMeshes;
        handles.kitAssets = &kitAssets.GetManager();
        handles.shapes = &physicsMeshes.GetManager().GetShapes();
        handles.textures = &resourceSystem.textures;
        natives.rainAt = [&effects](const Vec3& point) { return effects.GetRainMap().IsRaining(point); };
        natives.autoAimAllowed = [&input] { return input.GetPad().IsAutoAimAllowed(); };
        natives.recordingSave = [&recorder] { recorder.RequestRecordingSave(); };
        report.AddSection("script", [&natives](CReportWriter& out) { ReportScriptSystemNatives(natives, out); });
    }

    // Sound: the sound engine on SDL2 (the null output without a device),
    // following the world's entities on the application's clocks. The
    // application creates it at start-up, which opens the device, and shuts
    // it down at shutdown; the world's sound job updates it every frame.
    // Occlusion casts its rays in the physics world; the foliage the player
    // touched comes from the scene's foliage gathering. The scripts' sound
    // natives reach the engine of the moment (the start script loads the
    // interface's and the music's banks and plays the menu theme; the level
    // scripts place the level's sounds); the console's sounds play through
    // it.
    CSystemSoundClock soundClock(system);
    CWorldSoundEntities soundEntities(world);
    auto kitWorld = [&physics]() -> kit::World* {
        CPhysicsWorld* physicsWorld = physics.GetWorld();
        return physicsWorld != nullptr ? physicsWorld->GetKitWorld() : nullptr;
    };
    CKitSoundRays soundRays(kitWorld);
    CSceneSoundFoliage soundFoliage([&scene] { return scene.GetAreaData().GetFirstFoliageContact(); });
    CSoundService sound(&soundClock, &soundEntities, &soundRays, &soundFoliage);
    services.sound = &sound;
    agents.GetEnvironment().sound = [&sound] { return sound.GetEngine(); };
    agents.GetEnvironment().listener = [&sound]() -> ISoundService* { return &sound; };
    world.GetServices().sound = &sound;
    consoleWiring.GetConsoleServices().sound = &sound.ConsoleSound();
    // A profile's activation restarts the sound engine: the world object's
    // and the menu page stack's scripts set their sounds up again.
    CSoundRestartScripts soundRestartScripts(scripts);
    saves.SetSoundRestart([&sound, &soundRestartScripts] { RestartSoundEngine(sound, soundRestartScripts); });
    // The audio options page restarts the engine the same way.
    optionsPages.SetSound(&sound, [&sound, &soundRestartScripts] { RestartSoundEngine(sound, soundRestartScripts); });
    // The credits play their music through it.
    menus.SetSound(&sound);
    scriptApi.GetState().GetSounds().SetEngine([&sound] { return sound.GetEngine(); });
    // The editor's sound dialog lists the engine's events and presets.
    CEditorSoundNames editorSoundNames([&sound] { return sound.GetEngine(); });
    SetSoundNames(&editorSoundNames);
    // The editor choosers' checkout question is the front end's.
    SetQuestionDialog([](const Ptr<CUIItem>& owner, const UniString& caption, const UniString& text,
                         const UniString& first, const UniString& second, CUIDialogObserver* observer,
                         const Ptr<CUIItem>& extra) {
        ShowQuestionDialog(owner, caption, text, first, second, observer, Ptr<CUIWindowSkin>(), extra);
    });
    video.Link(fileSystem, render.GetRenderer(), sound, &menus.GetTitleSide());
    services.video = &video;
    report.AddSection("media", [&sound, &video](CReportWriter& out) {
        sound.Report(out);
        video.Report(out);
    });

    // The 2D animation caches (the player's plays come later): the atlases
    // and ".aix" prototypes, the start-up's count of its loading screen's
    // textures, the scripts' CAnimatix cache calls and the UI's atlases.
    // Their trees' update lays them out on the renderer's viewport and safe
    // region, holds videos while the application is paused, translates
    // their texts and measures and draws them with the font manager.
    CAnimatixFontsAdapter animatixFonts(resourceService.GetFontManager(), render.GetRenderer(),
                                        [&system] { return system.GetFrameCounter(); });
    SAnimatixProgramLinks animatixLinks;
    animatixLinks.screen = [&render, &system] {
        // The 2D animations are drawn over the whole back buffer.
        const float width = float(render.GetRenderer().GetOutputWidth());
        const float height = float(render.GetRenderer().GetOutputHeight());
        const float ratio = system.GetSafeRegionRatio();
        SAnimatixScreen screen;
        screen.viewportWidth = width;
        screen.viewportHeight = height;
        screen.safeX = width * (1.0f - ratio) * 0.5f;
        screen.safeY = height * (1.0f - ratio) * 0.5f;
        screen.safeWidth = width * ratio;
        screen.safeHeight = height * ratio;
        return screen;
    };
    animatixLinks.applicationPaused = [&system] { return system.IsPaused(); };
    animatixLinks.localization = &localisation;
    animatixLinks.fonts = &animatixFonts;
    // Texts and videos bind the renderer's 2D-animation target; its size is
    // the renderer's once it made it.
    animatixLinks.dynamicTexture = resourceSystem.textures.GetByName(RenderTargetNames.Of(ERenderTargetName::AnimatixText));
    if (animatixLinks.dynamicTexture != nullptr && animatixLinks.dynamicTexture->GetWidth() > 0)
        animatixLinks.dynamicTextureSize = Vec2(float(animatixLinks.dynamicTexture->GetWidth()),
                                                float(animatixLinks.dynamicTexture->GetHeight()));
    animatixLinks.renderer = &render.GetRenderer();
    animatixLinks.shaders = &resourceSystem.shaders;
    animatixLinks.lines = &drawing.GetDrawer();
    animatixLinks.clock = &system.GetClock();
    animatixLinks.events = &events;
    animatixLinks.keyHeld = [&input](int32_t key) { return input.GetBindings().IsKeyHeld(key); };
    animatixLinks.videoPlaying = [&video] { return video.IsFullscreenVideoActive(); };
    animatixLinks.pointer = [&input] {
        Vec2 position;
        input.GetBindings().GetCursorPosition(position.x, position.y);
        return position;
    };
    animatixLinks.frontEnd = &menus.GetAnimatixSide();
    CAnimatixWorldView animatixView(world, system.GetClock());
    animatixLinks.view = &animatixView;
    animatixLinks.postProcessTarget = resourceSystem.textures.GetByName(String("#rtAnimatixTarget"));
    animatixLinks.lightCube = resourceSystem.textures.GetByName(String("animatix_lightcube"));
    // The same closest-hit query on the physics world that sound occlusion casts.
    animatixLinks.castRay = [&soundRays](const Vec3& from, const Vec3& to, uint32_t filter, Vec3& hit) {
        return soundRays.Trace(from, to, filter, hit);
    };
    CAnimatixService animatix(fileSystem, resourceSystem.textures, video, sound,
                              [&system] { return system.GetFrameCounter(); }, animatixLinks);
    services.animatix = &animatix;
    CAnimatixPanels animatixPanels(animatix.GetManager(), [&animatix] { return animatix.GetRenderer(); });
    sceneEntities.GetKinds().GetContext().SetAnimatixManager(&animatixPanels);
    input.SetAnimatix(&animatix.GetInputAdapter());
    world.GetServices().animatix = &animatix.GetWorldAdapter();
    scriptApi.GetState().SetAnimatix(&animatix.GetScriptAdapter());
    report.AddSection("animatix", [&animatix](CReportWriter& out) { animatix.Report(out); });
    report.AddSection("animatix", [&animatixFonts](CReportWriter& out) { animatixFonts.Report(out); });
    // The menus' loads (restart, map-state change, the start-up screen) run
    // behind the loading screen: its tree, the world's load hooks and
    // map-state steps.
    menus.SetAnimatix(&animatix);
    menus.SetWorld(&world);
    // The HUD's saving icon: "hud\saving" over everything else, on the
    // engine's clock, faded in and out over 0.2 s.
    saves.SetSavingIcon(
        [&animatix] {
            CAnimatixManager& manager = animatix.GetManager();
            const int32_t play = manager.Start(String("hud\\saving"), 0.2f, 999999.0f, false, true);
            manager.SetUseEngineTime(play, true);
            return play;
        },
        [&animatix](int32_t play) { animatix.GetManager().Stop(play, 0.2f); });

    // The UI: its forms manager (made current) draws through the primitive
    // drawer and the font manager, reads the bindings, the mouse, the pad
    // and the application's clocks, plays its sounds as 2D events and lays
    // its windows out again when the bus says the viewport or a skin
    // changed; the input routes keys, characters and the pointer to its
    // windows. Its cursors are built from the program's arrow bitmaps and
    // written to the application's shared cursor.
    CUIInputAdapter uiInput(input.GetBindings(), input.GetMouse(), input.GetPad());
    CUIClocksAdapter uiClocks(system.GetClock());
    CUISoundAdapter uiSound(sound);
    CUICursorsAdapter uiCursors(pictures, system);
    SUIServices uiServices;
    uiServices.events = &events;
    uiServices.input = &uiInput;
    uiServices.clocks = &uiClocks;
    uiServices.sound = &uiSound;
    uiServices.animatix = &animatix.GetUIAdapter();
    uiServices.cursors = &uiCursors;
    uiServices.menus = &menus;
    uiServices.menuSkin = &menus.GetUISide();
    SUIDrawing uiDrawing;
    uiDrawing.lines = &drawing.GetDrawer();
    uiDrawing.fonts = &resourceService.GetFontManager();
    uiDrawing.textures = &resourceSystem.textures;
    CUIService ui(uiServices, uiDrawing);
    services.ui = &ui;
    input.SetForms(&ui.GetFormsInput());
    report.AddSection("ui", [&ui](CReportWriter& out) { ui.Report(out); });

    system.SetServices(services);
    const std::string standInText = standIns.Describe(services);
    std::fprintf(stderr, "Stand-ins: %s\n", standInText.c_str());
    CAutoQuit autoQuit(switches.autoQuitFrames, switches.quitFrames, switches.quitFramesCounted);
    report.AddSection("program", [&system, &messages, &standInText, &autoQuit](CReportWriter& out) {
        out.Line("frames %u (%ld after the start-up's load), game time %.3f s", system.GetFrameCounter(),
                 autoQuit.GetFramesAfterStartup(), system.GetClock().GetGameTime());
        out.Line("quit switch closed at its frame %ld", autoQuit.GetQuitFrame());
        out.Line("frames counted as the screenshots count them %ld", autoQuit.GetCountedFrames());
        out.Line("slept %.3f s to keep r_max_fps", system.GetPacedSeconds());
        out.Line("messages %zu", messages.GetMessageCount());
        out.Line("stand-ins: %s", standInText.c_str());
    });

    users.Initialize();
    system.InitEntry(nullptr, commandLine.c_str());
    std::vector<SPlayedInput> playedEvents;
    std::string playError;
    if (!CInputPlayback::Parse(switches.playInput, playedEvents, playError))
        ReportMessage("CORV_PLAY_INPUT is not used: %s", playError.c_str());
    CInputPlayback playback(std::move(playedEvents));
    // A command file's lines after "map" act on the level: they wait while
    // it loads behind the loading screen.
    CCommands::Global().SetLineHold([&menus] { return menus.GetLoadingState() != 0; });
    system.Run(
        [&] {
            CCommands::Global().RunHeldLines();
            input.OnFrame();
            messages.DeliverToConsole(consoleWiring.GetConsole());
            autoQuit.OnFrame(system);
            playback.OnFrame(system);
            // The loading thread owns the world while it runs (its steps
            // make and remove the level's entities); a save runs the scripts.
            if (!menus.IsLoadingThreadRunning())
                levelCreatures.OnFrame(!system.GetServices().saves->IsSaving());
            render.OnFrame();
            developerTools.Update();
            if (hooks.onFrame)
            {
                const std::vector<std::u32string> texts = textTap.TakeTexts();
                SProgramFrame frame{system, texts};
                hooks.onFrame(frame);
            }
        },
        [&] {
            // A quit during a load: the thread's script steps end before
            // the report reads the scripts.
            menus.StopLoadingThread();
            report.Print(stderr);
            // The creatures' controllers and trees let go of the world's
            // events before the shutdown clears them (their skeletons go
            // with the world; clearing the events map unbinds the cursors
            // that are left).
            levelCreatures.RemoveAtShutdown();
            animation.GetAnimationSystem().GetBlendTreeFactory().ClearCache();
            // The level's agents let go of its entities and their bodies
            // leave the physics world before the kit stops, as the level's
            // loose bodies do.
            levelRagdolls.RemoveAtShutdown();
            scriptApi.GetState().ClearPhantoms();
            agents.GetManager().GetPhysicsTriggers().Clear();
        });
    users.Shutdown();
    scriptApi.GetState().SetSaves(nullptr);
    CCommands::Global().SetLineHold(nullptr);
    SquirrelBind::SetAnimationScriptTarget(nullptr);
    animation.GetAnimationSystem().SetCameraEffects(nullptr);
    animation.GetAnimationSystem().SetViewInput(nullptr);
    scriptApi.GetState().SetAnimNodes(nullptr);
    scriptApi.GetState().SetAnimatix(nullptr);
    input.SetAnimatix(nullptr);
    menus.SetSound(nullptr);
    world.GetServices().animatix = nullptr;
    sceneEntities.GetKinds().GetContext().SetAnimatixManager(nullptr);
    scriptApi.GetState().SetPlayerInput(nullptr);
    drawing.SetDebugViews(nullptr);
    // The rendering, debugging and input natives reach nothing of what ends
    // from here.
    scriptApi.GetState().GetRender() = SScriptRenderServices();
    // Nor do the system, file, curve and resource natives.
    {
        CScriptApiState& natives = scriptApi.GetState();
        natives.SetSystem(nullptr);
        natives.SetFiles(nullptr);
        natives.SetCurves(nullptr);
        natives.GetResources() = SScriptResourceManagers();
        natives.entityKinds = SScriptEntityKindServices();
        natives.SetFlamethrower(nullptr);
        natives.rainAt = nullptr;
        natives.autoAimAllowed = nullptr;
        natives.recordingSave = nullptr;
        // The scripts' sounds go before the sound service does.
        natives.GetSounds().Clear();
        natives.GetSounds().SetEngine(nullptr);
        natives.SetNavigation(nullptr);
    }

    // The shutdown gave back what the scene parameters held; nothing of
    // theirs may reach the curves and textures that end here.
    render.GetSceneParams().ReleaseResources();
    render.SetSceneServices(SSceneParamsServices());
    // The sound service ends before the console: from here the console is
    // silent.
    consoleWiring.GetConsoleServices().sound = &silentConsole;
    // Nothing draws through the drawer once its neighbours start to end.
    resourceService.GetFontManager().SetDrawTarget(nullptr);
    world.GetServices().drawing = nullptr;
    world.GetServices().waterSurface = nullptr;
    drawing.SetEffects(nullptr, nullptr);
    drawing.SetEffectEntities(nullptr);
    sceneEntities.GetEffects().GetContext().SetLineDrawer(nullptr);
    sceneEntities.GetKinds().GetContext().SetLineDrawer(nullptr);
    sceneEntities.GetEffects().GetContext().SetLensFlares(nullptr);
    jobs.SetHooks(nullptr);
    DetachCVarHandlers();
    g_System = nullptr;
    SetCurvesManager(nullptr);
    SetCurveDefaults(nullptr);
    SetStringTranslator(nullptr);
    SetLocalization(nullptr);
    SetFileSystem(nullptr);
    SetSoundNames(nullptr);
    SetQuestionDialog(nullptr);
    win::InstallBackend(nullptr);
    return 0;
}
