#pragma once
// What the gameplay recorder reads of the running game: the game time from
// the application's frame clock; whether a level runs, the level's name and
// the record's text from the scripts; the camera and the map state from the
// world (when given). Main thread.

#include "app/Recorder.h"
#include "app/System.h"
#include "console/IConsoleScripts.h"

class CRecorderGame : public IRecorderServices
{
public:
    // None is owned; each must outlive the object. world: the camera's
    // answers (null: no camera).
    CRecorderGame(const CSystem& system, IConsoleScripts& scripts, IRecorderServices* world = nullptr)
        : m_system(system), m_scripts(scripts), m_world(world)
    {
    }

    float GetGameTime() override { return m_system.GetClock().GetGameTime(); }
    bool HasArea() override { return m_scripts.HasArea(); }
    String GetCurrentLevelName() override { return m_scripts.GetCurrentLevelName(); }
    bool GetRecordingData(String& data) override { return m_scripts.GetRecordingData(data); }
    bool GetCameraPlacement(SCameraPlacement& placement) override
    {
        return m_world != nullptr && m_world->GetCameraPlacement(placement);
    }
    void SetCameraPlacement(const SCameraPlacement& placement) override
    {
        if (m_world != nullptr)
            m_world->SetCameraPlacement(placement);
    }
    String GetCurrentMapStateName() override
    {
        return m_world != nullptr ? m_world->GetCurrentMapStateName() : String();
    }

private:
    const CSystem& m_system;
    IConsoleScripts& m_scripts;
    IRecorderServices* m_world;
};
