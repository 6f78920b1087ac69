#pragma once

// What the pages ask the scripts about the game being played, through the
// user object q_World.qm_User. A missing object or function, or a failed
// call, reads as the neutral answer (difficulty 0, not survival). Main
// thread (the script thread).

#include "script/ScriptObject.h"

#include <cstdint>

// The result of q_World.qm_User.<function>(); null on any missing link or a
// failed call.
CScriptObject CallWorldUser(const char* function);

// q_World.qm_User.GetPlaythroughDifficulty().
int32_t QueryPlaythroughDifficulty();
// Whether q_World.qm_User.GetSurvivalController() gives a value that is not
// null.
bool IsSurvivalGame();
