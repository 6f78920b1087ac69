// Costs of the profiles: the start-up choice plus the activation of a
// typical profile (its "profile.bin" read, its text data read as data and
// handed to the scripts) should stay under 20 ms; reading saved script text
// with the data-only reader should cost at most half of compiling and
// running the same text on our VM.

#include "console/CVar.h"
#include "save/ProfileScripts.h"
#include "save/SaveSystem.h"
#include "save/UsersGeneric.h"
#include "save/ZipWriter.h"
#include "script/ReadScriptLiteralFromText.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"
#include "tests/support/FakeSaveServices.h"
#include "tests/support/NoScriptVariables.h"

#include "filesystem/FileSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A played profile's data as the sample scripts save it: statistics, some
// fifty achievements with tiers, survival and level points.
const std::string& ProfileText()
{
    // Built on the first call and kept for the whole run, so the text written to the profile and
    // the text the loops read are the same bytes, and building it is never timed by the two text
    // benchmarks.
    static const std::string text = [] {
        std::string data = "return {\n  qm_Name = \"mara\", qm_ProfileTime = 36512.25, qm_ProfileDeaths = 41,\n"
                           "  qm_ProfileSecretsCnt = 17, qm_ProfileKills = 2210, qm_ProfileKillsByEnv = 87,\n"
                           "  qm_ProfileDestructions = 530, qm_ProfileDamageApplied = 91234.5,\n"
                           "  qm_ProfileDamageReceived = 20311.75,\n  qm_Achievements = {\n";
        // Tiers cycle through 0 to 3: achievement_49, the last, gets 49 % 4 = 1.
        for (int i = 0; i < 50; ++i)
            data += "    [\"achievement_" + std::to_string(i) + "\"] = " + std::to_string(i % 4) + ",\n";
        data += "  },\n  qm_SurvivalPoints = [1200, 3400, 560, 7800],\n  qm_LevelPoints = [";
        for (int i = 0; i < 12; ++i)
            data += std::to_string(i * 1000 + 7) + ", ";
        data += "],\n  qm_History = [";
        // std::to_string prints six decimals, so entry 3 reads level "level_3", time 10.500000 and
        // a note with escaped quotes around the 3. The escapes make both readers decode strings
        // rather than just copy them.
        for (int i = 0; i < 100; ++i)
            data += "{ level = \"level_" + std::to_string(i % 12) + "\", time = " + std::to_string(i * 3.5) +
                    ", note = \"checkpoint \\\"" + std::to_string(i) + "\\\"\" }, ";
        data += "]\n};\n";
        return data;
    }();
    return text;
}

// Load only stores the value and reports success, and the other two functions are empty, so little
// script work is added to the load. The data slot is declared up front because Squirrel's =
// assigns only to an existing slot.
const char* const kProfileObject = R"(
q_World <- { qm_User = { qm_Profile = {
    data = null
    Load = function(value) { data = value; return true; }
    CreateProfile = function(name) {}
} CheckAchievements = function() {} } };
)";

