/*
 * Carries the application object from program entry through the main loop to shutdown. InitEntry
 * sets m_running, which the loop in Run tests before each frame, and RequestQuit clears it; the
 * teardown follows the loop. SetServices puts a shared neutral object in place of each null
 * service, so the methods here call through m_services without null checks. Window messages arrive
 * through g_System.
 */
#include "app/System.h"

#include "app/SystemInitThread.h"
#include "core/QNSys.h"
#include "platform/win/WinApi.h"

#include <algorithm>
#include <chrono>
#include <thread>

CSystem* g_System = nullptr;

namespace
{

// The neutral services, shared by every application object that lacks one.
IConsoleService NoConsole;
IOptionsService NoOptions;
ISoundService NoSound;
IVideoService NoVideo;
IRendererService NoRenderer;
IDrawingService NoDrawing;
ISceneService NoScene;
IWorldService NoWorld;
IAnimationService NoAnimation;
IPhysicsService NoPhysics;
IErrorService NoErrors;
IInputBindingsService NoInputBindings;
IMouseInputService NoMouse;
IGamepadService NoGamepad;
ILightingService NoLighting;
IConsoleScripts NoScripts;
IUIService NoUI;
IAnimatixService NoAnimatix;
IConsoleMenus NoMenus;
IConsoleSaveSystem NoSaves;
IResourceService NoResources;
IJobService NoJobs;
IFileService NoFiles;
ILevelArchiveService NoLevelArchives;
IRecorderService NoRecorder;

template <typename T>
T* OrDefault(T* service, T& fallback)
{
    return service != nullptr ? service : &fallback;
}

} // namespace

CSystem::CSystem(const IPerformanceCounter* counter)
    : m_clock(counter)
{
    // An empty record selects the neutral service for every member, so the object is usable before
    // real services are set.
    SetServices(SSystemServices());
}

CSystem::~CSystem()
{
    // An Init thread still running would call into a dead object.
    JoinInitThread();
    // Destroying an object that is not the registered one leaves WindowProc serving the other.
    if (g_System == this)
        g_System = nullptr;
}

// Starts from the given record, not from the one in use: a member left null here goes back to its
// default even if an earlier call had set it.
void CSystem::SetServices(const SSystemServices& services)
{
    m_services.console = OrDefault(services.console, NoConsole);
    m_services.options = OrDefault(services.options, NoOptions);
    m_services.sound = OrDefault(services.sound, NoSound);
    m_services.video = OrDefault(services.video, NoVideo);
    m_services.renderer = OrDefault(services.renderer, NoRenderer);
    m_services.drawing = OrDefault(services.drawing, NoDrawing);
    m_services.scene = OrDefault(services.scene, NoScene);
    m_services.world = OrDefault(services.world, NoWorld);
    m_services.animation = OrDefault(services.animation, NoAnimation);
    m_services.physics = OrDefault(services.physics, NoPhysics);
    m_services.errors = OrDefault(services.errors, NoErrors);
    m_services.inputBindings = OrDefault(services.inputBindings, NoInputBindings);
    m_services.mouse = OrDefault(services.mouse, NoMouse);
    m_services.gamepad = OrDefault(services.gamepad, NoGamepad);
    m_services.lighting = OrDefault(services.lighting, NoLighting);
    m_services.scripts = OrDefault(services.scripts, NoScripts);
    m_services.ui = OrDefault(services.ui, NoUI);
    m_services.animatix = OrDefault(services.animatix, NoAnimatix);
    m_services.menus = OrDefault(services.menus, NoMenus);
    m_services.saves = OrDefault(services.saves, NoSaves);
    m_services.resources = OrDefault(services.resources, NoResources);
    m_services.jobs = OrDefault(services.jobs, NoJobs);
    m_services.files = OrDefault(services.files, NoFiles);
    m_services.levelArchives = OrDefault(services.levelArchives, NoLevelArchives);
    m_services.recorder = OrDefault(services.recorder, NoRecorder);
}

void CSystem::InitEntry(win::HINSTANCE instance, const char* commandLine)
{
    m_instance = instance;
    m_running = true;
    m_windowProcedure = WindowProc;
    m_commandLine = commandLine != nullptr ? commandLine : "";
    ReadMouseButtonSwap();
}

void CSystem::RunMainLoop(const std::function<void()>& frame)
{
    while (m_running)
    {
        // Slows a minimised program to at most ten frames a second; the frames themselves go on.
        if (m_minimised)
            QNSys::Sleep(100);
        m_services.mouse->Update();
        frame();
        PaceFrame();
    }
}

