// Program entry of the game: the single-instance lock, the window layer, the
// file system with its archives, the localisation table, the curves, the
// event bus, the job manager and the application object, which runs
// start-up, the main loop and shutdown.
//
// CORV_AUTO_QUIT_FRAMES=N (test and CI use only): the press-any-key screen
// is passed at once and, N frames after the main menu is reached, the window
// is closed as a user would close it, so the program ends without a user.
// CORV_FORCE_CRASH=1 (test use only): the program crashes right after
// start-up made its folder the current one, which leaves the crash report.
#include "app/CVarHandlers.h"
#include "app/ConsoleWiring.h"
#include "app/CurvesAnimationService.h"
#include "app/DebugPhysicsCollisions.h"
#include "app/ErrorSystem.h"
#include "app/EventManager.h"
#include "app/FileSystemService.h"
#include "app/JobManager.h"
#include "app/JobManagerService.h"
#include "app/JobPackageServices.h"
#include "app/OptionFiles.h"
#include "app/ResourceSystemService.h"
#include "app/Recorder.h"
#include "app/ValueReaders.h"
#include "app/LevelArchiveService.h"
#include "app/ProgramEntry.h"
#include "app/ScriptService.h"
#include "app/System.h"
#include "app/SystemJobHooks.h"
#include "app/WindowRendererStandIn.h"
#include "core/QNSys.h"
#include "core/curves/CurvesManager.h"
#include "filesystem/CurveXML.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/FileSystemLocalizationFiles.h"
#include "filesystem/localisation/Localization.h"
#include "filesystem/packages/AsyncReader.h"
#include "filesystem/packages/PackedArchive.h"
#include "input/ConsoleBridge.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/InputShellServices.h"
#include "input/LightFX.h"
#include "input/MouseInput.h"
#include "input/SystemInputHost.h"
#include "platform/win/MouseApi.h"
#include "platform/win/SdlMouse.h"
#include "platform/win/SdlPad.h"
#include "platform/win/XInputApi.h"
#include "resources/RenderServices.h"
#include "resources/ResourceSystem.h"
#include "platform/win/SdlBackend.h"
#include "platform/win/WinApi.h"

#include <cstdlib>

