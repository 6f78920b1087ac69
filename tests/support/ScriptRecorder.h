#pragma once
// A started script host for world and physics tests, over a file system in
// a fresh temporary folder, with recorder scripts: a recorded root function
// notes every call (its name, 'this' and arguments as text) and answers
// what the test scripted. Whatever the VM prints (the call-stack printer
// too) is captured. One recorder at a time (one started script host).

#include "filesystem/FileSystem.h"
#include "script/ScriptSystem.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

struct SRecordedCall
{
    std::string function;
    // "root" for the root table, else the type of 'this'.
    std::string self;
    // Each argument through tostring().
    std::vector<std::string> arguments;
};

class CScriptRecorder
{
public:
    CScriptRecorder();
    ~CScriptRecorder();
    CScriptRecorder(const CScriptRecorder&) = delete;
    CScriptRecorder& operator=(const CScriptRecorder&) = delete;

    CScriptSystem& GetScripts() { return *m_scripts; }
    // The folder the host's file system reads (scripts run by path there).
    const std::filesystem::path& GetFolder() const { return m_folder; }

    // Makes the root function name a recorder (answering null until told).
    void Record(const char* name);
    // Makes the root table ::object (created when missing) hold recorder
    // methods; their calls are recorded as "object.method".
    void RecordObject(const char* object, std::initializer_list<const char*> methods);
    // Every recorded call is also handed to sink (by its recorded name), in
    // call order; an empty sink stops that.
    void SetCallSink(std::function<void(const std::string&)> sink);
    // The recorded function's answer, as Squirrel source ("true", "42").
    void Answer(const char* name, const char* expression);
    // Runs Squirrel source; false on a compile or run error.
    bool Run(const std::string& source);

    std::vector<SRecordedCall> Calls() const;
    void ClearCalls();
    // Each recorded call's arguments joined by spaces ("7 0 2"); clears.
    std::vector<std::string> TakeArgumentLines();
    // Text printed by the VM since the last clear.
    const std::string& Printed() const { return m_printed; }
    void ClearPrinted() { m_printed.clear(); }

private:
    static void Print(HSQUIRRELVM vm, const SQChar* format, ...);

    std::filesystem::path m_folder;
    std::unique_ptr<CFileSystem> m_files;
    std::unique_ptr<CScriptSystem> m_scripts;
    std::string m_printed;
};
