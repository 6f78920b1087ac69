// globals_check: runs the program's real globals list in child processes of
// itself and checks, from a recording of every build and release, that the
// list keeps its order and its exit order on every way out. The real list
// never runs inside a GoogleTest process; this program links what `corv`
// links.
//
//   globals_check               runs every check, exit status 0 when all pass
//   globals_check --child MODE  one recorded run: MODE "return" (main returns),
//                               "exit" (exit(1) mid-run), "second" (a second
//                               instance that ends at the single-instance check)

#include "app/ProgramEntry.h"
#include "app/System.h"
#include "console/CVarRegistry.h"
#include "console/CommandNames.h"
#include "globals/Globals.h"
#include "ui/UIFormsManager.h"
#include "ui/UIItem.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// One line to standard output without buffering: the exit list runs after
// the C runtime's streams may be gone.
void Emit(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Emit(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line, sizeof(line) - 1, format, args);
    va_end(args);
    length = std::min<int>(std::max(length, 0), int(sizeof(line)) - 2);
    line[length] = '\n';
    ssize_t written = write(STDOUT_FILENO, line, size_t(length) + 1);
    (void)written;
}

std::set<std::string> OpenFiles()
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        files.insert(std::filesystem::read_symlink(entry.path(), error).string());
    }
    return files;
}

size_t ThreadCount()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        count += entry.is_directory() ? 1 : 0;
    return count;
}

void Record(uint32_t row, EGlobalEvent event)
{
    const SGlobalRow& entry = GetGlobalRow(row);
    Emit("%s %u %s", event == EGlobalEvent::Built ? "built" : "released", row, entry.name);
    if (event == EGlobalEvent::Built && std::strcmp(entry.name, "CurrentFolder") == 0)
    {
        char folder[4096] = {};
        Emit("cwd %s", getcwd(folder, sizeof(folder) - 1) != nullptr ? folder : "?");
    }
}

// Two objects made on first use during the run.
struct SFirstUse
{
    const char* name;
    ~SFirstUse() { Emit("first-use released %s", name); }
};

const SFirstUse& FirstUseA()
{
    static const SFirstUse object{"A"};
    return object;
}

const SFirstUse& FirstUseB()
{
    static const SFirstUse object{"B"};
    return object;
}

// A UI item left queued for deferred destruction when the run ends.
class CQueuedItem : public CUIItem
{
public:
    ~CQueuedItem() override { Emit("queued item released"); }
    bool IsFocusable() override { return false; }
    void Detach() override
    {
        Emit("queued item pre-destroy hook ran");
        CUIItem::Detach();
    }
};

int RunChild(const std::string& mode, const char* lock)
{
    SetGlobalsRecorder(&Record);
    const std::set<std::string> filesBefore = OpenFiles();
    BuildGlobals();
    std::atexit(TeardownGlobals);
    const std::set<std::string> filesAfter = OpenFiles();
    for (const std::string& file : filesAfter)
    {
        if (filesBefore.count(file) == 0)
            Emit("opened %s", file.c_str());
    }
    Emit("threads %zu", ThreadCount());
    if (mode == "second")
    {
        if (!ClaimSingleInstance(lock))
        {
            Emit("second instance ends");
            return 0;
        }
        Emit("second instance went on");
        return 0;
    }
    // Every system command word is free of a variable of the same name, so
    // its registration could not be refused.
    for (uint32_t i = 0; i < SystemCommandNames.Count(); ++i)
    {
        if (FindCVar(SystemCommandNames.Get(ESystemCommandName(i))) != nullptr)
            Emit("variable named %s", SystemCommandNames.GetText(ESystemCommandName(i)));
    }
    {
        // Before the application's start its folder names are empty.
        CSystem system;
        Emit("folders empty %s", system.GetUserRootFolder().IsEmpty() && system.GetCacheFolder().IsEmpty() &&
                                         system.GetScreenshotFolder().IsEmpty()
                                     ? "yes"
                                     : "no");
    }
    // The forms manager as the program's entry makes it: an ordered local,
    // gone before the rows are released.
    CUIFormsManager forms{SUIServices(), SUIDrawing()};
    forms.MakeCurrent();
    CUIItem::DestroyDeferred(Ptr<CUIItem>(new CQueuedItem()));
    FirstUseA();
    FirstUseB();
    if (mode == "exit")
        std::exit(1);
    return 0;
}

