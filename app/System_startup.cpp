// Start-up of the application object: the threads, the services in their
// fixed order, the Init thread and the loading screen, the step to the
// press-any-key state and the start-up events.
#include "app/EventManager.h"
#include "app/System.h"
#include "app/SystemInitThread.h"
#include "app/ThreadConfigTable.h"
#include "core/QNSys.h"
#include "platform/win/WinApi.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{

const char* const LoadingScreen = "hud\\loading_menu.aix";
const char* const IntroMovie = "data\\cs\\intro.lst";

// Variables whose changes the application reacts to, in attaching order
// (g_player_sword's handler is attached by the Init thread).
const char* const ChangeCallbackVariables[] = {
    "r_anisotropy",       "r_gamma",           "r_restrict_viewport", "d_physics_collisions", "r_shadows_quality",
    "r_fullscreen_modes", "r_aa_quality",      "pp_quality",          "r_particle_quality",   "r_texture_quality",
    "g_remains_quality",  "g_physics_quality", "r_foliage_quality",   "s_sound_forcestereo",  "s_recorder_enable",
};
static_assert(sizeof(ChangeCallbackVariables) / sizeof(ChangeCallbackVariables[0]) == 15,
              "fifteen variables get their handler during start-up");

const char* const IndexedExtensions[] = {".anim", ".dds", ".png", ".tga", ".jpg", nullptr};

void SetFlushToZero()
{
#if defined(__SSE__) || defined(__x86_64__)
    // Bit 15 makes SSE results too small for a normal float become zero, which avoids slow
    // denormal arithmetic. The register belongs to the running thread, so other threads keep their
    // own setting.
    _mm_setcsr(_mm_getcsr() | 0x8000);
#endif
}

// The language code of a text database file name: the name without its
// extension, ASCII upper case, every "DATABASE_" removed.
String LanguageCodeOfFile(const String& fileName)
{
    std::string name = fileName.GetText();
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    const std::string prefix = "DATABASE_";
    // Searching anew from the start after each erase also catches a prefix that the erase itself
    // joined together; the name shrinks each time, so the loop ends. "database_de.uni" becomes
    // "DATABASE_DE", then "DE".
    for (size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix))
        name.erase(at, prefix.size());
    return String(name.c_str());
}

} // namespace

const String CSystem::EventViewportResized("eventViewportResized");
const String CSystem::EventSystemInitFinalize("eventSystemInitFinalize");
const String CSystem::EventPushMainMenu("eventPushMainMenu");
const String CSystem::EventExecAutoexec("eventExecAutoexec");
const String CSystem::EventRunBenchmark("eventRunBenchmark");

void CSystem::Init()
{
    m_services.physics->Init();
    m_services.jobs->StartThreads();
    m_services.files->StartArchiveReader();
}

// Plain substring search, so a switch is found anywhere in the text, even inside a longer word. A
// null command line counts as empty and leaves the defaults: no safe mode, no benchmark,
// autoexec.cfg.
void CSystem::ParseCommandLine(const char* commandLine)
{
    const char* text = commandLine != nullptr ? commandLine : "";
    m_safeMode = std::strstr(text, "-safe") != nullptr;
    m_autoexecFile = String("autoexec.cfg");
    if (const char* at = std::strstr(text, "-autoexec:"))
    {
        at += std::strlen("-autoexec:");
        const char* end = std::strchr(at, ' ');
        // The name runs to the next space or the end of the text, so it cannot hold a space
        // itself: "-autoexec:my.cfg -safe" gives "my.cfg".
        m_autoexecFile = String(std::string(at, end != nullptr ? size_t(end - at) : std::strlen(at)).c_str());
    }
    m_benchmark = std::strstr(text, "-benchmark") != nullptr || std::strstr(text, "/benchmark") != nullptr;
}

