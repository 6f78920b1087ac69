/*
 * Gives the menu pages a way to reach functions on the root table's q_World object and to keep the
 * script's difficulty in step with g_difficulty. The world is looked up afresh on each call, so no
 * world object is kept between calls. Setting a difficulty writes the script first and the
 * variable second, and a restore point puts both back in that same order.
 */
#include "menus/pages/PlayPageSupport.h"

#include "console/definitions/GameVars.h"
#include "menus/GameMenuManager.h"
#include "script/ScriptCall.h"
#include "script/ScriptTableIterator.h"
#include "ui/controls/UIDialogContainer.h"

String PageBackground(const CGameMenuManager& manager, const char* frame)
{
    return String(frame) + manager.GetWindowAnimatixSuffix();
}

namespace
{
CScriptObject World() { return CScriptObject::GetRootTable().GetValue("q_World"); }
} // namespace

CScriptObject CallWorld(const char* function)
{
    CScriptObject result;
    const CScriptObject world = World();
    if (world.IsNull())
        return result;
    CScriptCall call;
    CScriptCall::Begin(world, call, function).GetResult(result);
    return result;
}

CScriptObject CallWorld(const char* function, int32_t argument)
{
    CScriptObject result;
    const CScriptObject world = World();
    if (world.IsNull())
        return result;
    CScriptCall call;
    CScriptCall::Begin(world, call, function).PushInt(argument).GetResult(result);
    return result;
}

void SetGameDifficulty(int32_t difficulty, bool clearArrow)
{
    CallWorld("SetDifficulty", difficulty);
    g_difficulty.SetInt(difficulty);
    if (clearArrow)
        g_enable_arrow.SetInt(0);
}

CDifficultyRestorePoint::CDifficultyRestorePoint() : m_script(CallWorld("GetDifficulty")), m_variable(g_difficulty.GetInt())
{
}

void CDifficultyRestorePoint::Restore() const
{
    // Null means the world gave no difficulty at construction, so there is no script value to put
    // back; g_difficulty is restored either way.
    if (!m_script.IsNull())
        CallWorld("SetDifficulty", int32_t(m_script.ToInteger()));
    g_difficulty.SetInt(m_variable);
}

void CloseHeldQuestion(Ptr<CUIDialogQuestion>& question)
{
    // The local copy keeps the question alive while the page's pointer is cleared, so code that
    // runs during Detach already finds the page holding none.
    const Ptr<CUIDialogQuestion> held = question;
    question = nullptr;
    if (held)
        held->Detach();
}

TDynArray<String> ReadScriptLevels()
{
    TDynArray<String> levels;
    const CScriptObject table = CScriptObject::GetRootTable().GetValue("q_levels");
    if (table.IsNull())
        return levels;
    CScriptTableIterator it;
    it.Begin(table);
    while (it.Next())
    {
        // A value without a text still takes its place as an empty string, so positions in the
        // list match the iteration.
        const char* name = it.value.ToString();
        levels.PushBack(String(name != nullptr ? name : ""));
    }
    it.End();
    return levels;
}
