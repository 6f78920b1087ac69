/*
 * Shows warnings, errors and fatal messages in blocking boxes, counts them, and puts the
 * process-wide crash, fatal-error and thread-start hooks in place. The free reporting functions go
 * through g_ErrorSystem when it is set and otherwise show the box themselves, so they also work
 * before the object exists. Init prepares the symbol walker, version text and time offset before
 * it installs the crash handler, and Shutdown undoes the hooks only after an Init that succeeded.
 */
#include "app/ErrorSystem.h"

#include "core/Memory.h"
#include "core/QNSys.h"
#include "core/Thread.h"
#include "platform/crash/SafeText.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinConstants.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

CErrorSystem* g_ErrorSystem = nullptr;

namespace
{

constexpr uint32_t BOX_FLAGS = win::MB_TOPMOST | win::MB_TASKMODAL;

void CopyCut(char* out, size_t size, const char* text)
{
    crash::CSafeText(out, size).Append(text != nullptr ? text : "");
}

void BuildBoxText(char* out, const char* text, const char* detail)
{
    crash::CSafeText box(out, CErrorSystem::MESSAGE_SIZE);
    box.Append(text != nullptr ? text : "");
    // An empty detail still adds the two line breaks; only a null one leaves the text as it is.
    if (detail != nullptr)
        box.Append("\n\n").Append(detail);
}

// A hook carries no object pointer, so this goes through FatalError, which looks up g_ErrorSystem
// at the time of the call.
void FatalHook(const char* message)
{
    FatalError(message);
}

} // namespace

CErrorSystem::CErrorSystem() = default;

CErrorSystem::~CErrorSystem()
{
    Shutdown();
}

bool CErrorSystem::Init()
{
    m_warningCount.store(0);
    m_errorCount.store(0);
    m_levelName[0] = '\0';
    m_mapState[0] = '\0';
    m_symbolsReady = true;
    char error[128];
    // A failed symbol set-up is shown and counted, but start-up goes on and the crash handler is
    // still installed.
    if (!m_walker.Init(error, sizeof(error)))
    {
        char text[64];
        std::snprintf(text, sizeof(text), "SymInitialize error %d", errno);
        win::MessageBoxA(nullptr, text, "CErrorSystem initialization error", win::MB_TOPMOST | win::MB_ICONERROR);
        m_errorCount.fetch_add(1);
    }
    QNSys::GetVersionString(m_version, sizeof(m_version));
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    // Seconds east of UTC, for example 7200 for UTC+2. Worked out here because localtime_r is not
    // signal-safe.
    m_utcOffsetSeconds = local.tm_gmtoff;

    // Leaving before the other hooks are replaced keeps m_initialised false, so Shutdown will not
    // touch hooks this object never set.
    if (!m_handler.Install(&CErrorSystem::OnCrash, this))
        return false;
    m_previousFatalHook = SetFatalErrorHook(&FatalHook);
    // Engine threads get their own signal stacks as they start.
    m_previousThreadHook = CThread::SetStartHook(&crash::CCrashHandler::PrepareThread);
    m_initialised = true;
    return true;
}

void CErrorSystem::Shutdown()
{
    // Lets the destructor follow an explicit Shutdown; a second pass would overwrite the restored
    // hooks with the cleared pointers.
    if (!m_initialised)
        return;
    m_handler.Uninstall();
    SetFatalErrorHook(m_previousFatalHook);
    m_previousFatalHook = nullptr;
    CThread::SetStartHook(m_previousThreadHook);
    m_previousThreadHook = nullptr;
    m_initialised = false;
}

int CErrorSystem::ShowMessage(uint32_t icon, const char* caption, const char* text, const char* detail)
{
    // Relaxed order is enough because the counts publish no other data between threads.
    if (icon == win::MB_ICONWARNING)
        m_warningCount.fetch_add(1, std::memory_order_relaxed);
    else
        m_errorCount.fetch_add(1, std::memory_order_relaxed);
    // A buffer on the stack gives each calling thread its own text, so simultaneous messages
    // cannot mix.
    char box[MESSAGE_SIZE];
    BuildBoxText(box, text, detail);
    win::MessageBoxA(nullptr, box, caption, BOX_FLAGS | icon);
    return 1;
}

int CErrorSystem::ReportWarning(const char* file, int line, const char* text)
{
    return ShowMessage(win::MB_ICONWARNING, "Warning!", text, "");
}

bool CErrorSystem::ReportError(const char* file, int line, const char* text)
{
    ShowMessage(win::MB_ICONERROR, "Error occured!", text, nullptr);
    return true;
}

int CErrorSystem::ShowInfo(const char* caption, const char* text)
{
    return win::MessageBoxA(nullptr, text, caption, BOX_FLAGS | win::MB_ICONINFORMATION);
}

int CErrorSystem::Fatal(const char* caption, const char* text, const char* detail)
{
    m_errorCount.fetch_add(1, std::memory_order_relaxed);
    // Done before the box, which blocks until the user answers it.
    if (m_window != nullptr)
        win::ShowWindow(m_window, win::SW_FORCEMINIMIZE);
    char box[MESSAGE_SIZE];
    BuildBoxText(box, text, detail);
    return win::MessageBoxA(nullptr, box, caption, BOX_FLAGS | win::MB_ICONERROR);
}

void CErrorSystem::SetLevelInfo(const char* levelName, const char* mapState)
{
    CopyCut(m_levelName, LEVEL_NAME_SIZE, levelName);
    CopyCut(m_mapState, MAP_STATE_SIZE, mapState);
}

int ReportWarningAt(const char* file, int line, const char* text)
{
    if (g_ErrorSystem != nullptr)
        return g_ErrorSystem->ReportWarning(file, line, text);
    // Built with an empty detail so the text matches what ReportWarning shows.
    char box[CErrorSystem::MESSAGE_SIZE];
    BuildBoxText(box, text, "");
    win::MessageBoxA(nullptr, box, "Warning!", BOX_FLAGS | win::MB_ICONWARNING);
    return 1;
}

bool ReportErrorAt(const char* file, int line, const char* text)
{
    if (g_ErrorSystem != nullptr)
        return g_ErrorSystem->ReportError(file, line, text);
    win::MessageBoxA(nullptr, text, "Error occured!", BOX_FLAGS | win::MB_ICONERROR);
    return true;
}

int ReportWarningText(const char* text)
{
    return ReportWarningAt(nullptr, 0, text);
}

bool ReportErrorText(const char* text)
{
    return ReportErrorAt(nullptr, 0, text);
}

// Returns once the box is answered, so a caller that cannot go on has to end the program itself.
void FatalError(const char* text)
{
    if (g_ErrorSystem != nullptr)
        g_ErrorSystem->Fatal(nullptr, text, nullptr);
    else
        win::MessageBoxA(nullptr, text, nullptr, BOX_FLAGS | win::MB_ICONERROR);
}

void SetCrashLevelInfo(const char* levelName, const char* mapState)
{
    // Without an error system the texts are dropped, not kept for later, so they must be set again
    // once one exists.
    if (g_ErrorSystem != nullptr)
        g_ErrorSystem->SetLevelInfo(levelName, mapState);
}

void SetErrorWindow(win::HWND window)
{
    if (g_ErrorSystem != nullptr)
        g_ErrorSystem->SetWindow(window);
}
