/*
 * Reaches into the running scripts by name for the shell, the input routing and the system
 * commands. Apart from start-up and whole script files, a request looks up the root table, the
 * world or its user object and then goes through CallFunction, which alone begins a script call.
 * Questions and notifications drop CallFunction's message and fall back to false, zero or an empty
 * text; commands hand it on in their SCommandResult. Start has to come first, since until then no
 * request gets as far as the root table.
 */
#include "program/ScriptService.h"

#include "app/ErrorSystem.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "platform/win/WinConstants.h"
#include "script/ScriptCall.h"
#include "script/ScriptObject.h"
#include "script/ScriptVM.h"

#include <string>

// m_scripts keeps working with m_variables, whose address it is given here. Members are built in
// the order the class declares them, so m_variables must stay declared before m_scripts, and it
// then also outlives it on destruction.
CScriptService::CScriptService(CFileSystem& fileSystem, CErrorSystem* errors)
    : m_scripts(&fileSystem, &m_variables), m_files(fileSystem), m_errors(errors)
{
    if (m_errors)
        m_errors->SetScriptCallStackHook(&WriteScriptCallStack);
}

CScriptService::~CScriptService()
{
    // The destructor's body runs before the members are destroyed, so the hook is gone before
    // m_scripts is torn down.
    if (m_errors)
        m_errors->SetScriptCallStackHook(nullptr);
}

void CScriptService::Start(uint32_t) { m_scripts.Start(); }

void CScriptService::RunStartFile()
{
    // Init runs first in either case. Only a host that is started and whose Init returned false
    // goes on to the message; one that was never started returns quietly.
    if (m_scripts.Init() || !m_scripts.IsStarted())
        return;
    // Without its start file the game has no scripts (no levels, no menus of
    // their own): the user is told, as of any other start-up error. The line
    // that named the file and why (the loader's, the compiler's) came first.
    const String path = m_scripts.GetScriptPath() + "init.nut";
    const char* error = m_scripts.GetLastError();
    // The last error is quoted only when the file exists, because a missing file leaves that text
    // as an earlier failure set it.
    const std::string text = "The game's scripts could not be started: its start script \"" +
                             ShownFilePath(path.GetText()) + "\" " +
                             (m_files.FileExists(path) ? std::string("could not be loaded (") + error + ")"
                                                       : std::string("is missing")) +
                             ".";
    // Without an error system the text is passed through "%s", so a percent sign in the path or
    // the error is not read as a format.
    if (m_errors)
        m_errors->ShowMessage(win::MB_ICONERROR, "Corvane", text.c_str(), nullptr);
    else
        ReportMessage("%s", text.c_str());
}

CScriptObject CScriptService::World() const
{
    // The root table is asked for only once the host is started, so callers may use World() and
    // User() at any time and get a null object before that.
    if (!m_scripts.IsStarted())
        return CScriptObject();
    if (!m_scripts.GetWorld().IsNull())
        return m_scripts.GetWorld();
    return CScriptObject::GetRootTable().GetValue("q_World");
}

CScriptObject CScriptService::User() const
{
    const CScriptObject world = World();
    return world.IsNull() ? CScriptObject() : world.GetValue("qm_User");
}

// The checks run from the outside in: host, object, function, then the call itself, so the message
// names the first thing that is missing. On success result.message is left untouched, and returned
// is written only on success.
bool CScriptService::CallFunction(const CScriptObject& object, const char* objectName, const char* function,
                                  const std::function<void(CScriptCall&)>& push, SCommandResult& result,
                                  CScriptObject* returned)
{
    // This has to precede the null test: callers pass a null object with an empty name when the
    // host is not started, and would otherwise get a message that names nothing.
    if (!m_scripts.IsStarted())
    {
        result.message = String("The scripts are not running");
        return false;
    }
    if (object.IsNull())
    {
        result.message = String::Format("The scripts have no %s", objectName);
        return false;
    }
    // Root functions are named alone, members with their object; the name
    // is only formatted for a message (the menus call every frame).
    const auto qualified = [objectName, function] {
        // With "q_World" and "GetArea" this gives "q_World.GetArea"; with "" and "LoadMap" it
        // gives "LoadMap".
        return objectName[0] == '\0' ? String(function) : String::Format("%s.%s", objectName, function);
    };
    if (!object.Exists(function))
    {
        result.message = String::Format("The scripts have no function %s", qualified().GetText());
        return false;
    }
    CScriptCall call;
    CScriptCall::Begin(object, call, function);
    // Callers without arguments pass {}, an empty std::function; calling that would throw, hence
    // the test.
    if (push)
        push(call);
    CScriptObject answer;
    // The result is fetched even when the caller wants none, as a false here is what tells a
    // failed call from a good one.
    if (!call.GetResult(answer))
    {
        result.message = String::Format("%s failed: %s", qualified().GetText(), m_scripts.GetLastError());
        return false;
    }
    if (returned != nullptr)
        *returned = answer;
    return true;
}