// Runs on the main thread and returns only once the loading half in InitThreadRun has set the
// start-up state to 1. The order matters: the command line must be parsed before safe mode is
// tested, and the pause flag set before the Init thread starts.
void CSystem::Start()
{
    IConsoleService& console = *m_services.console;

    QNSys::SetThreadPriority(QNSys::CURRENT_THREAD, g_ThreadConfigs[ETC_MAIN]);
    m_mainThreadId = QNSys::GetCurrentThreadId();
    m_services.files->BuildFileList();
    // Shutdown returns at once while this flag is set, and the save system refuses new saves, so
    // it is cleared before the save system starts.
    m_shutDown = false;
    SetFlushToZero();
    m_services.scripts->Start(m_mainThreadId);
    m_startupState.exchange(0);
    m_loadingScreenId = -1;
    m_services.scene->RegisterBuiltInTypes();

    String documents;
    // With the option off, or when the documents folder cannot be found, user files go under the
    // relative folder "local".
    if (console.GetVarInt("s_use_my_documents") != 0 && m_services.files->GetDocumentsFolder(documents))
        m_userRootFolder = documents + "\\Corvane";
    else
        m_userRootFolder = String("local");
    m_cacheFolder = String("local\\cache");
    m_screenshotFolder = m_userRootFolder + "\\screenshots";
    m_services.files->CreateDirectories(m_screenshotFolder);

    ParseCommandLine(m_commandLine);

    m_frameCounter = 0;
    ClearKeyDownTable();
    std::srand(unsigned(std::time(nullptr)));

    for (const char* variable : ChangeCallbackVariables)
        m_services.options->AddChangeCallback(variable);

    m_services.inputBindings->RegisterKeysAndActions();
    m_services.mouse->RegisterRawInput();
    m_services.gamepad->Init();
    m_services.saves->Start();
    console.Init();
    m_services.files->BuildFileIndex(0, IndexedExtensions);
    // Placed after the console is initialised and before CreateWindow, so that the safe window
    // size and mode are set when the window is made.
    if (m_safeMode)
        ApplySafeMode();

    m_services.resources->LoadShaderCache();
    m_services.renderer->LoadThumbnailCache();
    m_services.resources->LoadMaterialCache();
    m_services.renderer->CreateWindow();

    m_services.resources->CreateSkinProfiles();
    m_services.ui->UpdateDefaultCursor();
    m_services.drawing->InitLineRender(102400);
    m_services.resources->InitFonts();
    m_services.drawing->InitFlareBuffers();
    m_services.drawing->InitLightningBuffers();
    m_services.drawing->InitParticleLights();
    m_services.drawing->InitParticleRenderer(0x18000, 1024, 1024);
    m_services.renderer->InitDecalShaders(0x10000);
    m_services.scene->InitFoliageRenderer();
    console.LoadResources();
    m_services.animatix->InitRenderer(0x8000);
    m_services.animatix->UpdateAspect();

    StartSoundAndVideo();
    ShowStartupLoadingScreen();
    m_services.resources->StartResourceSet();

    // Set directly, without ApplyPauseChange, whose calls into the scripts have to wait for
    // IsInitialised; the bit is taken off again at the end of Start.
    m_pauseFlags = PAUSE_FULL_STOP;
    m_initThread = new CSystemInitThread(*this);
    if (!m_initThread->Start("Init", g_ThreadConfigs[ETC_INIT]))
    {
        // Without a thread the loading half still has to run, or start-up
        // would wait for it forever.
        delete m_initThread;
        m_initThread = nullptr;
        InitThreadRun();
    }
    // If the loading half ran inline above, the state is already 1 and this returns without
    // drawing a frame.
    RunLoadingScreenLoop();

    // The Init thread's clock reset is done here, on the thread that owns
    // the clock; game time has not moved since, the full stop holds it.
    m_clock.ResetGameTime();

    // The loop can end before the textures were ever ready; this lets go of those still held and
    // does nothing on an empty list.
    ReleaseLoadingTextures();
    m_services.resources->ClearFonts();
    m_services.resources->ReloadFonts();
    if (m_eventsBlocked)
        SetBlockEvents(false);

    const uint32_t previous = m_pauseFlags;
    // Low reason bits set during loading stay; with none left, ApplyPauseChange sees a change from
    // paused to running.
    m_pauseFlags &= 0xFFFFu;
    if (m_services.scripts->IsInitialised())
        ApplyPauseChange(previous);
}

