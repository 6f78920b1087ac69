// Arbitrary bytes as a game save of the active profile: Load runs over it
// (with scripts that accept every value and a store for creatures' states)
// and a listing with screenshots reads it; neither may crash, and a refused
// save leaves no loaded store behind.
#include "filesystem/FileSystem.h"
#include "save/SaveSystem.h"
#include "script/ScriptSystem.h"
#include "support/NoScriptVariables.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
class CAcceptingScripts final : public ISaveScripts
{
public:
    bool LoadProfile(const CScriptObject&) override { return true; }
    bool CreateProfile(const String&) override { return true; }
    bool CallWorld(const char*, const CScriptObject*, SaveScriptArgs, bool* result) override
    {
        if (result != nullptr)
            *result = true;
        return true;
    }
};

class CReadingStore final : public ISaveStateStore
{
public:
    bool SaveAgent(int32_t) override { return false; }
    bool LoadAgent(int32_t) override { return false; }
    void WriteTo(BinarySerialization::IWriter&) override {}
    bool ReadFrom(BinarySerialization::IReader& reader) override
    {
        uint8_t piece[64];
        while (reader.Read(piece, sizeof(piece)))
        {
        }
        return true;
    }
};

class CStoreGame final : public ISaveGame
{
public:
    std::unique_ptr<ISaveStateStore> CreateStateStore() override { return std::make_unique<CReadingStore>(); }
};

struct SFixture
{
    // The user folder lies in a scratch folder of the run's own, so a replay
    // leaves nothing where it was started.
    SFixture() : files(String(ScratchRoot().c_str())), scriptSystem(&files, &variables)
    {
        scriptSystem.Start();
        SSaveServices services;
        services.scripts = &scripts;
        services.game = &game;
        saves = std::make_unique<CSaveSystem>(files, services);
        saves->Start(String("fuzz_user"));
        saves->CreateProfile(String("fuzz"), false);
        saves->ActivateProfile(String("fuzz"), false, false);
        path = std::string(saves->GetSavePath().GetText()) + "\\save_input.bin";
    }
    static std::string ScratchRoot()
    {
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("corv_fuzz_save_load_" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        return root.string();
    }
    CFileSystem files;
    CNoScriptVariables variables;
    CScriptSystem scriptSystem;
    CAcceptingScripts scripts;
    CStoreGame game;
    std::unique_ptr<CSaveSystem> saves;
    std::string path;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never destroyed: the VM must not go after the thread-local pools at
    // exit.
    static SFixture& fixture = *new SFixture;
    CSaveSystem& saves = *fixture.saves;
    if (saves.GetSavePath().IsEmpty())
        __builtin_trap();
    fixture.files.SaveBufferTo(String(fixture.path.c_str()), data, uint32_t(size));
    const bool loaded = saves.Load(String("save_input"), true);
    if (!loaded && saves.GetLoadReader() != nullptr)
        __builtin_trap();
    saves.DeleteTempSQBINFiles();
    TDynArray<CSaveSystem::CSave> list;
    saves.ListSaves(list, false, 2);
    // The listing judges a save as its load does: one it marks damaged
    // never loads.
    for (const CSaveSystem::CSave& save : list)
        if (save.damaged && loaded)
            __builtin_trap();
    saves.ReleaseSaveScreenshots();
    saves.GetSaveCount(true);
    return 0;
}
