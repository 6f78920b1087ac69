#include "console/SystemCommands.h"

#include "console/CCommands.h"
#include "console/CConsoleServices.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "console/definitions/GameVars.h"
#include "console/definitions/SystemVars.h"
#include "filesystem/FileSystem.h"
#include "filesystem/Path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const CConsoleServices* s_services = nullptr;

// The version text and the script path are built in buffers of this size.
constexpr size_t kTextBufferSize = 256;
const char* const kDebugScriptPrefix = "gameplay/debug/";
const char* const kDebugScriptSuffix = ".nut";
// The build stamp the version answer has always shown.
const char* const kBuildDate = "Jul 26 2016";
const char* const kBuildTime = "10:04:26";

const char* const kSystemWords[] = {
    "quit",      "menu",         "ingame_stats", "start_level", "menu_objectives",   "menu_upgrades",
    "menu_pda",  "menu_achievements", "vid_restart", "vid_restart_full", "exec", "save",
    "load",      "quicksave",    "quickload",    "restart",     "help",              "_version",
    "toggle",    "benchmark",    "map",          "sqrun",       "s_time_multiplier", "unstream_textures",
};
static_assert(sizeof(kSystemWords) / sizeof(kSystemWords[0]) == 24, "every system command word is listed once");

bool NoPageOpen(IConsoleMenus& menus)
{
    return menus.GetMenuStackSize() == 0;
}

// The page stack is empty or holds only page.
bool NoPageOrOnly(IConsoleMenus& menus, const char* page)
{
    int32_t size = menus.GetMenuStackSize();
    return size == 0 || (size == 1 && menus.GetTopMenu() == String(page));
}

int32_t ReadInt(const TDynArray<String>& args, uint32_t index, int32_t absent)
{
    if (args.Count() <= index)
        return absent;
    return int32_t(std::strtol(args[index].GetText(), nullptr, 10));
}

// The save conditions shared by "save" and "quicksave", then the queued save.
bool CanSave(const CConsoleServices& services)
{
    IConsoleMenus& menus = *services.menus;
    return services.application->GetStartupState() == STARTUP_FRONT_END && menus.GetLoadingState() == 0 &&
           NoPageOpen(menus) && !menus.IsSurvivalGame() && !menus.IsBenchmark();
}

bool QueueSave(const CConsoleServices& services, SCommandResult& result)
{
    String text = String::Format("::q_World.TrySaveGame(\"checkpoint_manual\",true,%s)",
                                 g_save_AI_data.GetInt() != 0 ? "true" : "false");
    return services.scripts->AddGlobalEvent(0.0f, text, String("save command"), result);
}

bool Toggle(const TDynArray<String>& args, SCommandResult& result)
{
    if (args.Count() < 2)
        return true;
    const String& name = args[1];
    CVar* variable = FindCVar(name);
    if (!variable)
    {
        result.message = String("Unknown variable: ") + name;
        return false;
    }
    if (!variable->TrySetInt(variable->GetInt() == 0 ? 1 : 0))
    {
        result.message = name + " is readonly";
        return false;
    }
    result.message = name + "=\"" + variable->GetString() + "\"";
    return true;
}

String VersionAnswer(const CConsoleServices& services)
{
    char version[kTextBufferSize] = {};
    services.application->GetVersionString(version, sizeof(version));
    version[sizeof(version) - 1] = '\0';
    String digest;
    if (CFileSystem* fileSystem = services.GetFileSystem())
        digest = fileSystem->GetFileMD5(fileSystem->GetDataFolder() + "\\" + s_scripts_compiled_file.GetString());
    return String("Version: Final ") + version + " (" + kBuildDate + " " + kBuildTime + ")\n" +
           "Binary scripts md5: " + digest + "\n";
}

bool RunDebugScript(const CConsoleServices& services, const TDynArray<String>& args, SCommandResult& result)
{
    if (args.Count() < 2 || args[1].IsEmpty())
        return false;
    const String& name = args[1];
    if (!IsDebugScriptNameAllowed(name))
    {
        result.message = String("sqrun: refused script name (it must name a script inside ") + kDebugScriptPrefix +
                         " in at most " +
                         String::FromInt(int32_t(kTextBufferSize - 1 - std::strlen(kDebugScriptPrefix) -
                                                 std::strlen(kDebugScriptSuffix))) +
                         " characters)";
        return false;
    }
    TDynArray<String> params;
    for (uint32_t i = 2; i < args.Count(); ++i)
        params.PushBack(args[i]);
    return services.scripts->ExternalSetParams(params, result) &&
           services.scripts->RunScriptFile(String(kDebugScriptPrefix) + name + kDebugScriptSuffix, result);
}

