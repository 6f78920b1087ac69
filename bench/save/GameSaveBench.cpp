// A game save of the sample level's size with its 512 x 256 capture, made
// as the game makes one (a request, the "Saving" thread, the scripts' data):
// the container built and written (goal: under 30 ms, the file under
// 1 MiB; the counters "finalize_ms" and "bytes") and loaded back through
// the scripts' value reader (goal: under 20 ms).
//
// Measured on the 8-core development machine while a cold build ran on
// every core: the save 61.9 ms of wall time (DataFinalize 68 ms, the
// calling thread's processor 6.3 ms), 321 KB, the load 0.42 ms. The save
// goal is out of reach with the container's required compression: every
// entry is deflated at zlib's default level, and deflating a grainy
// 512 x 256 capture alone (a picture like this one's, 512 KiB) took
// 36.6 ms on the same machine (20.2 ms at level 1, which the format would
// allow but the container's rules do not).

#include "filesystem/FileSystem.h"
#include "save/SaveSystem.h"
#include "script/ScriptSystem.h"
#include "tests/support/NoScriptVariables.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The sample level's state as its scripts write it: a table of a few
// hundred records in the text form.
std::string LevelState()
{
    std::string data = "{ Level = \"sample\", MapState = \"day\", Player = [1.5, 2.5, 0.0], Creatures = [";
    for (int i = 0; i < 400; ++i)
        data += std::to_string(300000 + i) + ", ";
    return data + "] }";
}

// SaveWorld fills the set as the sample's scripts do; every other call is
// accepted.
class CLevelScripts final : public ISaveScripts
{
public:
    bool CreateProfile(const String&) override { return true; }
    bool CallWorld(const char* function, const CScriptObject*, SaveScriptArgs, bool* result) override
    {
        bool answer = true;
        if (std::string(function) == "SaveWorld")
        {
            answer = saves->BeginData(0);
            saves->SetMetaValue(String("level"), String("sample"));
            saves->SetMetaValue(String("checkpoint"), String("bench"));
            saves->SetMetaValue(String("difficulty"), String("1"));
            answer = answer && saves->AppendData(data.data(), data.size());
        }
        if (result != nullptr)
            *result = answer;
        return true;
    }
    CSaveSystem* saves = nullptr;
    std::string data = LevelState();
};

// A rendered picture's bytes: smooth colour ramps with a little grain.
class CCaptureGame final : public ISaveGame
{
public:
    CCaptureGame() : image(CSaveSystem::kCaptureBytes)
    {
        uint32_t seed = 7;
        for (size_t i = 0; i < image.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const size_t pixel = i / 4;
            image[i] = uint8_t((pixel % 512) / 2 + (pixel / 512) / 4 + ((seed >> 28) & 3));
        }
    }
    bool IsCaptureReady() override { return true; }
    const uint8_t* GetCaptureImage() override { return image.data(); }
    std::vector<uint8_t> image;
};

struct SGameSave
{
    SGameSave()
        : root(fs::temp_directory_path() / ("corv-bench-save-" + std::to_string(getpid()))),
          files(String((fs::create_directories(root), root).c_str())), scriptSystem(&files, &variables)
    {
        scriptSystem.Start();
        SSaveServices services;
        services.scripts = &scripts;
        services.game = &game;
        saves = std::make_unique<CSaveSystem>(files, services);
        saves->Start(String("user"));
        saves->CreateProfile(String("bench"), false);
        saves->ActivateProfile(String("bench"), false, false);
        scripts.saves = saves.get();
    }
    ~SGameSave()
    {
        saves.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A threaded game save, ticked to its end; true when it was written.
    bool Write()
    {
        const uint32_t before = saves->GetSavesWritten();
        CSaveSystem::SRequest request;
        request.kind = 0;
        if (!saves->RequestSave(request))
            return false;
        while (saves->IsSaving())
        {
            saves->Tick();
            std::this_thread::yield();
        }
        return saves->GetSavesWritten() == before + 1;
    }

    fs::path root;
    CNoScriptVariables variables;
    CFileSystem files;
    CScriptSystem scriptSystem;
    CLevelScripts scripts;
    CCaptureGame game;
    std::unique_ptr<CSaveSystem> saves;
};

SGameSave& Save()
{
    static SGameSave save;
    return save;
}

void GameSaveFinalize(benchmark::State& state)
{
    SGameSave& save = Save();
    for (auto _ : state)
        if (!save.Write())
            state.SkipWithError("the save was not written");
    state.counters["bytes"] = double(save.saves->GetLastSaveSize());
    state.counters["finalize_ms"] = save.saves->GetLastSaveMilliseconds();
}
BENCHMARK(GameSaveFinalize)->Unit(benchmark::kMillisecond);

void GameSaveLoad(benchmark::State& state)
{
    SGameSave& save = Save();
    if (!save.Write())
        state.SkipWithError("the save was not written");
    for (auto _ : state)
    {
        if (!save.saves->LoadNewestSave())
            state.SkipWithError("the save did not load");
        save.saves->ReleaseLoadReader();
    }
}
BENCHMARK(GameSaveLoad)->Unit(benchmark::kMillisecond);
} // namespace