// Names are appended and levels is not cleared first, so entries the caller already had stay in
// front. If the host is not started or the member is no array, nothing is added.
void CScriptService::GetLevels(TDynArray<String>& levels)
{
    if (!m_scripts.IsStarted())
        return;
    CScriptThreadCheck inside;
    const CScriptObject list = CScriptObject::GetRootTable().GetValue("q_levels");
    if (!list.IsArray())
        return;
    for (int64_t i = 0; i < list.GetSize(); ++i)
        if (const char* name = list.GetValue(i).ToString())
            levels.PushBack(String(name));
}

bool CScriptService::HasArea()
{
    if (!m_scripts.IsStarted())
        return false;
    CScriptThreadCheck inside;
    SCommandResult ignored;
    CScriptObject area;
    // A missing function, a failed call and a null area all give false; area is looked at only
    // after the call succeeded.
    return CallFunction(CScriptObject::GetRootTable(), "", "GetArea", {}, ignored, &area) && !area.IsNull();
}

void CScriptService::SetPaused(bool paused)
{
    if (!m_scripts.IsStarted())
        return;
    CScriptThreadCheck inside;
    SCommandResult ignored;
    CallFunction(CScriptObject::GetRootTable(), "", "SetPaused", [paused](CScriptCall& call) { call.PushBool(paused); },
                 ignored);
}

void CScriptService::CallWorld(const char* function)
{
    if (!m_scripts.IsStarted() || function == nullptr)
        return;
    CScriptThreadCheck inside;
    SCommandResult ignored;
    CallFunction(World(), "q_World", function, {}, ignored);
}

String CScriptService::GetCurrentLevelName()
{
    if (!m_scripts.IsStarted())
        return String();
    CScriptThreadCheck inside;
    SCommandResult ignored;
    CScriptObject name;
    // A null name is caught here so that it becomes an empty text instead of being converted.
    if (!CallFunction(CScriptObject::GetRootTable().GetValue("q_Templates"), "q_Templates", "GetCurrentLevelName", {},
                      ignored, &name) ||
        name.IsNull())
        return String();
    return name.ToStringConverted();
}

bool CScriptService::GetRecordingData(String& data)
{
    if (!m_scripts.IsStarted())
        return false;
    CScriptThreadCheck inside;
    const CScriptObject user = User();
    SCommandResult ignored;
    CScriptObject answer;
    // data is written only after this test, so on false the caller's text is as it was.
    if (!CallFunction(user, "qm_User", "GetRecordingData", {}, ignored, &answer) || answer.IsNull())
        return false;
    data = answer.ToStringConverted();
    return true;
}

void CScriptService::CallMenuManager(const char* function)
{
    if (!m_scripts.IsStarted() || function == nullptr)
        return;
    CScriptThreadCheck inside;
    SCommandResult ignored;
    CallFunction(CScriptObject::GetRootTable().GetValue("q_menuManager"), "q_menuManager", function, {}, ignored);
}

// True needs a call that succeeded and an answer whose type is bool: a function that returns the
// integer 1, or nothing, has run but still counts as false.
bool CScriptService::CallUser(const char* function, std::initializer_list<SScriptArg> args)
{
    if (!m_scripts.IsStarted() || function == nullptr)
        return false;
    CScriptThreadCheck inside;
    const CScriptObject user = User();
    SCommandResult ignored;
    CScriptObject answer;
    // args is captured by reference, which holds because CallFunction uses push before it returns.
    const auto push = [&args](CScriptCall& call) {
        for (const SScriptArg& arg : args)
            call.PushArg(arg);
    };
    return CallFunction(user, "qm_User", function, push, ignored, &answer) && answer.GetRawType() == OT_BOOL &&
           answer.ToBool();
}

