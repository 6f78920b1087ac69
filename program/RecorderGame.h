#pragma once
// What the gameplay recorder reads of the running game: the game time from
// the application's frame clock and whether a level runs from the scripts.
// The level and map-state names, the recording data and the camera come
// from the world and its scripts, which do not exist yet: they keep the
// recorder's neutral answers. Main thread.

#include "app/Recorder.h"
#include "app/System.h"
#include "console/IConsoleScripts.h"

class CRecorderGame : public IRecorderServices
{
public:
    // Neither is owned; both must outlive the object.
    CRecorderGame(const CSystem& system, IConsoleScripts& scripts) : m_system(system), m_scripts(scripts) {}

    float GetGameTime() override { return m_system.GetClock().GetGameTime(); }
    bool HasArea() override { return m_scripts.HasArea(); }

private:
    const CSystem& m_system;
    IConsoleScripts& m_scripts;
};
