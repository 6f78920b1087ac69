/*
 * Passes the sound restart's script calls on unchanged; the script service finds the target.
 */
#include "program/SoundRestartScripts.h"

#include "program/ScriptService.h"

void CSoundRestartScripts::CallWorld(const char* function) { m_scripts.CallWorld(function); }

void CSoundRestartScripts::CallMenuManager(const char* function) { m_scripts.CallMenuManager(function); }
