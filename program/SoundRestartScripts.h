#pragma once
// The script calls of the sound engine's restart (app/SoundRestart.h): the
// world object's functions and the menu page stack's ("q_menuManager"),
// through the program's script host. A missing object or function is
// skipped silently, as every optional script hook is. Main thread.

#include "app/SoundRestart.h"

class CScriptService;

class CSoundRestartScripts final : public ISoundRestartScripts
{
public:
    // scripts must outlive this object.
    explicit CSoundRestartScripts(CScriptService& scripts) : m_scripts(scripts) {}
    void CallWorld(const char* function) override;
    void CallMenuManager(const char* function) override;

private:
    CScriptService& m_scripts;
};