// A game folder with the shipped settings and one profile, and a started
// VM with a profile object.
struct SProfileWorld
{
    // The process id keeps benchmark processes running at the same time out of each other's
    // folders.
    SProfileWorld() : root(fs::temp_directory_path() / ("corv-profile-bench-" + std::to_string(getpid())))
    {
        fs::remove_all(root);
        fs::create_directories(root / "data");
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before the file system and save system are created below.
        std::ofstream(root / "data" / "default.cfg") << "t_bench \"1\"\n";
        std::ofstream(root / "data" / "binds.cfg") << "bind escape \"menu\"\n";
        const fs::path profile = root / "local" / "profiles" / "mara";
        fs::create_directories(profile);
        std::ofstream(profile / "config.cfg") << "t_bench \"2\"\r\n";
        std::ofstream(profile / "binds.cfg") << "";
        // The name must match the profile folder created above.
        std::ofstream(root / "local" / "profiles.cfg") << "active_profile = mara\n";
        std::vector<uint8_t> buffer(1 << 20);
        CZipWriter zip(buffer.data(), buffer.size());
        zip.OpenNewFileInZip("meta");
        // 31 is the literal's length without its terminator; change it together with the text.
        zip.WriteInFileInZip("<meta version=\"2.0\" steam=\"0\"/>", 31);
        zip.OpenNewFileInZip("bin");
        zip.WriteInFileInZip(ProfileText().data(), ProfileText().size());
        size_t size = 0;
        zip.Close(size);
        // Only the size bytes reported by Close are written, not the whole 1 MiB buffer.
        std::ofstream(profile / "profile.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(size));

        files = std::make_unique<CFileSystem>(String(root.c_str()));
        console = std::make_unique<CFakeSaveConsole>(*files);
        // Registers the variable that default.cfg and config.cfg both set, before the save system
        // is created.
        console->variables.Insert(&setting);
        scripts = std::make_unique<CScriptSystem>(files.get(), &variables);
        // The VM has to be running before the profile object can be defined in it.
        scripts->Start();
        scripts->RunString(kProfileObject);
        SSaveServices services;
        services.console = console.get();
        services.input = &input;
        services.scripts = &profileScripts;
        services.users = &users;
        saves = std::make_unique<CSaveSystem>(*files, services);
    }
    ~SProfileWorld()
    {
        // Torn down from the users to what they use: the save system before the console and
        // scripts it was given, and the folder last.
        saves.reset();
        console->variables.Remove(&setting);
        scripts.reset();
        fs::remove_all(root);
    }

    fs::path root;
    std::unique_ptr<CFileSystem> files;
    // Declared before console, so it is destroyed after the registry it was inserted into. Its
    // default 0 differs from the 1 and 2 in the two config files.
    CVar setting{String("t_bench"), String("0"), 0,
                 CVarDescriptor(UniString("bench setting"), CVT_INT, -1.0f, -1.0f, 0.0f)};
    std::unique_ptr<CFakeSaveConsole> console;
    CFakeSaveInput input;
    CNoScriptVariables variables;
    std::unique_ptr<CScriptSystem> scripts;
    CProfileScripts profileScripts;
    CUsersGeneric users;
    std::unique_ptr<CSaveSystem> saves;
};

void BM_StartAndLoadActiveProfile(benchmark::State& state)
{
    // Built outside the loop, so writing the files and starting the VM are not timed; every
    // iteration repeats the start on the same world.
    SProfileWorld world;
    for (auto _ : state)
    {
        world.saves->Start(String("local"));
        world.saves->LoadActiveProfile();
        // A load that took its data from anywhere but the file would do different work, so its
        // time must not pass as a result.
        if (world.saves->GetProfileDataSource() != CSaveSystem::EProfileDataSource::File)
            state.SkipWithError("the profile did not load");
    }
    // Printed beside the measured time for comparison; nothing here enforces it.
    state.counters["goal_ms"] = 20.0;
}
BENCHMARK(BM_StartAndLoadActiveProfile)->Unit(benchmark::kMillisecond);

void BM_ReadProfileTextAsData(benchmark::State& state)
{
    SProfileWorld world;
    CScriptThreadCheck inside;
    // Read after the world is built, because its constructor starts the VM.
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    const std::string& text = ProfileText();
    for (auto _ : state)
    {
        if (!ReadScriptLiteralFromText(vm, text.data(), text.size()))
            state.SkipWithError("refused");
        // A successful read leaves its value on the VM stack; without the pop the stack would grow
        // by one value per iteration.
        sq_pop(vm, 1);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadProfileTextAsData)->Unit(benchmark::kMicrosecond);

// The yardstick: the same text compiled and run as a script.
void BM_CompileAndRunProfileText(benchmark::State& state)
{
    SProfileWorld world;
    CScriptThreadCheck inside;
    const std::string& text = ProfileText();
    for (auto _ : state)
    {
        // Compiling stays inside the loop because the data reader also starts from plain text each
        // time.
        CScriptObject closure = world.scripts->CompileBuffer(text.c_str(), int64_t(text.size()), "bench");
        CScriptObject value;
        CScriptCall call;
        // The text is a script whose body is one return statement, so calling the compiled closure
        // builds the table and hands it back in value. Closure and value go out of scope in each
        // iteration, so releasing them is timed too.
        CScriptCall::BeginRootCall(closure, call).GetResult(value);
        benchmark::DoNotOptimize(value.IsNull());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CompileAndRunProfileText)->Unit(benchmark::kMicrosecond);
} // namespace
