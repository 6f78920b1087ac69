/*
 * Drives sq_next over an object and a position, which Begin leaves as the top two VM stack slots
 * and End removes.
 */
#include "script/ScriptTableIterator.h"

#include "script/ScriptVM.h"

using SqPlus::CurrentVM;

void CScriptTableIterator::Begin(const CScriptObject& iterated)
{
    key.Reset();
    value.Reset();
    object = iterated;
    if (!CurrentVM)
        return;
    object.Push();
    sq_pushnull(CurrentVM);
    m_open = true;
}

bool CScriptTableIterator::Next()
{
    if (!m_open || SQ_FAILED(sq_next(CurrentVM, -2)))
        return false;
    // sq_next pushed the key, then the value; popping both puts the position back on top for the
    // next call.
    key.FromStack(-2);
    value.FromStack(-1);
    sq_pop(CurrentVM, 2);
    return true;
}

void CScriptTableIterator::End()
{
    if (m_open)
        sq_pop(CurrentVM, 2);
    m_open = false;
    object.Reset();
    value.Reset();
    key.Reset();
}