void CSystem::PaceFrame()
{
    // Clears the last frame's slack first, so the early returns below leave it at zero.
    m_services.renderer->SetFrameSlack(0.0);
    if (m_services.renderer->WaitsForDisplay())
        return;
    const float maxFps = m_services.console->GetVarFloat("r_max_fps");
    // The negated test also turns pacing off for a NaN.
    if (!(maxFps > 0.0f))
    {
        // Zero makes the deadlines start afresh when pacing is turned on again.
        m_frameDeadline = 0;
        return;
    }
    // Frames keep to deadlines one period apart, so the time a sleep
    // overshoots is taken from the next frame; a frame that ran late by more
    // than a period starts the deadlines afresh instead of racing to catch up.
    const int64_t frequency = m_clock.GetFrequency();
    // With 10,000,000 counts a second and a limit of 60, the period is 166,666 counts. The minimum
    // of 1 covers limits above the counter's frequency.
    const int64_t period = std::max<int64_t>(1, int64_t(double(frequency) / double(maxFps)));
    const int64_t now = m_clock.ReadCounter();
    // With a period of 100 and a deadline of 1000, a frame ending at 1030 gets deadline 1100 and
    // sleeps 70 counts; one ending at 1150 restarts from there and gets 1250.
    if (m_frameDeadline == 0 || now - m_frameDeadline > period)
        m_frameDeadline = now;
    m_frameDeadline += period;
    const double rest = double(m_frameDeadline - now) / double(frequency);
    if (rest <= 0.0)
        return;
    m_services.renderer->SetFrameSlack(rest);
    std::this_thread::sleep_for(std::chrono::duration<double>(rest));
    // Adds the time asked for, not the time the sleep really took.
    m_pacedSeconds += rest;
}

void CSystem::Run(const std::function<void()>& afterFrame, const std::function<void()>& afterLoop)
{
    Init();
    m_services.files->AddPackage("pc_arch_level2.bin");
    m_services.files->AddPackage("pc_arch_scripts.bin");
    m_services.levelArchives->RegisterLevelArchives();
    Start();
    RunMainLoop([&] {
        Tick();
        if (afterFrame)
            afterFrame();
    });
    if (afterLoop)
        afterLoop();
    Shutdown();
    m_services.levelArchives->Shutdown();
}

void CSystem::RequestQuit(bool force)
{
    if (!force)
    {
        // With events blocked or a full stop set, the exit page is skipped and the request goes on
        // to the load and save test.
        if (!m_eventsBlocked && (m_pauseFlags & PAUSE_FULL_STOP) == 0)
        {
            const String exitPage("exit");
            if (m_services.menus->GetTopMenu() == exitPage)
                return;
            // Without a loaded area there is no page to show, so the request can go on to quit
            // directly.
            if (m_services.menus->GetLoadingState() == 0 && m_services.scripts->HasArea())
            {
                m_services.menus->ShowMenu(exitPage, 0);
                return;
            }
        }
        // A request made during a load or save is dropped, not kept for later.
        if (m_services.menus->GetLoadingState() != 0 || m_services.saves->IsSaving())
            return;
    }
    // Force skips the tests above but not this save. Unkept changes are reverted first, so they
    // are undone before the save is requested.
    if (GetStartupState() == STARTUP_MAIN_MENU)
    {
        m_services.menus->RevertUnkeptChanges();
        m_services.saves->RequestSave(1, true);
    }
    // Only clears the flag: the current frame still finishes before the loop ends.
    m_running = false;
}

void CSystem::ReadMouseButtonSwap()
{
    m_mouseButtonsSwapped = win::GetSystemMetrics(win::SM_SWAPBUTTON) != 0;
}

void CSystem::ClearKeyDown(int virtualKey)
{
    if (virtualKey >= 0 && virtualKey < 256)
        m_keyDown[virtualKey] = 0;
}

// A key outside 0 to 255 counts as not down.
bool CSystem::IsKeyDown(int virtualKey) const
{
    return virtualKey >= 0 && virtualKey < 256 && m_keyDown[virtualKey] != 0;
}

void CSystem::ClearKeyDownTable()
{
    for (uint8_t& flag : m_keyDown)
        flag = 0;
}

win::LRESULT WindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // Messages can arrive while no application object is registered, and they still need an
    // answer.
    if (g_System == nullptr)
        return win::DefWindowProcA(window, message, wParam, lParam);
    return g_System->HandleWindowMessage(window, message, wParam, lParam);
}
