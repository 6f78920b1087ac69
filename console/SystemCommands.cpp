/*
 * Turns a console word and its arguments into calls on the subsystems behind one shared services
 * pointer. A single table pairs each word with a function: registration walks it to bind the
 * words, and SystemCommandHandler searches it again at each execution, using the first argument as
 * the key. The services must therefore be set before a command can act, while registration itself
 * does not need them. Answers and error texts travel back through SCommandResult, and the returned
 * bool tells success from failure.
 */
#include "console/SystemCommands.h"

#include "console/CCommands.h"
#include "console/CConsoleServices.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "console/definitions/GameVars.h"
#include "console/definitions/SystemVars.h"
#include "filesystem/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Borrowed and null until SetSystemCommandServices is called. SystemCommandHandler checks it once,
// so the table's functions take a reference and do not test it again.
const CConsoleServices* s_services = nullptr;

// The version text and the script path are built in buffers of this size.
constexpr size_t kTextBufferSize = 256;
// The script path is prefix + name + suffix. With 15 and 4 characters here and one byte for the
// ending zero, a name may have at most 256 - 15 - 4 - 1 = 236 characters.
const char* const kDebugScriptPrefix = "gameplay/debug/";
const char* const kDebugScriptSuffix = ".nut";
// The build stamp the version answer has always shown.
const char* const kBuildDate = "Jul 26 2016";
const char* const kBuildTime = "10:04:26";

bool NoPageOpen(IConsoleMenus& menus)
{
    return menus.GetMenuStackSize() == 0;
}

// The page stack is empty or holds only page.
bool NoPageOrOnly(IConsoleMenus& menus, const char* page)
{
    // A stack holding just the asked page passes, so the command for a page that is already open
    // still reaches ShowMenu; a second page on the stack, or a different one, blocks it.
    int32_t size = menus.GetMenuStackSize();
    return size == 0 || (size == 1 && menus.GetTopMenu() == String(page));
}

// Absent is used only when the word is missing. A word that is no number reads as 0, and trailing
// text is ignored: "12abc" gives 12.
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

// The save does not happen inside the command: a line of script is compiled and queued as a world
// event with delay 0. g_save_AI_data is read now and written into that text, so a later change of
// the variable does not affect a save already queued.
bool QueueSave(const CConsoleServices& services, SCommandResult& result)
{
    String text = String::Format("::q_World.TrySaveGame(\"checkpoint_manual\",true,%s)",
                                 g_save_AI_data.GetInt() != 0 ? "true" : "false");
    return services.scripts->AddGlobalEvent(0.0f, text, String("save command"), result);
}

bool Toggle(const TDynArray<String>& args, SCommandResult& result)
{
    // Without a name there is nothing to switch, and the command still counts as successful.
    if (args.Count() < 2)
        return true;
    const String& name = args[1];
    CVar* variable = FindCVar(name);
    if (!variable)
    {
        result.message = String("Unknown variable: ") + name;
        return false;
    }
    // Every nonzero value goes to 0, and only 0 goes to 1: a variable at 5 becomes 0, and a second
    // toggle makes it 1 rather than 5 again.
    if (!variable->TrySetInt(variable->GetInt() == 0 ? 1 : 0))
    {
        result.message = name + " is readonly";
        return false;
    }
    // The value is read back from the variable after the write, so the answer shows what it now
    // holds.
    result.message = name + "=\"" + variable->GetString() + "\"";
    return true;
}

String VersionAnswer(const CConsoleServices& services)
{
    // Zero-filled here and closed by force after the call, so the text ends inside the buffer even
    // if the application writes nothing or fills it to the last byte.
    char version[kTextBufferSize] = {};
    services.application->GetVersionString(version, sizeof(version));
    version[sizeof(version) - 1] = '\0';
    // Stays empty without a file system; the answer then still has its md5 line, with nothing
    // after the label.
    String digest;
    if (CFileSystem* fileSystem = services.GetFileSystem())
        digest = fileSystem->GetFileMD5(fileSystem->GetDataFolder() + "\\" + s_scripts_compiled_file.GetString());
    return String("Version: Final ") + version + " (" + kBuildDate + " " + kBuildTime + ")\n" +
           "Binary scripts md5: " + digest + "\n";
}

// args[0] is the command word, args[1] the script name and the rest are parameters: "sqrun test a
// b" hands over "a" and "b", then runs gameplay/debug/test.nut. A missing or empty name fails
// without a message, a refused one with an explanation.
bool RunDebugScript(const CConsoleServices& services, const TDynArray<String>& args, SCommandResult& result)
{
    if (args.Count() < 2 || args[1].IsEmpty())
        return false;
    const String& name = args[1];
    if (!IsDebugScriptNameAllowed(name))
    {
        // The limit in the message is computed from the same constants as the check in
        // IsDebugScriptNameAllowed, so both change together.
        result.message = String("sqrun: refused script name (it must name a script inside ") + kDebugScriptPrefix +
                         " in at most " +
                         String::FromInt(int32_t(kTextBufferSize - 1 - std::strlen(kDebugScriptPrefix) -
                                                 std::strlen(kDebugScriptSuffix))) +
                         " characters)";
        return false;
    }
    // Handed over even when it is empty, so a run without parameters passes an empty list instead
    // of skipping the call.
    TDynArray<String> params;
    for (uint32_t i = 2; i < args.Count(); ++i)
        params.PushBack(args[i]);
    // The order matters: the script may read its parameters as soon as it runs, so they are set
    // first, and if that fails the file is not run and result keeps the reason.
    return services.scripts->ExternalSetParams(params, result) &&
           services.scripts->RunScriptFile(String(kDebugScriptPrefix) + name + kDebugScriptSuffix, result);
}