void CSystem::StartSoundAndVideo()
{
    ISoundService& sound = *m_services.sound;
    sound.Create();
    sound.SetPauseState(2);
    sound.LoadSoundBank("data/sound/movies.fev", 0);

    m_services.video->Init();
    m_startupProgress.store(0.0f);

    if (!m_safeMode && m_services.console->GetVarInt("d_enable_alienfx") != 0)
    {
        m_services.lighting->Init();
        if (!m_services.lighting->IsAvailable())
            m_services.lighting->Release();
    }

    m_videoInstance = m_services.video->CreateInstance("system", 1, 100);
    if (!m_benchmark)
        m_services.video->PlayMovie(m_videoInstance, IntroMovie, Vec3());
}

void CSystem::ShowStartupLoadingScreen()
{
    IAnimatixService& animatix = *m_services.animatix;
    // Holding the textures starts their streaming at once.
    const int count = animatix.CountUsedTextures(LoadingScreen);
    for (int i = 0; i < count; ++i)
    {
        void* texture = m_services.resources->GetTexture(animatix.GetUsedTexture(i));
        if (texture != nullptr)
            m_loadingTextures.PushBack(texture);
    }
    m_loadingScreenId = animatix.StartAnimation(LoadingScreen, 0.2f, 0, true, true);
    if (m_loadingScreenId != -1)
        animatix.SetChildVisible(m_loadingScreenId, "progress_all", false);
}

void CSystem::RunLoadingScreenLoop()
{
    int64_t previousCounter = m_clock.ReadCounter();
    // Below zero means the animation has not started: the first frame with the textures ready sets
    // 0, so time spent waiting for them is not counted. After that, 160000 ticks at 10000000 per
    // second add 0.016 seconds.
    float elapsed = -1.0f;
    // Start sees this flag after the loop and unblocks, which discards the input still queued from
    // loading.
    m_eventsBlocked = true;
    while (GetStartupState() < 1)
    {
        if (LoadingTexturesReady())
        {
            IAnimatixService& animatix = *m_services.animatix;
            const int32_t id = m_loadingScreenId;
            if (id != -1 && !m_services.video->IsPlaying(m_videoInstance))
            {
                animatix.SetChildVisible(id, "progress_all", true);
                animatix.SetCanvas(id);
            }
            const int64_t now = m_clock.ReadCounter();
            if (elapsed < 0.0f)
                elapsed = 0.0f;
            else
                elapsed += float(now - previousCounter) / float(m_clock.GetFrequency());
            previousCounter = now;
            if (id != -1)
            {
                animatix.AdvanceObject(id, elapsed);
                m_services.menus->SetLoadingProgress(id, m_startupProgress.load());
                animatix.DrawObject(id, 1.0f);
            }
            m_loadingScreenShown = true;
        }
        ProcessInputEvents();
        UpdateFrameTime();
        m_services.renderer->SubmitFrame(false);
        QNSys::Sleep(10);
        m_services.levelArchives->Update();
    }
}

