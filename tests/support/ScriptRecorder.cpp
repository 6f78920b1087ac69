/*
 * Calls are recorded on the script side: a Squirrel prelude holds the call list and the answers,
 * and Record and RecordObject generate functions that pass their name, 'this' and arguments to its
 * __record. That appends an entry, notifies the native __note and returns the scripted answer.
 * Calls later copies the list into C++ structures. The VM's callbacks are plain functions, so they
 * reach the recorder's print buffer and the call sink through two globals, which the destructor
 * resets.
 */
#include "support/ScriptRecorder.h"

#include "script/ScriptObject.h"
#include "script/ScriptVM.h"

#include <cstdarg>
#include <cstdio>
#include <random>

namespace
{
std::string* g_printTarget = nullptr;
std::function<void(const std::string&)> g_callSink;

SQInteger NoteCall(HSQUIRRELVM vm)
{
    const SQChar* name = nullptr;
    // Stack index 1 holds 'this' in a native closure, so the name is at 2.
    if (g_callSink && SQ_SUCCEEDED(sq_getstring(vm, 2, &name)))
        g_callSink(name);
    return 0;
}

// The entry is appended before __note runs, and a name without an answer yields null.
const char* const kRecorderScript = R"(
__calls <- [];
__answers <- {};
function __record(name, self, args)
{
    ::__calls.append({ name = name, self = self == ::getroottable() ? "root" : typeof self, args = args });
    ::__note(name);
    return name in ::__answers ? ::__answers[name] : null;
}
)";
} // namespace

CScriptRecorder::CScriptRecorder()
{
    std::random_device random;
    m_folder = std::filesystem::temp_directory_path() / ("corv_recorder_" + std::to_string(random()));
    std::filesystem::create_directories(m_folder);
    m_files = std::make_unique<CFileSystem>(String(m_folder.string().c_str()));
    m_scripts = std::make_unique<CScriptSystem>(m_files.get());
    m_scripts->Start();
    g_printTarget = &m_printed;
    sq_setprintfunc(SqPlus::CurrentVM, Print);
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    sq_pushroottable(vm);
    sq_pushstring(vm, "__note", -1);
    sq_newclosure(vm, NoteCall, 0);
    // sq_newslot pops the key and the closure, which leaves just the root table for the pop below.
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
    Run(kRecorderScript);
}

CScriptRecorder::~CScriptRecorder()
{
    // Cleared before the host closes, so whatever it still prints or notes on the way down is
    // dropped. The host then goes before the file system it was given.
    g_printTarget = nullptr;
    g_callSink = nullptr;
    m_scripts.reset();
    m_files.reset();
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

void CScriptRecorder::Print(HSQUIRRELVM, const SQChar* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the full length even when it cut the text: 5000 characters give n = 5000,
    // but 4095 are appended. A negative n, a format error, appends nothing.
    if (g_printTarget != nullptr && n > 0)
        g_printTarget->append(text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
}

bool CScriptRecorder::Run(const std::string& source) { return m_scripts->RunString(source.c_str()); }

void CScriptRecorder::Record(const char* name)
{
    const std::string n = name;
    // Arguments become text at the time of the call, so later changes to a table or array don't
    // alter the record.
    Run("::" + n + " <- function(...) { local args = []; for (local i = 0; i < vargc; i++) args.append(vargv[i].tostring());"
        " return ::__record(\"" + n + "\", this, args); }");
}

void CScriptRecorder::RecordObject(const char* object, std::initializer_list<const char*> methods)
{
    const std::string o = object;
    // An existing table is kept, so its members that are not named in methods stay as they were.
    Run("if (!(\"" + o + "\" in ::getroottable())) ::" + o + " <- {};");
    for (const char* method : methods)
    {
        const std::string m = method;
        Run("::" + o + "." + m + " <- function(...) { local args = []; for (local i = 0; i < vargc; i++) "
            "args.append(vargv[i].tostring()); return ::__record(\"" + o + "." + m + "\", this, args); }");
    }
}

void CScriptRecorder::SetCallSink(std::function<void(const std::string&)> sink) { g_callSink = std::move(sink); }

void CScriptRecorder::Answer(const char* name, const char* expression)
{
    // The expression is evaluated once, here, and each later call returns that value until another
    // Answer replaces it. For an object's method the name is the recorded one, "object.method".
    Run(std::string("::__answers[\"") + name + "\"] <- (" + expression + ");");
}

std::vector<SRecordedCall> CScriptRecorder::Calls() const
{
    std::vector<SRecordedCall> calls;
    const CScriptObject list = CScriptObject::GetRootTable().GetValue("__calls");
    for (int64_t i = 0; i < list.GetSize(); ++i)
    {
        const CScriptObject entry = list.GetValue(CScriptKey(i));
        SRecordedCall call;
        // A null text must not reach std::string, so it becomes an empty one.
        call.function = entry.GetString("name") ? entry.GetString("name") : "";
        call.self = entry.GetString("self") ? entry.GetString("self") : "";
        const CScriptObject args = entry.GetValue("args");
        for (int64_t a = 0; a < args.GetSize(); ++a)
        {
            const char* text = args.GetValue(CScriptKey(a)).ToString();
            call.arguments.push_back(text ? text : "");
        }
        calls.push_back(call);
    }
    return calls;
}

void CScriptRecorder::ClearCalls() { Run("::__calls.clear();"); }

std::vector<std::string> CScriptRecorder::TakeArgumentLines()
{
    std::vector<std::string> lines;
    for (const SRecordedCall& call : Calls())
    {
        std::string line;
        for (const std::string& argument : call.arguments)
            line += (line.empty() ? "" : " ") + argument;
        // A call without arguments still adds an empty line, which keeps one line per call.
        lines.push_back(line);
    }
    ClearCalls();
    return lines;
}
