#pragma once
// Runs the built game program as a test sees it: headless, dialogs answered
// on standard error, a user folder of its own, a single-instance lock name
// of its own (unless the run names one), the window closed a few frames
// after the main menu, and standard output and error captured together. A
// run that writes the report must meet no script error unless its test
// expects some (CScriptErrorsExpected).

#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "support/BuildPaths.h"

struct SCorvRun
{
    int status = -1;
    // Standard output and error together, or standard output alone when
    // the run kept its errors apart.
    std::string output;
    // Standard error, when the run kept it apart (RunCorvSeparateErrors).
    std::string errors;

    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
    // The text after "prefix" up to the end of its line; empty when missing.
    std::string After(const std::string& prefix) const
    {
        const size_t at = output.find(prefix);
        if (at == std::string::npos)
            return std::string();
        const size_t start = at + prefix.size();
        return output.substr(start, output.find('\n', start) - start);
    }
    // The text of the report's "level" line of that kind ("report: level:
    // KIND: TEXT"); empty when the run has none.
    std::string LevelLine(const std::string& kind) const { return After("report: level: " + kind + ": "); }
    // The report's script line after "script errors ": the count and the
    // last one ("0, last \"\"" for none); empty when the run wrote no report.
    std::string ScriptErrors() const
    {
        const std::string prefix = "report: script: script errors ";
        for (const std::string* text : {&output, &errors})
            if (const size_t at = text->find(prefix); at != std::string::npos)
            {
                const size_t start = at + prefix.size();
                return text->substr(start, text->find('\n', start) - start);
            }
        return std::string();
    }
    // The number after "prefix"; 0 when the prefix is missing.
    uint32_t NumberAfter(const std::string& prefix) const
    {
        const std::string text = After(prefix);
        return text.empty() ? 0 : uint32_t(std::stoul(text));
    }
};

// While one lives, the runs a test makes may meet script errors (a damaged
// file, a missing level), and the test checks them itself. Every other run
// that writes the report (goldens, probes and the rest) must meet none: a
// script error fails the test, so a probe's or a golden's order that only
// works by an error cannot pass on its picture or its lines. Made in the
// test's body; covers the runs of every thread while it lives.
class CScriptErrorsExpected
{
public:
    CScriptErrorsExpected() { ++Count(); }
    ~CScriptErrorsExpected() { --Count(); }
    CScriptErrorsExpected(const CScriptErrorsExpected&) = delete;
    CScriptErrorsExpected& operator=(const CScriptErrorsExpected&) = delete;

    static bool Active() { return Count() > 0; }

private:
    static std::atomic<int>& Count()
    {
        static std::atomic<int> count{0};
        return count;
    }
};

// The check of a run that must be clean: no report (CORV_REPORT unset, or
// the run ended before it) has nothing to say.
inline void ExpectNoScriptError(const SCorvRun& run)
{
    if (CScriptErrorsExpected::Active())
        return;
    const std::string errors = run.ScriptErrors();
    EXPECT_TRUE(errors.empty() || errors == "0, last \"\"")
        << "a run that must be clean met script errors: " << errors << "\n"
        << run.output << run.errors;
}

// environment: more variables, or replacements of the defaults; arguments:
// the command line after the program name (no quoting: plain words);
// program: another copy of the program to run; separateErrors: standard
// error goes to run.errors instead of run.output.
inline SCorvRun RunCorv(const std::map<std::string, std::string>& environment, const std::string& arguments = "",
                        const std::string& program = build_paths::kCorvProgram, bool separateErrors = false)
{
    // Tests may start runs from several threads at once.
    static std::atomic<int> runs{0};
    const std::string name = "corv-test-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
    const std::filesystem::path home = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(home);
    std::map<std::string, std::string> env = {
        {"SDL_VIDEODRIVER", "dummy"},      {"SDL_AUDIODRIVER", "dummy"}, {"CORV_NO_DIALOGS", "1"},
        {"CORV_AUTO_QUIT_FRAMES", "5"},    {"CORV_INSTANCE_LOCK", name}, {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
    };
    for (const auto& [key, value] : environment)
        env[key] = value;
    std::string command = "env";
    for (const auto& [key, value] : env)
        command += " '" + key + "=" + value + "'";
    command += " '" + program + "' " + arguments;
    const std::filesystem::path errorsFile = home.string() + ".err";
    if (separateErrors)
        command = "{ " + command + " 2>'" + errorsFile.string() + "'; }";

    const SCommandRun ran = RunCommand(command);
    SCorvRun run;
    run.status = ran.status;
    run.output = ran.output;
    std::error_code ignored;
    if (separateErrors)
    {
        std::ifstream in(errorsFile, std::ios::binary);
        run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::remove(errorsFile, ignored);
    }
    std::filesystem::remove_all(home, ignored);
    ExpectNoScriptError(run);
    return run;
}

// RunCorv with console commands: commands (one per line) go to a command
// file of the run's own, run by "-autoexec:", and removed afterwards. The
// file starts with "d_auto_start_level 1": a level the commands load starts
// without the loading screen's key, and the lines after its "map" run on it
// (commands that set the variable themselves come later and win).
inline SCorvRun RunCorvCommands(const std::map<std::string, std::string>& environment, const std::string& commands,
                                const std::string& program = build_paths::kCorvProgram, bool separateErrors = false)
{
    static std::atomic<int> files{0};
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("corv-commands-" + std::to_string(getpid()) + "-" +
                                        std::to_string(++files) + ".cfg");
    {
        std::ofstream(path) << "d_auto_start_level 1\n" << commands;
    }
    SCorvRun run = RunCorv(environment, "-autoexec:" + path.string(), program, separateErrors);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return run;
}

// The lines of standard error that an undamaged run does not print either
// (what readers that refused a file said): the report's lines, the
// start-up's list of stand-ins and the null device's note are left out.
inline std::vector<std::string> MessageLines(const std::string& errors)
{
    std::vector<std::string> lines;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.rfind("report: ", 0) != 0 && line.rfind("Stand-ins: ", 0) != 0 &&
            line.rfind("renderer: OpenGL is not usable", 0) != 0)
            lines.push_back(line);
    return lines;
}
