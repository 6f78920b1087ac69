#pragma once

#include "core/String.h"

// The console's sounds: 2D events started and forgotten. The sound engine
// fills it at start-up; the default is silent. Main thread.
class IConsoleSound
{
public:
    virtual ~IConsoleSound() = default;
    virtual void PlayAndForget(const String& event) {}
};