// One system command: what it does with the services and its words.
using SystemCommandRun = bool (*)(const CConsoleServices& services, const TDynArray<String>& args,
                                  SCommandResult& result);

// The function is a plain pointer, so the lambdas in the table cannot capture anything; all they
// need must come through the services, the words and the result.
struct SSystemCommand
{
    const char* word;
    // Null for "help", which has a handler of its own.
    SystemCommandRun run;
};

// Every system command, in registration order: the word list and the
// dispatch are this one table.
const SSystemCommand kSystemCommands[] = {
    {"quit",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         s.application->RequestQuit(true);
         return true;
     }},
    {"menu",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         // A page that is still pending makes this request drop out instead of competing with it.
         // The dropped request is not remembered.
         if (!s.saveSystem->IsSaving() && !s.scripts->IsBriefingPaused() && s.menus->GetPendingPage().IsEmpty() &&
             !s.menus->IsMenuSaveActive())
             s.menus->ShowMenu(String("ingame"), 0);
         return true;
     }},
    {"ingame_stats",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         s.menus->ShowIngameStats();
         return true;
     }},
    {"start_level",
     [](const CConsoleServices& s, const TDynArray<String>& args, SCommandResult& result) {
         // A bare "start_level" means index 0 with difficulty 1; "start_level 3" means index 3,
         // again with difficulty 1.
         int32_t index = ReadInt(args, 1, 0);
         int32_t difficulty = ReadInt(args, 2, 1);
         // The script call comes first because it can fail: the command then stops before either
         // console variable is changed or the page is shown.
         if (!s.scripts->SetDifficulty(difficulty, result))
             return false;
         g_difficulty.SetInt(difficulty);
         g_enable_arrow.SetInt(0);
         // The page receives the index counted from 1, so index 0 is passed as 1. The sum is made
         // in 64 bits because adding 1 to the largest int32_t would overflow, which is undefined
         // for signed numbers.
         s.menus->ShowMenu(String("new_game"), int32_t(int64_t(index) + 1));
         return true;
     }},
    {"menu_objectives",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         if (s.scripts->HasArea())
             s.menus->ShowMenu(String("objectives"), 0);
         return true;
     }},
    {"menu_upgrades",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         // The area is asked first and the chain stops at the first false, so AllowUpgrades is
         // called only while a level runs.
         if (s.scripts->HasArea() && s.scripts->AllowUpgrades() && NoPageOrOnly(*s.menus, "upgrades") &&
             !s.saveSystem->IsSaving() && !s.scripts->IsBriefingPaused())
             s.menus->ShowMenu(String("upgrades"), 0);
         return true;
     }},
    {"menu_pda",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         if (s.scripts->HasArea() && s.scripts->GetMissionPDASize() > 0)
             s.menus->ShowMenu(String("pda"), 0);
         return true;
     }},
    {"menu_achievements",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         if (s.scripts->HasArea() && NoPageOrOnly(*s.menus, "achievements"))
             s.menus->ShowMenu(String("achievements"), 0);
         return true;
     }},
    {"vid_restart",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         s.renderer->RequestRestart(1);
         return true;
     }},
    {"vid_restart_full",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         s.renderer->RequestRestart(2);
         return true;
     }},
    {"exec",
     [](const CConsoleServices& s, const TDynArray<String>& args, SCommandResult& result) {
         // Reading args[0] for the usage line is valid because SystemCommandHandler has already
         // turned away an empty argument list.
         if (args.Count() < 2)
         {
             result.message = String::Format("Usage: %s <file>", args[0].GetText());
             return false;
         }
         // Without a file system the command does nothing and still succeeds; the result does not
         // depend on how ExecFile fares either.
         if (CFileSystem* fileSystem = s.GetFileSystem())
             s.GetCommands().ExecFile(args[1], *fileSystem);
         return true;
     }},
    {"save",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult& result) {
         if (CanSave(s))
             return QueueSave(s, result);
         return true;
     }},
    {"load",
     [](const CConsoleServices& s, const TDynArray<String>& args, SCommandResult&) {
         // Unlike "quickload", this does not require an empty page stack, so a load can be asked
         // for while a page is open.
         if (s.application->GetStartupState() == STARTUP_FRONT_END && s.menus->GetLoadingState() == 0)
         {
             // A given name goes to the save system without asking HasSaves; that question only
             // guards the search for the newest save.
             if (args.Count() >= 2)
                 s.saveSystem->Load(args[1], true);
             else if (s.saveSystem->HasSaves())
                 s.saveSystem->LoadNewestSave();
         }
         return true;
     }},
    {"quicksave",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult& result) {
         // Difficulties from 4 upwards get no quick save, while "save" has no such limit. As
         // CanSave is tested first, the menus are asked for the difficulty only when a save is
         // otherwise possible.
         if (CanSave(s) && s.menus->QueryPlaythroughDifficulty() < 4)
             return QueueSave(s, result);
         return true;
     }},
    {"quickload",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         if (s.application->GetStartupState() == STARTUP_FRONT_END && s.menus->GetLoadingState() == 0 &&
             NoPageOpen(*s.menus))
             s.saveSystem->Load(String("save_quicksave"), true);
         return true;
     }},
    {"restart",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         if (s.scripts->HasArea())
         {
             s.menus->ClearScriptMenus();
             s.menus->ShowLoadingScreen();
         }
         return true;
     }},
    {"help", nullptr},
    {"_version",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult& result) {
         result.message = VersionAnswer(s);
         return true;
     }},
    {"toggle", [](const CConsoleServices&, const TDynArray<String>& args, SCommandResult& result) {
         return Toggle(args, result);
     }},
    {"benchmark",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult& result) {
         s.menus->SetBenchmark();
         return s.scripts->LoadMap(String("level2benchmark"), result);
     }},
    {"map",
     [](const CConsoleServices& s, const TDynArray<String>& args, SCommandResult& result) {
         if (args.Count() < 2)
             return false;
         return s.scripts->LoadMap(args[1], result);
     }},
    {"sqrun", RunDebugScript},
    {"s_time_multiplier",
     [](const CConsoleServices& s, const TDynArray<String>& args, SCommandResult&) {
         if (args.Count() < 2)
             return false;
         float value = float(std::atof(args[1].GetText()));
         // Written as a negated test so that a NaN is refused along with zero and negative values.
         // Text that is no number reads as 0 and fails here too, while "0.5" passes.
         if (!(value > 0.0f))
             return false;
         s.application->SetTimeMultiplier(value);
         return true;
     }},
    {"unstream_textures",
     [](const CConsoleServices& s, const TDynArray<String>&, SCommandResult&) {
         s.renderer->RequestUnstreamTextures();
         return true;
     }},
};
// Adding or removing a command means changing this number, and with it the word list and the count
// in the header.
static_assert(sizeof(kSystemCommands) / sizeof(kSystemCommands[0]) == 24, "every system command is listed once");