namespace
{

// Frames to run in the main-menu state before closing the window; 0 means
// never (the user closes it).
long AutoQuitFrames()
{
    const char* text = std::getenv("CORV_AUTO_QUIT_FRAMES");
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    const long frames = std::strtol(text, &end, 10);
    return end != text && frames > 0 ? frames : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Guards the whole run: errors are counted and a crash is reported.
    CErrorSystem errorSystem;
    g_ErrorSystem = &errorSystem;
    errorSystem.Init();

    const std::string commandLine = JoinCommandLine(argc, argv);
    if (!ClaimSingleInstance())
        return 0;
    if (!IsWindows7OrLater())
        win::MessageBoxA(nullptr, "Windows 7 or greater required", "Corvane", win::MB_ICONERROR);

    win::SdlBackend windowLayer;
    windowLayer.Init();
    win::InstallBackend(&windowLayer);

    CSystem system;
    g_System = &system;
    CEventManager events([&system] { return system.GetRealTime(); });
    system.SetEventManager(&events);
    CSystemJobHooks jobHooks(system);
    CJobManager jobs(&jobHooks);
    CJobManagerService jobService(jobs);
    CJobPackageServices packageServices(jobs, &jobHooks);
    Packages::CAsyncReader packageReader(&packageServices);

    // Every relative path of the program resolves against its own folder.
    QNSys::SetCurrentFolderToProgramFolder();
    if (const char* crash = std::getenv("CORV_FORCE_CRASH"); crash != nullptr && crash[0] == '1')
        std::abort();
    CFileSystem fileSystem(CFileSystem::GetCurrentFolder());
    SetFileSystem(&fileSystem);
    fileSystem.SetArchiveOpener(CPackedArchive::MakeOpener(fileSystem, &packageReader, packageServices));
    fileSystem.RegisterDataArchives();
    RegisterValueReaders(fileSystem);

    CFileSystemLocalizationFiles localisationFiles(fileSystem);
    CLocalization localisation(&localisationFiles);
    SetLocalization(&localisation);
    CCurveXML curveFormat;
    CCurvesManager curves(&curveFormat);
    SetCurvesManager(&curves);

    CFileSystemService files(fileSystem, &packageReader);
    IOptionFilesHooks optionHooks;
    COptionFiles options(localisation, fileSystem, system.GetLanguages(), optionHooks);
    IRecorderServices recorderGame;
    CRecorder recorder(fileSystem, recorderGame);
    IDebugCollisionServices debugCollisionServices;
    std::unique_ptr<CDebugPhysicsCollisions> debugCollisions;
    SCVarHandlerTargets handlerTargets;
    handlerTargets.recorder = &recorder;
    handlerTargets.debugCollisions = &debugCollisions;
    handlerTargets.debugServices = &debugCollisionServices;
    SetCVarHandlerTargets(handlerTargets);
    CCurvesAnimationService animation(curves);
    CLevelArchiveService levelArchives(fileSystem);
    CWindowRendererStandIn renderer(system);
    CScriptService scripts(fileSystem, &errorSystem);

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

    // The console window and the system commands, on the application object
    // and the event bus; before start-up runs any command file.
    CConsoleWiring consoleWiring(system, events);
    consoleWiring.Setup();
    services.console = &consoleWiring.GetService();

    // Input: keys, the raw mouse, the pad and the lighting devices, on the
    // real mouse and pad devices; the console reads key state through the
    // bridge.
    win::SdlMouse mouseDevice;
    win::SdlPad padDevice;
    win::InstallMouseDevice(&mouseDevice);
    win::InstallPadDevice(&padDevice);
    CSystemInputHost inputHost(system);
    CInputBindings inputBindings;
    CMouseInput mouseInput;
    CGamepadInput padInput;
    CLightFX lights;
    CConsoleBridge consoleBridge(consoleWiring.GetConsole(), inputBindings, mouseInput);
    SInputServices inputServices;
    inputServices.host = &inputHost;
    inputServices.console = &consoleBridge;
    inputBindings.SetServices(inputServices);
    inputBindings.SetDevices(&mouseInput, &padInput);
    mouseInput.SetServices(inputServices);
    padInput.SetServices(inputServices);
    padInput.SetDevices(&inputBindings, &mouseInput, nullptr);
    consoleWiring.GetConsoleServices().input = &consoleBridge;
    CInputShellServices inputShell(inputBindings, mouseInput, padInput, lights);
    inputShell.Fill(services);

    // Resources: caches, textures and the resource set, without a renderer.
    CNullRenderServices nullRenderer;
    CResourceSystem resourceSystem(fileSystem, nullRenderer);
    CResourceSystemService resourceService(resourceSystem);
    services.resources = &resourceService;

    system.SetServices(services);
    system.InitEntry(nullptr, commandLine.c_str());

    const long autoQuitFrames = AutoQuitFrames();
    long mainMenuFrames = 0;
    system.Run([&] {
        const CFrameClock& clock = system.GetClock();
        inputHost.SetFrameTimes(clock.GetRealDelta(), clock.GetGameTime(), clock.GetGameDelta());
        if (win::HWND window = system.GetWindow(); window != nullptr)
        {
            mouseInput.SetWindow(window);
            win::RECT client;
            if (win::GetClientRect(window, &client))
                inputHost.SetDisplay(renderer.IsFullScreen(), client.right - client.left, client.bottom - client.top);
        }
        if (inputHost.TakeStartRequest())
            system.RequestStart();
        if (autoQuitFrames == 0)
            return;
        if (system.GetStartupState() == 4)
            system.RequestStart();
        if (system.GetStartupState() == CSystem::STARTUP_MAIN_MENU && ++mainMenuFrames == autoQuitFrames)
        {
            if (system.GetWindow() != nullptr)
                win::PostMessageA(system.GetWindow(), win::WM_CLOSE, 0, 0);
            else
                system.RequestQuit(false);
        }
    });

    consoleWiring.GetConsoleServices().input = nullptr;
    win::InstallPadDevice(nullptr);
    win::InstallMouseDevice(nullptr);
    consoleWiring.Teardown();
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
