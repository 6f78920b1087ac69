#pragma once
// The script API's player input answered by the input bindings: the move
// vector and the view angles of this frame, and the agent they drive. bindings must outlive it.
// Threads: the script thread (main).

#include "input/InputBindings.h"
#include "script/api/ScriptApiState.h"

class CScriptPlayerInput final : public IScriptPlayerInput
{
public:
    explicit CScriptPlayerInput(CInputBindings& bindings) : m_bindings(bindings) {}
    Vec3 GetMove() override { return m_bindings.GetMoveVector(); }
    Vec3 GetViewAngles() override { return Vec3(m_bindings.GetPitch(), m_bindings.GetYaw(), m_bindings.GetRoll()); }
    void SetControlledAgent(int32_t agentId) override { m_bindings.SetControlledAgent(agentId); }

private:
    CInputBindings& m_bindings;
};
