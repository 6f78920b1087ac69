/*
 * Turns the script VM's call stack into text by three routes, and runs the external script
 * compiler. PrintScriptCallStack lets sqstd_printcallstack write through the VM's current print
 * function. CaptureCallStackText swaps that function, for the length of one call, for one that
 * appends to a string. DumpCallStack walks the levels itself and appends to the caller's fixed
 * buffer. RunCompilerTool builds its paths from the module folder, takes the command line from
 * BuildCompilerCommand and starts the process.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/QNSys.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "sqstdaux.h"

namespace
{
// Set only while CaptureCallStackText runs; a global because the print callback gets no argument
// that could carry the target string.
std::string* g_capture = nullptr;

void CaptureCallStackPrint(HSQUIRRELVM, const SQChar* format, ...)
{
    char piece[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, so a piece of 4096 or more characters is left out
    // whole.
    if (g_capture && n >= 0 && size_t(n) < sizeof piece)
        g_capture->append(piece, size_t(n));
}

void AppendBounded(char* buffer, size_t size, size_t& used, const char* text)
{
    // Needs used < size. One byte is kept for the terminator: with size 16 and used 10, at most 5
    // characters are added.
    const size_t room = size - 1 - used;
    const size_t n = std::min(room, std::strlen(text));
    std::memcpy(buffer + used, text, n);
    used += n;
    buffer[used] = '\0';
}
}

void PrintScriptCallStack()
{
    if (SqPlus::CurrentVM)
        sqstd_printcallstack(SqPlus::CurrentVM);
}

void CScriptSystem::CaptureCallStackText(std::string& text)
{
    text.clear();
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    if (!vm)
        return;
    std::string captured;
    g_capture = &captured;
    SQPRINTFUNCTION saved = sq_getprintfunc(vm);
    sq_setprintfunc(vm, CaptureCallStackPrint);
    sqstd_printcallstack(vm);
    sq_setprintfunc(vm, saved);
    g_capture = nullptr;
    text = std::move(captured);
}

void CScriptSystem::DumpCallStack(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // The dump goes after text already in the buffer, so the buffer must hold a terminated string
    // on entry.
    size_t used = strnlen(buffer, size);
    if (used >= size)
    {
        buffer[size - 1] = '\0';
        return;
    }
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    SQStackInfos info;
    if (!vm || SQ_FAILED(sq_stackinfos(vm, 1, &info)))
    {
        AppendBounded(buffer, size, used, "EMPTY\n");
        return;
    }
    // Level 0, the innermost call, is not listed; the walk ends at the first level that
    // sq_stackinfos refuses.
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(vm, level, &info)); ++level)
    {
        char line[1024] = {};
        std::snprintf(line, sizeof line, "*FUNCTION [%s()] %s line [%llu]\n", info.funcname ? info.funcname : "unknown",
                      info.source ? info.source : "unknown", (unsigned long long)info.line);
        AppendBounded(buffer, size, used, line);
        if (used + 1 >= size)
            break;
    }
}

std::string CScriptSystem::BuildCompilerCommand(const std::string& programFolder, const std::string& toolName,
                                                const std::string& sourceFolder, const std::string& outputFolder)
{
    // A quote inside a part would end its quoted argument early; the empty result makes
    // RunCompilerTool return false.
    for (const std::string* part : {&programFolder, &toolName, &sourceFolder, &outputFolder})
        if (part->find('"') != std::string::npos)
            return std::string();
    auto quote = [](const std::string& text) { return "\"" + text + "\""; };
    return quote(programFolder + "../tools/" + toolName) + " -r -i " + quote(sourceFolder) + " -o " +
           quote(outputFolder) + " -x -d " + quote(sourceFolder + "main/common/const.nut") + " -d " +
           quote(sourceFolder + "main/common/cppConst.nut");
}

bool CScriptSystem::RunCompilerTool(bool wait, bool x64)
{
    char folder[4096];
    if (!QNSys::GetModuleFolder(folder, sizeof folder))
        return false;
    const std::string program = folder;
    const std::string tool = x64 ? "sqcompile.x64.exe" : "sqcompile.exe";
    const std::string source = program + GetScriptsDir().GetText();
    const std::string output = program + (x64 ? GetCompiledScriptsDir64() : GetCompiledScriptsDir()).GetText();
    const std::string command = BuildCompilerCommand(program, tool, source, output);
    if (command.empty() || !QNSys::FileExists((program + "../tools/" + tool).c_str()))
        return false;
    return QNSys::RunProcess(command.c_str(), wait, nullptr);
}
