#pragma once
// The player's view input stationary guns turn by, answered by the input
// bindings' view changes of this frame. bindings must outlive it.
// Threads: main thread.

#include "animation/controllers/PlayerViewInput.h"
#include "input/InputBindings.h"

class CBindingsViewInput final : public IPlayerViewInput
{
public:
    explicit CBindingsViewInput(const CInputBindings& bindings) : m_bindings(bindings) {}
    float GetYaw() const override { return m_bindings.GetYaw(); }
    float GetPitch() const override { return m_bindings.GetPitch(); }

private:
    const CInputBindings& m_bindings;
};