// The loading half of start-up, run on the Init thread, or inline on the main thread when none
// could start. It reports progress in fixed steps, 0.02, 0.05, 0.75 and 0.8; SetInitScriptProgress
// fills the stretch from 0.05 to 0.75.
void CSystem::InitThreadRun()
{
    ISoundService& sound = *m_services.sound;
    sound.ForcedTick();
    m_startupProgress.store(0.02f);
    m_services.world->Create();
    m_startupProgress.store(0.05f);
    sound.ForcedTick();
    m_services.scripts->RunStartFile();

    m_levels = TDynArray<String>();
    m_services.scripts->GetLevels(m_levels);
    m_firstLevel = m_levels.Empty() ? String() : m_levels[0];
    m_startupProgress.store(0.75f);

    m_services.saves->LoadProfiles();

    m_languages = TDynArray<String>();
    m_languages.PushBack(String("EN"));
    TDynArray<String> databases;
    m_services.files->FindDataFiles(String("\\localisation_unicode\\"), String("*.uni"), databases);
    const String english("EN");
    for (const String& file : databases)
    {
        String code = LanguageCodeOfFile(file);
        // English was put first above without looking for a file, so its own database is skipped
        // to avoid a second entry: files for EN and DE give EN, DE.
        if (!(code == english))
            m_languages.PushBack(code);
    }

    m_services.saves->ApplyPlatformLanguage();
    if (m_safeMode)
    {
        // The box halts this function until it is answered; on the Init thread that leaves the
        // main thread's loading loop drawing.
        const int answer = win::MessageBoxA(nullptr, "Do you want to set english language?", "Corvane - Safe Mode",
                                            win::MB_TOPMOST | win::MB_ICONQUESTION | win::MB_YESNO);
        if (answer == win::IDYES)
            m_services.console->SetVarString("s_language", "EN");
    }
    m_services.options->LoadOptions(true);
    m_services.scene->LoadLensFlares();

    m_services.scene->InitSectorGraphs();
    m_services.scene->InitFoliage();
    m_services.world->CreateCamera();
    sound.ForcedTick();

    m_services.ui->Init();
    if (m_services.console->GetVarInt("ui_enabled") != 0)
        m_services.ui->SetEnabled(true);
    m_services.menus->Initialize(false);
    m_services.inputBindings->BuildControlsList();
    m_services.options->CheckPlayerSword();

    m_streamingTotal = -1;
    m_startupProgress.store(0.8f);
    // Last: the main thread reads what was written above once it sees 1.
    m_startupState.exchange(1);
}

// Called by both OnInitFinalize and Shutdown, so a null pointer, from an earlier join or an inline
// run, is normal. It must not run on the Init thread, which would wait for itself.
void CSystem::JoinInitThread()
{
    if (m_initThread == nullptr)
        return;
    m_initThread->Join();
    delete m_initThread;
    m_initThread = nullptr;
}

// Moves start-up on to the press-any-key state, 4, or in a benchmark straight to the main menu
// state, where the loading screen is stopped and the benchmark event follows 0.1 seconds later.
void CSystem::OnInitFinalize()
{
    IAnimatixService& animatix = *m_services.animatix;
    m_startupState.exchange(4);
    if (m_services.console->GetVarInt("d_auto_start_menu") > 0)
        m_startRequested = true;

    if (!m_benchmark)
    {
        if (m_loadingScreenId != -1)
        {
            animatix.SetDrawInVideo(m_loadingScreenId, true);
            animatix.SetCanvas(m_loadingScreenId);
            animatix.ForceStartChild(m_loadingScreenId, "press_any_key_to_start", 1.0f);
            animatix.SetChildVisible(m_loadingScreenId, "progress_all", false);
        }
    }
    else
    {
        if (m_events != nullptr)
            m_events->PostDelayed(0.1f, EventRunBenchmark, nullptr, this);
        m_startupState.exchange(STARTUP_MAIN_MENU);
    }

    JoinInitThread();

    if (GetStartupState() == STARTUP_MAIN_MENU)
    {
        m_services.video->StartPlayback(m_videoInstance, 0.2f);
        m_services.sound->SetPauseState(0);
        if (m_loadingScreenId != -1)
            animatix.StopAnimation(m_loadingScreenId, 0.2f);
        m_loadingScreenId = -1;
    }
    m_services.levelArchives->OnLoadingFinished();
}

