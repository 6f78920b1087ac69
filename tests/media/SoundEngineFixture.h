#pragma once
// A sound engine for tests: on the null output with a clock moved by hand,
// reading projects built in code from in-memory files of its own file system
// (installed as the program's), with a game clock, entities and a video
// player that the test drives and reads.

#include "console/CVar.h"
#include "filesystem/FileSystem.h"
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"
#include "platform/audio/CaptureOutput.h"
#include "platform/audio/Clock.h"
#include "platform/audio/NullOutput.h"
#include "support/audio/CallLogReader.h"
#include "support/audio/SoundProjectBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CTestSoundClock : public ISoundClock
{
public:
    float GetGameTime() override { return gameTime; }
    double GetRealTime() override { return realTime; }
    float gameTime = 10.0f;
    double realTime = 100.0;
};

class CTestSoundEntities : public ISoundEntities
{
public:
    struct SEntity
    {
        Vec3 position;
        Quaternion rotation;
        bool inWorld = true;
        bool hasBody = false;
        Vec3 velocity;
        uint32_t flags = 0;
    };
    bool HasWorld() override { return world; }
    bool GetPose(int32_t entity, Vec3& position, Quaternion& rotation) override
    {
        auto found = entities.find(entity);
        if (found == entities.end() || !found->second.inWorld)
            return false;
        position = found->second.position;
        rotation = found->second.rotation;
        return true;
    }
    bool GetBodyVelocity(int32_t entity, Vec3& velocity) override
    {
        auto found = entities.find(entity);
        if (found == entities.end() || !found->second.hasBody)
            return false;
        velocity = found->second.velocity;
        return true;
    }
    bool Adopt(int32_t entity, Vec3& position) override
    {
        auto found = entities.find(entity);
        if (found == entities.end())
            return false;
        found->second.flags |= 1;
        position = found->second.position;
        return true;
    }
    void Release(int32_t entity) override
    {
        released.push_back(entity);
        entities.erase(entity);
    }
    bool world = true;
    std::map<int32_t, SEntity> entities;
    std::vector<int32_t> released;
};

class CTestVideoClock : public IVideoSoundClock
{
public:
    void SetSoundClock(int32_t slot, float seconds) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        clocks[slot] = seconds;
        ++calls;
    }
    std::mutex mutex;
    std::map<int32_t, float> clocks;
    int calls = 0;
};

class CTestSoundFrontEnd : public ISoundFrontEnd
{
public:
    int GetLoadingState() override { return loadingState; }
    int loadingState = 0;
};

struct SoundEngineTestSetup
{
    std::vector<audio::OutputDevice> devices = {
        audio::OutputDevice{"Test device", audio::SPEAKERMODE_STEREO, audio::CAPS_NONE, {}}};
    bool callLog = false;
    bool init = true;
    // Not owned; null: none.
    ISoundRays* rays = nullptr;
    ISoundFoliage* foliage = nullptr;
    // The capture output (its mix kept in `capture`) instead of the null one.
    bool capture = false;
};

// Sets a console variable for the scope of a test and puts its text back.
class CVarRestore
{
public:
    CVarRestore(CVar& variable, int value) : m_variable(variable), m_old(variable.GetString()) { variable.SetInt(value); }
    CVarRestore(CVar& variable, float value) : m_variable(variable), m_old(variable.GetString())
    {
        variable.SetFloat(value);
    }
    ~CVarRestore() { m_variable.SetString(m_old); }

private:
    CVar& m_variable;
    String m_old;
};

class SoundEngineFixture
{
public:
    explicit SoundEngineFixture(SoundEngineTestSetup setup = {});
    ~SoundEngineFixture();

    // The engine made on the fixture's output, clock and links (one at a
    // time; a second replaces the first after it was destroyed).
    std::unique_ptr<CSoundEngine> MakeEngine();
    // Registers the project's files under "data/sound"; the file name.
    std::string Register(const SoundProjectBuilder& project);
    // Registers and loads; true when loaded.
    bool Load(const SoundProjectBuilder& project, bool preload = false);
    // Moves the output clock, the real clock and the game clock on by dt,
    // then one engine update with the listener at the given place.
    void Step(float dt, const Vec3& listener = Vec3(), const Quaternion& rotation = Quaternion::Identity());
    uint32_t State(const CSoundInstance& instance);
    bool Playing(const CSoundInstance& instance);
    std::vector<std::string> CallNames() const;

    CSoundEngine& Engine() { return *engine; }
    audio::EventSystem& Events() { return *engine->GetEventSystem(); }

    SoundEngineTestSetup setup;
    audio::ManualClock outputClock;
    CTestSoundClock clock;
    CTestSoundEntities entities;
    CTestVideoClock video;
    CTestSoundFrontEnd frontEnd;
    // The capture output of the engine (setup.capture), owned by its layer.
    audio::CaptureOutput* capture = nullptr;
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CSoundEngine> engine;

private:
    CFileSystem* m_previousFiles = nullptr;
    // The fixture live when this one was made (nested fixtures end first).
    SoundEngineFixture* m_outer = nullptr;
};

// A "global" project as the engine expects one: categories, ducking rules,
// the pause events and the reverb presets "room" and "hall"; rules gives the
// "category_ducking" texts.
SoundProjectBuilder GlobalProject(const std::vector<std::string>& rules = {});
// A project "test" with events in the named categories: "test/sfx/<name>"
// for each (3D, looping, 2 s of PCM16 at 8 kHz, max distance 10).
SoundProjectBuilder TestProject(const std::vector<std::pair<std::string, std::string>>& eventsAndCategories,
                                const std::string& name = "test");
// How many of the engine's instances play the event of that name.
size_t InstancesNamed(CSoundEngine& engine, const std::string& name);