// A null result means the word is not in the table; "help" is found, but with a null function.
// SystemCommandHandler has to handle both cases.
const SSystemCommand* FindSystemCommand(const String& word)
{
    for (const SSystemCommand& command : kSystemCommands)
    {
        if (word == String(command.word))
            return &command;
    }
    return nullptr;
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
    // A null function selects the separate help handler, so adding another entry without a
    // function would bind that word to it as well.
    for (const SSystemCommand& command : kSystemCommands)
        registry.Register(String(command.word), command.run ? SystemCommandHandler : HelpCommandHandler,
                          COMMAND_EXECUTE | COMMAND_HELP);
}

void RegisterSystemCommands()
{
    RegisterSystemCommands(CCommands::Global());
}

bool SystemCommandHandler(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    // Tested before the services and the start-up state, so a call in help mode succeeds even
    // while the commands cannot run yet.
    if (mode != COMMAND_EXECUTE)
        return true;
    // The null test must stay first, since the last condition goes through the pointer, and the
    // count test protects the read of args[0] below.
    if (!s_services || args.Count() == 0 || s_services->application->GetStartupState() < STARTUP_FRONT_END)
        return false;
    const SSystemCommand* command = FindSystemCommand(args[0]);
    // A word outside the table, or one without a function, counts as success without effect;
    // otherwise the command's own result is passed on.
    return !command || !command->run || command->run(*s_services, args, result);
}

bool HelpCommandHandler(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    return true;
}

bool IsDebugScriptNameAllowed(const String& name)
{
    const char* text = name.GetText();
    // The stored length rather than strlen, so that memchr can find a zero byte inside the text.
    // strchr stops at such a byte and would miss a ':' behind it, but the name is then refused by
    // memchr anyway.
    size_t length = size_t(name.Length());
    // The 1 is the ending zero: a name of 236 characters gives 15 + 236 + 4 + 1 = 256 and passes,
    // one of 237 is refused.
    if (length == 0 ||
        std::strlen(kDebugScriptPrefix) + length + std::strlen(kDebugScriptSuffix) + 1 > kTextBufferSize)
        return false;
    // Beyond a confined path: no ':' anywhere and no embedded zero byte.
    if (std::strchr(text, ':') || std::memchr(text, '\0', length))
        return false;
    return CFileSystem::IsConfinedPath(std::string_view(text, length));
}