// ---- The parent's checks

int g_failures = 0;

void Check(bool ok, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Check(bool ok, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", text);
    g_failures += ok ? 0 : 1;
}

struct SRun
{
    int status = -1;
    std::vector<std::string> lines;

    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // Index of the first line that starts with prefix, or -1.
    int Find(const std::string& prefix) const
    {
        for (size_t i = 0; i < lines.size(); ++i)
        {
            if (lines[i].rfind(prefix, 0) == 0)
                return int(i);
        }
        return -1;
    }
};

SRun RunMode(const std::string& self, const std::string& mode, const std::string& lock)
{
    SRun run;
    const std::string command = "'" + self + "' --child " + mode + " '" + lock + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
    {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        run.lines.push_back(text);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Every row built once in list order and released once in reverse order,
// the releases after every first-use object's; returns the build position
// of each row name.
std::map<std::string, int> CheckListOnce(const SRun& run, const char* label, bool firstUse)
{
    const uint32_t rows = GetGlobalRowCount();
    std::vector<uint32_t> built;
    std::vector<uint32_t> released;
    std::map<std::string, int> position;
    int firstRelease = -1;
    int lastFirstUse = -1;
    for (size_t i = 0; i < run.lines.size(); ++i)
    {
        unsigned row = 0;
        char name[256] = {};
        if (std::sscanf(run.lines[i].c_str(), "built %u %255[^\n]", &row, name) == 2)
        {
            position[name] = int(built.size());
            built.push_back(row);
        }
        else if (std::sscanf(run.lines[i].c_str(), "released %u", &row) == 1)
        {
            if (firstRelease < 0)
                firstRelease = int(i);
            released.push_back(row);
        }
        else if (run.lines[i].rfind("first-use released ", 0) == 0)
            lastFirstUse = int(i);
    }
    bool inOrder = built.size() == rows;
    for (uint32_t i = 0; inOrder && i < rows; ++i)
        inOrder = built[i] == i;
    Check(inOrder, "%s: every one of %u rows built once, in list order (%zu builds)", label, rows, built.size());
    bool reversed = released.size() == rows;
    for (uint32_t i = 0; reversed && i < rows; ++i)
        reversed = released[i] == rows - 1 - i;
    Check(reversed, "%s: every row released once, in reverse order (%zu releases)", label, released.size());
    Check(!released.empty() && released.front() == rows - 1 &&
              std::strcmp(GetGlobalRow(rows - 1).name, "GlobalRandomSeed") == 0,
          "%s: the last group's teardown runs first", label);
    if (firstUse)
    {
        const int a = run.Find("first-use released A");
        const int b = run.Find("first-use released B");
        Check(a >= 0 && b >= 0 && b < a && lastFirstUse < firstRelease,
              "%s: the first-use objects are released before any row, most recent first", label);
    }
    Check(run.Find("opened ") < 0, "%s: no file is opened while the list builds", label);
    Check(run.Has("threads 1"), "%s: the list starts no thread", label);
    return position;
}

// "A before B" pairs: the start-up rules, the engine singletons' relations
// and the group order.
const char* const kBefore[][2] = {
    // Intern tables and empty strings come first of their kind.
    {"StringInternTable", "String::Empty"},
    {"String::Empty", "CoreStrings"},
    {"UniStringInternTable", "UniString::Empty"},
    {"UniString::Empty", "CoreUniStrings"},
    {"CoreStrings", "UniStringTableShutdown"},
    {"String::Empty", "CFileSystem"},
    {"String::Empty", "CLocalization"},
    {"String::Empty", "PathLib::CPathfindManager"},
    {"String::Empty", "CSystem"},
    {"String::Empty", "CInputBindings"},
    {"String::Empty", "CRainMap"},
    {"String::Empty", "NameSearchResults"},
    // The current folder before the file system, the file system before the
    // application object; the path finder before the agents manager; the
    // script host before its symbols.
    {"CurrentFolder", "CFileSystem"},
    {"CFileSystem", "CSystem"},
    {"CFileSystem", "CLocalization"},
    {"CLocalization", "LocalisationPaths"},
    {"LocalisationPaths", "CErrorSystem"},
    {"CErrorSystem", "CEventManager"},
    {"PathLib::CPathfindManager", "CAgentsManager"},
    {"CScriptSystem", "ScriptSymbols"},
    {"ScriptSymbols", "SystemEventNames"},
    {"SystemEventNames", "CSystem"},
    // The command registry and the names before the registration; the
    // variable map and its prefix before the variables, the destroyer
    // after them.
    {"CCommands", "RegisterSystemCommands"},
    {"NameSearchResults", "SystemCommandNames"},
    {"SystemCommandNames", "ActionCommandNames"},
    {"ActionCommandNames", "RegisterSystemCommands"},
    {"RegisterSystemCommands", "DebugCommandNames"},
    {"DebugCommandNames", "CVarMap"},
    {"CVarMap", "CVarDefaultPrefix"},
    {"CVarDefaultPrefix", "ConsoleVariables"},
    {"ConsoleVariables", "CVarsDestroyer"},
    // Event subscribers after the bus and the names they subscribe to; the
    // menu manager after the names its placeholder map reads.
    {"CEventManager", "CConsole"},
    {"SystemEventNames", "CConsole"},
    {"ConsoleEventNames", "CConsole"},
    {"SystemEventNames", "CUIFormsManager"},
    {"UIEventNames", "CUIFormsManager"},
    {"SystemEventNames", "CAnimatixManager"},
    {"ActionCommandNames", "CGameMenuManager"},
    {"CoreStrings", "CGameMenuManager"},
    {"KeyPlaceholders", "CGameMenuManager"},
    // The UI group's steps, then 2D animation: the manager first, its
    // vocabulary after it.
    {"CConsole", "RendererCommandHelp"},
    {"RendererCommandHelp", "UIEventNames"},
    {"CUIFormsManager", "DeferredDestroySet"},
    {"DeferredDestroySet", "UINames"},
    {"UINames", "CAnimatixManager"},
    {"CAnimatixManager", "AnimatixKeywords"},
    {"AnimatixKeywords", "PathLibGeneratorFormHandle"},
    // The curves, blend-tree and editor handle group between 2D animation
    // and the menu page names, in its own order.
    {"CAnimatixManager", "PathLibGeneratorFormHandle"},
    {"PathLibGeneratorFormHandle", "CCurvesManager"},
    {"CCurvesManager", "MaterialEditorHandle"},
    {"MaterialEditorHandle", "AnimationsEditorHandle"},
    {"AnimationsEditorHandle", "UIScriptsProfilerHandle"},
    {"UIScriptsProfilerHandle", "CBlendTreeFactory"},
    {"CBlendTreeFactory", "MenuPageNames"},
    {"MenuPageNames", "KeyPlaceholders"},
    // The front end's names around the menu manager; the user service's
    // names around it; the remote console's before the renderer's.
    {"KeyPlaceholders", "FrontEndNames"},
    {"FrontEndNames", "CGameMenuManager"},
    {"CGameMenuManager", "MenuCaptionPadding"},
    {"MenuCaptionPadding", "RemoteConsoleNames"},
    {"RemoteConsoleNames", "CRenderer"},
    {"UserServiceEventNames", "CUsersGeneric"},
    {"UnknownUserText", "CUsersGeneric"},
    {"CUsersGeneric", "ProfileSignedOutNames"},
    // The renderer's, shader and sound groups in their order.
    {"CRenderer", "LineRendererNames"},
    {"LineRendererNames", "AnimatixRendererNames"},
    {"AnimatixRendererNames", "SoundGroupNames"},
    {"SoundGroupNames", "CSkinTranslucencyProfiles"},
    {"CSkinTranslucencyProfiles", "RenderTargetNames"},
    {"RenderTargetNames", "WaterParameters"},
    {"EngineResourceSet", "LightRendererNames"},
    {"LightRendererNames", "CMaterialCache"},
    {"CDecalManager", "ShaderCachePaths"},
    {"ShaderCachePaths", "CShaderCache"},
    {"CShaderCache", "InitialShotPaths"},
    {"InitialShotPaths", "MaterialKeywords"},
    {"MaterialKeywords", "AsyncIO"},
    {"AsyncIO", "CRenderDevice"},
    // The tables: the layer, the parameter table, its single-value names,
    // the state tables, the tangent.
    {"CRenderDevice", "WaterLayerNumber"},
    {"WaterLayerNumber", "ObjectShaderParams"},
    {"ObjectShaderParams", "SingleValueParamNames"},
    {"SingleValueParamNames", "RenderStateTables"},
    {"RenderStateTables", "TanPi6"},
    // The last groups.
    {"CVarsDestroyer", "CJobManager"},
    // The save system's leaderboard and statistic names right after it.
    {"CSaveSystem", "LeaderboardNames"},
    {"LeaderboardNames", "StatisticNames"},
    {"StatisticNames", "CFontRemapTable"},
    {"CSaveSystem", "PhysicsKitRegistrations"},
    {"PhysicsKitRegistrations", "PtrMutex"},
    {"PtrMutex", "NullObjectPtr"},
    {"NullObjectPtr", "GlobalRandomSeed"},
};

void CheckOrder(const std::map<std::string, int>& position)
{
    int broken = 0;
    for (const auto& pair : kBefore)
    {
        const auto a = position.find(pair[0]);
        const auto b = position.find(pair[1]);
        const bool ok = a != position.end() && b != position.end() && a->second < b->second;
        if (!ok)
        {
            Check(false, "%s before %s", pair[0], pair[1]);
            ++broken;
        }
    }
    Check(broken == 0, "%zu \"A before B\" pairs hold", std::size(kBefore));
}

int RunChecks(const std::string& self)
{
    const std::string programFolder = std::filesystem::path(self).parent_path().string();
    const std::string lock = "corv-globals-check-" + std::to_string(getpid());

    const SRun returned = RunMode(self, "return", lock);
    Check(returned.status == 0, "a return from main ends with status 0 (was %d)", returned.status);
    CheckOrder(CheckListOnce(returned, "return from main", true));
    Check(returned.Has("cwd " + programFolder), "the current folder is the program's folder after its row");
    const int cwd = returned.Find("cwd ");
    const int folderRow = returned.Find("built " + std::to_string(FindGlobalRow("CurrentFolder")) + " ");
    Check(cwd > folderRow && folderRow >= 0, "the current folder is set by its row");
    Check(returned.Has("folders empty yes"), "the folder names are empty before the application's start");
    Check(returned.Find("variable named ") < 0, "no system command word names a console variable");
    const int queuedReleased = returned.Find("queued item released");
    const int namesReleased = returned.Find("released " + std::to_string(FindGlobalRow("UINames")) + " ");
    Check(queuedReleased >= 0 && queuedReleased < namesReleased && returned.Find("queued item pre-destroy") < 0,
          "an item still queued for deferred destruction at exit is released, without its pre-destroy hook, before "
          "the UI names");

    const SRun exited = RunMode(self, "exit", lock);
    Check(exited.status == 1, "exit(1) ends with status 1 (was %d)", exited.status);
    CheckListOnce(exited, "exit(1)", true);

    // A second instance: this process holds the lock the child asks for.
    Check(ClaimSingleInstance(lock.c_str()), "the check holds the single-instance lock");
    const SRun second = RunMode(self, "second", lock);
    Check(second.status == 0 && second.Has("second instance ends"),
          "a second instance ends at the single-instance check (status %d)", second.status);
    CheckListOnce(second, "second instance", false);

    std::printf("%s: %d failed\n", g_failures == 0 ? "passed" : "FAILED", g_failures);
    return g_failures == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argv[2], argv[3]);
    std::error_code error;
    const std::string self = std::filesystem::canonical("/proc/self/exe", error).string();
    return RunChecks(self);
}
