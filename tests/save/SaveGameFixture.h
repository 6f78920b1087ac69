#pragma once
// Game saves over the profile fixture: an active profile "mara", a fake game
// (capture, icon, pause bits, clock, sleep and thread start recorded or
// injected), and scripts whose save functions are the test's own C++
// (SaveWorld and the profile's Save fill the pending set as the scripts'
// natives do) while LoadWorld, SetDifficulty and the profile's Load run on
// the real VM and record into "calls".

#include "ProfileFixture.h"
#include "support/BuildPaths.h"
#include "support/RunCommand.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

inline const char* const kWorldScript = R"(
q_World.LoadWorld <- function(value, areaInitial) {
    ::calls.append("LoadWorld " + value.where + " " + areaInitial);
    return !("ok" in value) || value.ok;
};
q_World.SetDifficulty <- function(d) { ::calls.append("SetDifficulty " + d); };
)";

// Writes what a store of creatures' states holds: the agent ids saved.
class CFakeStateStore final : public ISaveStateStore
{
public:
    bool SaveAgent(int32_t agentId) override
    {
        agents += std::to_string(agentId) + ";";
        return true;
    }
    bool LoadAgent(int32_t agentId) override
    {
        return agents.find(std::to_string(agentId) + ";") != std::string::npos;
    }
    void WriteTo(BinarySerialization::IWriter& writer) override
    {
        writer.Write(agents.data(), uint32_t(agents.size()));
    }
    bool ReadFrom(BinarySerialization::IReader& reader) override
    {
        char c = 0;
        while (reader.Read(&c, 1))
            agents += c;
        return true;
    }
    std::string agents;
};

class CFakeSaveGame final : public ISaveGame
{
public:
    CFakeSaveGame() : image(CSaveSystem::kCaptureBytes, 0x5A) {}

    int32_t GetLoadingState() override { return loadingState; }
    void PrepareCapture() override { Record("prepare"); }
    void RequestCapture(const Vec3& vector) override { Record("capture " + std::to_string(int(vector.x))); }
    bool IsCaptureReady() override
    {
        return readyAfterSleeps >= 0 && sleeps.load() >= readyAfterSleeps;
    }
    const uint8_t* GetCaptureImage() override { return IsCaptureReady() ? image.data() : nullptr; }
    void ReleaseCapture() override { Record("release"); }
    int32_t ShowSavingIcon() override
    {
        Record("icon");
        return 7;
    }
    void HideSavingIcon(int32_t id) override { Record("hide " + std::to_string(id)); }
    void SetCameraPause() override { Record("camera pause"); }
    void ClearHighPause() override { Record("clear pause"); }
    bool IsCameraFramePending() override { return cameraFramePending; }
    float GetRealTime() override { return now; }
    std::unique_ptr<ISaveStateStore> CreateStateStore() override
    {
        if (!withStores)
            return nullptr;
        return std::make_unique<CFakeStateStore>();
    }
    bool StartThread(QNSys::Handle* handle, uint32_t* threadId, QNSys::ThreadEntry entry, void* argument) override
    {
        if (failThread)
            return false;
        return ISaveGame::StartThread(handle, threadId, entry, argument);
    }
    void Sleep(uint32_t) override { ++sleeps; }

    // What was asked, without repeats of "clear pause" in a row.
    std::vector<std::string> TakeCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    int32_t loadingState = 0;
    // The capture is ready after that many sleeps (0: at once; -1: never).
    int readyAfterSleeps = 0;
    std::atomic<int> sleeps{0};
    float now = 0.0f;
    bool failThread = false;
    bool withStores = true;
    bool cameraFramePending = false;
    std::vector<uint8_t> image;

private:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!(call == "clear pause" && !calls.empty() && calls.back() == call))
            calls.push_back(call);
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

// The real profile scripts, with SaveWorld and the profile's Save as C++.
class CSaveGameScripts final : public ISaveScripts
{
public:
    explicit CSaveGameScripts(ISaveScripts& real) : m_real(real) {}

    bool LoadProfile(const CScriptObject& value) override { return m_real.LoadProfile(value); }
    bool CreateProfile(const String& name) override { return m_real.CreateProfile(name); }
    bool CallUser(const char* function, SaveScriptArgs args) override { return m_real.CallUser(function, args); }
    bool CallProfile(const char* function, SaveScriptArgs args, int32_t* result) override
    {
        if (std::strcmp(function, "Save") == 0)
        {
            if (profileSave)
                profileSave();
            return true;
        }
        return m_real.CallProfile(function, args, result);
    }
    bool CallWorld(const char* function, const CScriptObject* value, SaveScriptArgs args, bool* result) override
    {
        if (std::strcmp(function, "SaveWorld") == 0)
        {
            const bool answer = saveWorld ? saveWorld() : false;
            if (result != nullptr)
                *result = answer;
            return true;
        }
        return m_real.CallWorld(function, value, args, result);
    }

