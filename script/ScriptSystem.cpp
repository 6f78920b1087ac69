/*
 * Opens the script VM over its own memory pool, fills it with symbols, constants and registration
 * steps, then drives it through per-frame calls, console-variable callbacks and requests to run or
 * compile scripts. Start must come first: without m_host, script calls, runs and compiles do
 * nothing. Init follows, as it fills m_rootTable and runs the start file. Shutdown drops the
 * listeners and the world but leaves the VM open; the destructor closes it.
 */
#include "script/ScriptSystem.h"

#include <cstring>

#include "filesystem/FileSystem.h"
#include "script/ScriptCall.h"
#include "script/ScriptConstants.h"
#include "script/ScriptVM.h"

namespace
{
// Set by Start and cleared by the destructor, not by Shutdown, so a second system cannot start
// until the first is destroyed.
CScriptSystem* g_currentSystem = nullptr;

struct SVariableDefault
{
    const char* name;
    const char* value;
};
// The host's variables with their defaults (all read-only in the console).
constexpr SVariableDefault kVariableDefaults[] = {
    {"s_scripts_compiled_use", "1"},
    {"s_scripts_dir", "data/scripts/"},
    {"s_scripts_compiled_dir", "data/scriptsbin/"},
    {"s_scripts_compiled_dir64", "data/scriptsbin64/"},
    {"s_custom_modes_dir", "data/mods/"},
};

// The comparison is exact: "0", "" and "false" are false, while "False" or "no" counts as true.
bool IsTrueText(const String& text)
{
    const char* t = text.GetText();
    return std::strcmp(t, "0") != 0 && std::strcmp(t, "") != 0 && std::strcmp(t, "false") != 0;
}
}

CScriptSystem::CScriptSystem(CFileSystem* fileSystem, IScriptVariables* variables)
    : m_pool(std::make_unique<CSquirrelAllocator>()), m_fileSystem(fileSystem ? fileSystem : GetFileSystem()),
      m_variables(variables)
{
}

CScriptSystem::~CScriptSystem()
{
    if (!m_host)
        return;
    // Handles must drop their references while the VM is open, so listeners, objects and symbols
    // go before m_host. The allocator is uninstalled after that, because closing the VM still
    // frees memory through it.
    m_listeners.clear();
    m_templatesManager.Reset();
    m_world.Reset();
    m_rootTable.Reset();
    m_symbols.Release();
    CScriptSymbolTable::SetCurrent(nullptr);
    m_host.reset();
    CSquirrelAllocator::Install(nullptr);
    if (g_currentSystem == this)
        g_currentSystem = nullptr;
}

CScriptSystem* CScriptSystem::GetCurrent() { return g_currentSystem; }

bool CScriptSystem::Start()
{
    if (m_host || g_currentSystem || SqPlus::CurrentVM)
        return false;
    g_currentSystem = this;
    // The pool must be installed before the host opens the VM, so that the VM's memory comes from
    // it.
    CSquirrelAllocator::Install(m_pool.get());
    m_host = std::make_unique<CSquirrelHost>(m_fileSystem);
    CScriptThreadCheck inside;
    // Symbols come before the registrations: until SetCurrent runs, GetScriptSymbol gives a null
    // handle.
    m_symbols.InitList();
    CScriptSymbolTable::SetCurrent(&m_symbols);
    ExportScriptConstants(false);
    for (const Registration& registration : m_registrations)
        registration();
    return true;
}

bool CScriptSystem::Init()
{
    if (!m_host)
        return false;
    CScriptThreadCheck inside;
    m_rootTable = CScriptObject::GetRootTable();
    const String scriptPath = GetScriptPath();
    // Set before init.nut runs, so that the start file can read them.
    m_rootTable.SetValue("SCRIPT_PATH", scriptPath.GetText());
    m_rootTable.SetValue("MODS_PATH", GetModsPath().GetText());
    m_rootTable.SetValue("SCRIPT_BINARY", UsesCompiledScripts());
    m_initialised = true;
    const bool ran = m_host->RunFile("init.nut", false, scriptPath.GetText());
    // A failed attempt is repeated by the next Init, a successful one is not. No closure is stored
    // here, so OnCVarChanged ignores this name until a script listens to it.
    if (!m_bloodCallbackAdded && m_variables)
        m_bloodCallbackAdded = m_variables->AddChangeCallback("g_enable_blood");
    return ran;
}

void CScriptSystem::Shutdown()
{
    if (!m_host)
        return;
    CScriptThreadCheck inside;
    m_listeners.clear();
    if (!m_world.IsNull())
    {
        // The inner block ends the call before m_world is reset below.
        CScriptCall call;
        CScriptCall::Begin(m_world, call, GetScriptSymbol(EScriptSymbol::Release));
    }
    m_templatesManager.Reset();
    m_world.Reset();
    m_rootTable.Reset();
}

