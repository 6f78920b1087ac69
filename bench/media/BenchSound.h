#pragma once
// What the sound benchmarks run on: the program's file system for the
// projects they build in memory, the null output on a clock they move by
// hand, and a game clock of their own.

#include "filesystem/FileSystem.h"
#include "media/SoundEngine.h"
#include "platform/audio/Clock.h"
#include "platform/audio/NullOutput.h"

#include <memory>
#include <vector>

class CBenchClock : public ISoundClock
{
public:
    float GetGameTime() override { return gameTime; }
    double GetRealTime() override { return gameTime; }
    float gameTime = 1.0f;
};

// Installs its file system for its lifetime.
class CBenchSound
{
public:
    CBenchSound() : m_previous(GetFileSystem()) { SetFileSystem(&files); }
    ~CBenchSound() { SetFileSystem(m_previous); }
    CBenchSound(const CBenchSound&) = delete;
    CBenchSound& operator=(const CBenchSound&) = delete;

    // An engine setup on the null output and the bench clock.
    SSoundEngineSetup Setup()
    {
        SSoundEngineSetup setup;
        setup.makeOutput = [this] {
            audio::OutputDevice device;
            device.name = "Bench";
            return std::make_unique<audio::NullOutput>(outputClock, std::vector<audio::OutputDevice>{device});
        };
        setup.clock = &clock;
        return setup;
    }
    // One frame of 1/60 s on both clocks.
    void Advance()
    {
        outputClock.Advance(1.0 / 60.0);
        clock.gameTime += 1.0f / 60.0f;
    }

    CFileSystem files{CFileSystem::GetCurrentFolder()};
    audio::ManualClock outputClock;
    CBenchClock clock;

private:
    CFileSystem* m_previous;
};