    std::function<bool()> saveWorld;
    std::function<void()> profileSave;

private:
    ISaveScripts& m_real;
};

class SaveGameTest : public ProfileTest
{
protected:
    SaveGameTest()
    {
        EXPECT_TRUE(scriptSystem->RunString(kWorldScript));
        UseGame();
        ConnectUsers();
        saves->Start(String("local"));
        EXPECT_TRUE(saves->CreateProfile(String("mara"), false));
        EXPECT_TRUE(saves->ActivateProfile(String("mara"), false, false));
        TDynArray<String> levels;
        levels.PushBack(String("one"));
        levels.PushBack(String("two"));
        saves->SetLevels(levels);
        TakeCalls();
        // The scripts' save functions, as the sample's: the world's data
        // with "meta", a creature's state; the profile's data.
        scriptedSaves.saveWorld = [this] {
            if (!saves->BeginData(0))
                return false;
            saves->SetMetaValue(String("area_initial"), String(saves->GetRequest().areaInitial ? "1" : "0"));
            saves->SetMetaValue(String("level"), String("two"));
            saves->SetMetaValue(String("checkpoint"), saves->GetRequest().checkpoint);
            saves->SetMetaValue(String("difficulty"), String("3"));
            if (ISaveStateStore* store = saves->GetSaveWriter())
                store->SaveAgent(42);
            return saves->AppendData(gameData.data(), gameData.size());
        };
        scriptedSaves.profileSave = [this] {
            if (saves->BeginData(1))
                saves->AppendData(profileData.data(), profileData.size());
        };
    }
    ~SaveGameTest() override
    {
        if (saves)
            saves->FinishSaving();
    }

    void UseGame()
    {
        SSaveServices services;
        services.console = console.get();
        services.input = &input;
        services.application = &application;
        services.scripts = &scriptedSaves;
        services.users = &users;
        services.game = &game;
        saves = std::make_unique<CSaveSystem>(*files, services);
    }

    // Ticks until the thread has ended (5 s at most).
    bool TickUntilDone()
    {
        for (int i = 0; i < 5000 && saves->IsSaving(); ++i)
        {
            saves->Tick();
            if (saves->IsSaving())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !saves->IsSaving();
    }
    // A threaded request run to its end.
    bool Save(int32_t kind, const char* saveName = "", const char* checkpoint = "gate")
    {
        CSaveSystem::SRequest request;
        request.kind = kind;
        request.checkpoint = String(checkpoint);
        request.saveName = String(saveName);
        request.captureVector = Vec3{5.0f, 0.0f, 0.0f};
        if (!saves->RequestSave(request))
            return false;
        return TickUntilDone();
    }
    fs::path Profile() const { return ProfileFolder("mara"); }
    // The files of the profile folder whose names begin with prefix.
    std::set<std::string> Saves(const std::string& prefix = "save_") const
    {
        std::set<std::string> found;
        for (const std::string& name : FilesBelow(Profile()))
            if (name.compare(0, prefix.size(), prefix) == 0)
                found.insert(name);
        return found;
    }
    static std::string Oracle(const std::string& arguments)
    {
        return "python3 '" + std::string(build_paths::kTestSourceFolder) + "/zip_oracle.py' " + arguments;
    }
    // A save container as the writer makes one, with this "meta" text.
    void WriteSave(const std::string& name, const std::string& meta, const std::string& bin,
                   const ZipEntries& more = {})
    {
        ZipEntries entries;
        if (!meta.empty())
            entries.push_back({"meta", meta});
        entries.insert(entries.end(), more.begin(), more.end());
        if (!bin.empty())
            entries.push_back({"bin", bin});
        WriteProfileFile(Profile() / (name + ".bin"), entries);
    }
    static std::string Meta(const std::string& attributes) { return "<meta " + attributes + "/>"; }

    CFakeSaveGame game;
    CSaveGameScripts scriptedSaves{scripts};
    std::string gameData = "{ where = \"gate\" }";
    std::string profileData = "{ name = \"mara\" }";
};