String CScriptService::GetWeaponSlot()
{
    if (!m_scripts.IsStarted())
        return String();
    CScriptThreadCheck inside;
    const CScriptObject user = User();
    SCommandResult ignored;
    CScriptObject answer;
    if (!CallFunction(user, "qm_User", "GetWeaponSlot", {}, ignored, &answer))
        return String();
    return answer.ToStringConverted();
}

int32_t CScriptService::GetMissionPDASize()
{
    if (!m_scripts.IsStarted())
        return 0;
    CScriptThreadCheck inside;
    SCommandResult ignored;
    CScriptObject area;
    // This GetArea is the world's member, whereas HasArea asks the root function of that name.
    if (!CallFunction(World(), "q_World", "GetArea", {}, ignored, &area) || area.IsNull())
        return 0;
    // An area whose template lists three MissionPDA entries gives 3; a value of another type gives
    // 0.
    const CScriptObject pda = area.GetValue("qm_Template").GetValue("MissionPDA");
    return pda.IsArray() ? int32_t(pda.GetSize()) : 0;
}

bool CScriptService::SetDifficulty(int32_t difficulty, SCommandResult& result)
{
    CScriptThreadCheck inside;
    // No started check is needed here: World() is null before Start, and CallFunction then reports
    // that the scripts are not running.
    return CallFunction(World(), "q_World", "SetDifficulty", [difficulty](CScriptCall& call) { call.PushInt(difficulty); },
                        result);
}

bool CScriptService::AddGlobalEvent(float delay, const String& text, const String& sourceName, SCommandResult& result)
{
    // Called only for its message: with the host not started it returns at its first check, before
    // the empty names matter.
    if (!m_scripts.IsStarted())
        return CallFunction(CScriptObject(), "", "", {}, result);
    CScriptThreadCheck inside;
    // The text is compiled before the world is called, so a syntax error is reported at once under
    // sourceName and no event is added. The closure is not run here but passed on as the second
    // argument, after the delay.
    const CScriptObject closure = m_scripts.CompileBuffer(text.GetText(), int64_t(text.Length()), sourceName.GetText());
    if (closure.IsNull())
    {
        result.message = String::Format("%s does not compile: %s", sourceName.GetText(), m_scripts.GetLastError());
        return false;
    }
    return CallFunction(World(), "q_World", "AddGlobalEvent",
                        [delay, &closure](CScriptCall& call) { call.PushFloat(delay).PushObject(closure); }, result);
}

bool CScriptService::LoadMap(const String& name, SCommandResult& result)
{
    CScriptThreadCheck inside;
    // The root table may be fetched only from a started host; the null object in its place makes
    // CallFunction report the stopped one.
    return CallFunction(m_scripts.IsStarted() ? CScriptObject::GetRootTable() : CScriptObject(), "", "LoadMap",
                        [&name](CScriptCall& call) { call.PushString(name.GetText()); }, result);
}

bool CScriptService::ExternalSetParams(const TDynArray<String>& params, SCommandResult& result)
{
    CScriptThreadCheck inside;
    const CScriptObject common =
        m_scripts.IsStarted() ? CScriptObject::GetRootTable().GetValue("q_Common") : CScriptObject();
    // Each string becomes an argument of its own, in order: two params call ExternalSetParams with
    // two arguments, an empty array with none.
    return CallFunction(common, "q_Common", "ExternalSetParams",
                        [&params](CScriptCall& call) {
                            for (const String& param : params)
                                call.PushString(param.GetText());
                        },
                        result);
}

bool CScriptService::RunScriptFile(const String& path, SCommandResult& result)
{
    if (!m_scripts.IsStarted())
        return CallFunction(CScriptObject(), "", "", {}, result);
    // A file that is not there leaves the VM's last error as an earlier
    // failure left it, so that text would name the wrong cause.
    if (!m_files.FileExists(m_scripts.GetScriptPath() + path))
    {
        result.message = String::Format("Script %s did not run: there is no such file", path.GetText());
        return false;
    }
    CScriptThreadCheck inside;
    // The path goes in without the script folder, which only the existence test above adds.
    if (!m_scripts.RunScriptFile(path.GetText(), false))
    {
        result.message = String::Format("Script %s did not run: %s", path.GetText(), m_scripts.GetLastError());
        return false;
    }
    return true;
}

// Static, so the error system can hold it as a plain function without a service object.
void CScriptService::WriteScriptCallStack(char* buffer, uint32_t size) { CScriptSystem::DumpCallStack(buffer, size); }
