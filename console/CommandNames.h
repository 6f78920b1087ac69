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
// registration.
//
// Members exist between their group's Build and Release; the texts always.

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

constexpr uint32_t kSystemCommandNameCount = uint32_t(ESystemCommandName::Count);
constexpr uint32_t kActionCommandNameCount = uint32_t(EActionCommandName::Count);
constexpr uint32_t kDebugCommandNameCount = uint32_t(EDebugCommandName::Count);

// The member; only while its group is built.
const String& GetCommandName(ESystemCommandName id);
const String& GetCommandName(EActionCommandName id);
const String& GetCommandName(EDebugCommandName id);
const String& GetCVarDefaultPrefix();
// The member's text.
const char* GetCommandNameText(ESystemCommandName id);
const char* GetCommandNameText(EActionCommandName id);
const char* GetCommandNameText(EDebugCommandName id);

// Start-up rows.
void BuildSystemCommandNames();
void ReleaseSystemCommandNames();
void BuildActionCommandNames();
void ReleaseActionCommandNames();
void BuildDebugCommandNames();
void ReleaseDebugCommandNames();
void BuildCVarDefaultPrefix();
void ReleaseCVarDefaultPrefix();
