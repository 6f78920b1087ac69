#pragma once

// The console's command-name constants, four groups built by the program's
// start-up list (globals/) in this order, with RegisterSystemCommands between
// the second and the third: SystemCommandNames (the system words, registered
// or not), ActionCommandNames (the input actions), DebugCommandNames (the
// debugging commands of physics, visibility and the particle emitters) and
// CVarDefaultPrefix ("default:", the last constant, after the variable map).
// Registrars, handlers that serve several names and code composing command
// lines share their bodies, so names compare by body. A name in a group is
// not thereby a command: "pause", "imbad", "+crouch" and the like have no
// registration. See core/ConstantGroup.h.

#include "core/ConstantGroup.h"
#include "core/String.h"

#include <cstdint>

#define CORV_COMMAND_NAME(id, text) id,
enum class ESystemCommandName : uint16_t
{
#include "console/SystemCommandNamesList.inc"
    Count
};
enum class EActionCommandName : uint16_t
{
#include "console/ActionCommandNamesList.inc"
    Count
};
enum class EDebugCommandName : uint16_t
{
#include "console/DebugCommandNamesList.inc"
    Count
};
enum class ECVarDefaultPrefix : uint16_t
{
#include "console/CVarDefaultPrefixList.inc"
    Count
};
#undef CORV_COMMAND_NAME

extern TConstantGroup<ESystemCommandName, String, char> SystemCommandNames;
extern TConstantGroup<EActionCommandName, String, char> ActionCommandNames;
extern TConstantGroup<EDebugCommandName, String, char> DebugCommandNames;
extern TConstantGroup<ECVarDefaultPrefix, String, char> CVarDefaultPrefix;
