#pragma once

// What the pages that start, pause and resume play share: their
// background frame, the difficulty a new game or a load sets, and the
// script world's functions they call. A missing world or function does
// nothing and reads as null. Main thread (the script thread).

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "script/ScriptObject.h"

#include <cstdint>

class CGameMenuManager;
class CUIDialogQuestion;

// The frame name followed by the manager's menu-window suffix.
String PageBackground(const CGameMenuManager& manager, const char* frame);

// q_World.<function>(), or with one int argument; the result.
CScriptObject CallWorld(const char* function);
CScriptObject CallWorld(const char* function, int32_t argument);

// The difficulty of the game about to start: q_World.SetDifficulty, then
// g_difficulty; clearArrow also sets g_enable_arrow to 0.
void SetGameDifficulty(int32_t difficulty, bool clearArrow);

// The script difficulty (q_World's GetDifficulty, which SetDifficulty
// pairs with) and g_difficulty, taken
// before a load that sets them and put back when that load fails while a
// level runs, so a failed load leaves the running game as it was.
class CDifficultyRestorePoint
{
public:
    CDifficultyRestorePoint();
    void Restore() const;

private:
    CScriptObject m_script;
    int32_t m_variable = 0;
};

// Closes a question the page still holds, without an answer, and drops it:
// a page that goes takes its open questions with it, so no answer reaches
// a page that is gone.
void CloseHeldQuestion(Ptr<CUIDialogQuestion>& question);

// The values of the root's "q_levels" as texts, in the script machine's
// iteration order (an array's in index order); none when it is missing.
TDynArray<String> ReadScriptLevels();
