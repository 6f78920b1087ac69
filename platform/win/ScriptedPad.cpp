/*
 * Answers pad calls from fields a test sets; only user 0 can be connected, and refused reads are
 * counted too.
 */
#include "platform/win/ScriptedPad.h"

namespace win
{

bool ScriptedPad::GetState(DWORD user, XINPUT_STATE& out)
{
    ++reads;
    if (!connected || user != 0)
        return false;
    out = state;
    return true;
}

bool ScriptedPad::SetState(DWORD user, const XINPUT_VIBRATION& vibration)
{
    if (!connected || user != 0)
        return false;
    vibrations.push_back(vibration);
    return true;
}

} // namespace win