bool CSystem::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (name == EventPushMainMenu)
    {
        m_startupState.exchange(STARTUP_MAIN_MENU);
        m_services.video->StartPlayback(m_videoInstance, 0.2f);
        // The benchmark takes over the once-only autoexec flag, so a later autoexec event does
        // nothing. If autoexec already ran, the menu branch is taken even in a benchmark.
        if (!m_autoexecDone && m_benchmark)
        {
            m_autoexecDone = true;
            if (m_events != nullptr)
                m_events->PostDelayed(0.1f, EventRunBenchmark, nullptr, this);
        }
        else
        {
            m_services.video->StartPlayback(m_videoInstance, 0.0f);
            if (!m_services.scripts->HasArea() && m_services.console->GetVarInt("d_disable_main_menu") == 0)
                m_services.menus->ShowMenu(String("main"), 0);
        }
        return true;
    }
    if (name == EventExecAutoexec)
    {
        if (!m_autoexecDone)
        {
            // Set before the file runs, so a command in it that raises this event again cannot
            // start it a second time.
            m_autoexecDone = true;
            m_services.console->ExecFile(m_autoexecFile.GetText());
        }
        return true;
    }
    if (name == EventRunBenchmark)
    {
        m_services.console->ExecuteLine("benchmark");
        return true;
    }
    if (name == EventSystemInitFinalize)
    {
        OnInitFinalize();
        return true;
    }
    return false;
}

// Overrides console variables with a 1024x768 window and zero for the quality options. Some of
// these names are in ChangeCallbackVariables, whose handlers Start has attached by now although
// the window does not exist yet.
void CSystem::ApplySafeMode()
{
    IConsoleService& c = *m_services.console;
    c.SetVarInt("r_fullscreen_monitor", -1);
    c.SetVarInt("r_fullscreen", 0);
    c.SetVarInt("r_win_pos_x", 0);
    c.SetVarInt("r_win_pos_y", 0);
    c.SetVarInt("r_win_width", 1024);
    c.SetVarInt("r_win_height", 768);
    c.SetVarString("r_fullscreen_modes", "1024x768");
    for (const char* name : {"r_fxaa", "r_texture_quality", "r_tripple_buffering", "r_ssao", "r_foliage_quality",
                             "r_draw_mirror"})
        c.SetVarInt(name, 0);
    c.SetVarFloat("r_fov", 65.0f);
    for (const char* name : {"r_anisotropy", "r_shadows_quality", "g_remains_quality"})
        c.SetVarInt(name, 0);
    c.SetVarFloat("r_gamma", 1.0f);
    for (const char* name : {"pp_quality", "r_particle_quality", "g_physics_quality"})
        c.SetVarInt(name, 0);
}

// Gives the references back as soon as all textures are loaded, which empties the list; later
// calls find nothing to wait for and return true at once.
bool CSystem::LoadingTexturesReady()
{
    for (void* texture : m_loadingTextures)
        if (!m_services.renderer->IsTextureLoaded(texture))
            return false;
    ReleaseLoadingTextures();
    return true;
}

void CSystem::ReleaseLoadingTextures()
{
    for (void* texture : m_loadingTextures)
        m_services.resources->ReleaseTexture(texture);
    // The emptied list keeps a second call from releasing the same textures twice.
    m_loadingTextures = TDynArray<void*>();
}

void CSystem::SetInitScriptProgress(float x)
{
    m_services.sound->ForcedTick();
    // Maps script progress 0 to 1 onto 0.05 to 0.75, so it joins the fixed steps of InitThreadRun;
    // 0.5 gives 0.4.
    m_startupProgress.store(0.05f + 0.7f * x);
}

// Each index must be 0, 1 or 2, as three counters are fetched and the indexes are not checked; an
// index given twice is added twice. With the console variable at 0 the sum is 0 without asking the
// renderer.
int32_t CSystem::SumStreamCounters(std::initializer_list<int> indexes)
{
    if (m_services.console->GetVarInt("s_load_streaming_lock") == 0)
        return 0;
    int32_t counters[3];
    m_services.renderer->GetStreamingCounters(counters);
    int32_t sum = 0;
    for (int index : indexes)
        sum += counters[index];
    return sum;
}

bool CSystem::IsMainThread() const
{
    return QNSys::GetCurrentThreadId() == m_mainThreadId;
}