void CScriptSystem::CallWorld(EScriptSymbol function, const float* deltaTime)
{
    if (!m_host)
        return;
    CScriptThreadCheck inside;
    CScriptCall call;
    CScriptCall::Begin(m_world, call, GetScriptSymbol(function));
    if (deltaTime)
        call.PushFloat(*deltaTime);
}

void CScriptSystem::Update(float deltaTime)
{
    CallWorld(EScriptSymbol::Update, &deltaTime);
    // Runs after CallWorld has returned, so the world's Update call is already over when garbage
    // is collected.
    if (m_host)
        m_host->CollectIfPastThreshold();
}
void CScriptSystem::WarmupUpdate(float deltaTime) { CallWorld(EScriptSymbol::WarmupUpdate, &deltaTime); }
void CScriptSystem::PostPhysics() { CallWorld(EScriptSymbol::PostPhysics, nullptr); }
void CScriptSystem::PausedUpdate() { CallWorld(EScriptSymbol::PausedUpdate, nullptr); }
void CScriptSystem::CameraDependentUpdate() { CallWorld(EScriptSymbol::CameraDependentUpdate, nullptr); }

void CScriptSystem::ListenToCVar(const char* name, const CScriptObject& closure)
{
    if (!name)
        return;
    m_listeners[name] = closure;
    if (m_variables)
        m_variables->AddChangeCallback(name);
}

void CScriptSystem::OnCVarChanged(const String& name)
{
    CScriptSystem* self = g_currentSystem;
    if (!self || !self->m_host)
        return;
    auto it = self->m_listeners.find(name.GetText());
    if (it == self->m_listeners.end())
        return;
    CScriptThreadCheck inside;
    // The copy holds its own reference, so the closure stays alive even if the script replaces its
    // own listener during the call.
    const CScriptObject closure = it->second;
    CScriptCall call;
    CScriptCall::BeginRootCall(closure, call);
}

bool CScriptSystem::RunScriptFile(const char* name, bool absolute, CScriptObject* result)
{
    return m_host && m_host->RunFile(name, absolute, GetScriptPath().GetText(), result);
}

bool CScriptSystem::RunString(const char* text) { return m_host && m_host->RunBuffer(text); }

CScriptObject CScriptSystem::CompileBuffer(const char* text, int64_t length, const char* sourceName)
{
    CScriptObject result;
    if (!m_host || !text || length < 0)
        return result;
    CScriptThreadCheck inside;
    HSQUIRRELVM vm = m_host->GetVM();
    if (SQ_SUCCEEDED(sq_compilebuffer(vm, text, length, sourceName ? sourceName : "", SQTrue)))
    {
        // The handle takes its reference before the pop; otherwise the pop could free the new
        // closure. A failed compile pushes nothing, so there is nothing to pop.
        result.AttachToStackObject(-1);
        sq_poptop(vm);
    }
    return result;
}

const char* CScriptSystem::GetLastError()
{
    m_lastError.clear();
    if (!m_host)
        return m_lastError.c_str();
    HSQUIRRELVM vm = m_host->GetVM();
    sq_getlasterror(vm);
    const SQChar* text = nullptr;
    // The text is copied because the VM's string may not outlive the pop. A 2000-character error
    // keeps its first 1023 characters.
    if (sq_gettype(vm, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, -1, &text)))
        m_lastError.assign(text, strnlen(text, kLastErrorMax));
    sq_poptop(vm);
    return m_lastError.c_str();
}

// The console's value wins, then the default table; a name found in neither gives an empty string.
String CScriptSystem::GetVariable(const char* name)
{
    String value;
    if (m_variables && m_variables->GetText(name, value))
        return value;
    for (const SVariableDefault& v : kVariableDefaults)
        if (std::strcmp(v.name, name) == 0)
            return String(v.value);
    return String();
}

// With the defaults, "s_scripts_compiled_use" is "1", so this gives "data/scriptsbin64/"; with "0"
// it gives "data/scripts/".
String CScriptSystem::GetScriptPath() { return UsesCompiledScripts() ? GetCompiledScriptsDir64() : GetScriptsDir(); }
String CScriptSystem::GetModsPath() { return GetVariable("s_custom_modes_dir"); }
String CScriptSystem::GetScriptsDir() { return GetVariable("s_scripts_dir"); }
String CScriptSystem::GetCompiledScriptsDir() { return GetVariable("s_scripts_compiled_dir"); }
String CScriptSystem::GetCompiledScriptsDir64() { return GetVariable("s_scripts_compiled_dir64"); }
bool CScriptSystem::UsesCompiledScripts() { return IsTrueText(GetVariable("s_scripts_compiled_use")); }

bool CScriptSystem::ExportConstantsFile()
{
    if (!m_host)
        return false;
    CScriptThreadCheck inside;
    // Uses the text-script folder even when compiled scripts are in use.
    return ExportScriptConstants(true, m_fileSystem, GetScriptsDir().GetText());
}
