#pragma once

#include <cstdint>
#include <vector>

#include "script/api/ScriptApiState.h"

// The player's input as the scripts hand it over: every agent it was given,
// 0 for none.
class CRecordingPlayerInput : public IScriptPlayerInput
{
public:
    void SetControlledAgent(int32_t agentId) override { controlled.push_back(agentId); }
    std::vector<int32_t> controlled;
};