bool Execute(const CConsoleServices& services, const TDynArray<String>& args, SCommandResult& result)
{
    IConsoleApplication& application = *services.application;
    IConsoleMenus& menus = *services.menus;
    IConsoleScripts& scripts = *services.scripts;
    IConsoleSaveSystem& saveSystem = *services.saveSystem;
    const String& word = args[0];
    const char* w = word.GetText();

    if (std::strcmp(w, "quit") == 0)
        application.RequestQuit(true);
    else if (std::strcmp(w, "menu") == 0)
    {
        if (!saveSystem.IsSaving() && !scripts.IsBriefingPaused() && menus.GetPendingPage().IsEmpty() &&
            !menus.IsMenuSaveActive())
            menus.ShowMenu(String("ingame"), 0);
    }
    else if (std::strcmp(w, "ingame_stats") == 0)
        menus.ShowIngameStats();
    else if (std::strcmp(w, "start_level") == 0)
    {
        int32_t index = ReadInt(args, 1, 0);
        int32_t difficulty = ReadInt(args, 2, 1);
        if (!scripts.SetDifficulty(difficulty, result))
            return false;
        g_difficulty.SetInt(difficulty);
        g_enable_arrow.SetInt(0);
        menus.ShowMenu(String("new_game"), int32_t(int64_t(index) + 1));
    }
    else if (std::strcmp(w, "menu_objectives") == 0)
    {
        if (scripts.HasArea())
            menus.ShowMenu(String("objectives"), 0);
    }
    else if (std::strcmp(w, "menu_pda") == 0)
    {
        if (scripts.HasArea() && scripts.GetMissionPDASize() > 0)
            menus.ShowMenu(String("pda"), 0);
    }
    else if (std::strcmp(w, "menu_achievements") == 0)
    {
        if (scripts.HasArea() && NoPageOrOnly(menus, "achievements"))
            menus.ShowMenu(String("achievements"), 0);
    }
    else if (std::strcmp(w, "menu_upgrades") == 0)
    {
        if (scripts.HasArea() && scripts.AllowUpgrades() && NoPageOrOnly(menus, "upgrades") &&
            !saveSystem.IsSaving() && !scripts.IsBriefingPaused())
            menus.ShowMenu(String("upgrades"), 0);
    }
    else if (std::strcmp(w, "vid_restart") == 0)
        services.renderer->RequestRestart(1);
    else if (std::strcmp(w, "vid_restart_full") == 0)
        services.renderer->RequestRestart(2);
    else if (std::strcmp(w, "exec") == 0)
    {
        if (args.Count() < 2)
        {
            result.message = String::Format("Usage: %s <file>", w);
            return false;
        }
        if (CFileSystem* fileSystem = services.GetFileSystem())
            services.GetCommands().ExecFile(args[1], *fileSystem);
    }
    else if (std::strcmp(w, "save") == 0)
    {
        if (CanSave(services))
            return QueueSave(services, result);
    }
    else if (std::strcmp(w, "quicksave") == 0)
    {
        if (CanSave(services) && menus.QueryPlaythroughDifficulty() < 4)
            return QueueSave(services, result);
    }
    else if (std::strcmp(w, "load") == 0)
    {
        if (application.GetStartupState() == STARTUP_FRONT_END && menus.GetLoadingState() == 0)
        {
            if (args.Count() >= 2)
                saveSystem.Load(args[1], true);
            else if (saveSystem.HasSaves())
                saveSystem.LoadNewestSave();
        }
    }
    else if (std::strcmp(w, "quickload") == 0)
    {
        if (application.GetStartupState() == STARTUP_FRONT_END && menus.GetLoadingState() == 0 && NoPageOpen(menus))
            saveSystem.Load(String("save_quicksave"), true);
    }
    else if (std::strcmp(w, "restart") == 0)
    {
        if (scripts.HasArea())
        {
            menus.ClearScriptMenus();
            menus.ShowLoadingScreen();
        }
    }
    else if (std::strcmp(w, "_version") == 0)
        result.message = VersionAnswer(services);
    else if (std::strcmp(w, "toggle") == 0)
        return Toggle(args, result);
    else if (std::strcmp(w, "benchmark") == 0)
    {
        menus.SetBenchmark();
        return scripts.LoadMap(String("level2benchmark"), result);
    }
    else if (std::strcmp(w, "map") == 0)
    {
        if (args.Count() < 2)
            return false;
        return scripts.LoadMap(args[1], result);
    }
    else if (std::strcmp(w, "sqrun") == 0)
        return RunDebugScript(services, args, result);
    else if (std::strcmp(w, "s_time_multiplier") == 0)
    {
        if (args.Count() < 2)
            return false;
        float value = float(std::atof(args[1].GetText()));
        if (!(value > 0.0f))
            return false;
        application.SetTimeMultiplier(value);
    }
    else if (std::strcmp(w, "unstream_textures") == 0)
        services.renderer->RequestUnstreamTextures();
    return true;
}
}  // namespace

void SetSystemCommandServices(const CConsoleServices* services)
{
    s_services = services;
}

const CConsoleServices* GetSystemCommandServices()
{
    return s_services;
}

void RegisterSystemCommands(CCommands& registry)
{
    for (const char* word : kSystemWords)
    {
        bool help = std::strcmp(word, "help") == 0;
        registry.Register(String(word), help ? HelpCommandHandler : SystemCommandHandler,
                          COMMAND_EXECUTE | COMMAND_HELP);
    }
}

void RegisterSystemCommands()
{
    RegisterSystemCommands(CCommands::Global());
}

bool SystemCommandHandler(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    if (mode != COMMAND_EXECUTE)
        return true;
    if (!s_services || args.Count() == 0 || s_services->application->GetStartupState() < STARTUP_FRONT_END)
        return false;
    return Execute(*s_services, args, result);
}

bool HelpCommandHandler(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    return true;
}

bool IsDebugScriptNameAllowed(const String& name)
{
    const size_t length = size_t(name.Length());
    if (std::strlen(kDebugScriptPrefix) + length + std::strlen(kDebugScriptSuffix) + 1 > kTextBufferSize)
        return false;
    return IsContainedRelativePath(name.GetText(), length);
}
