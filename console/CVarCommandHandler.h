#pragma once

#include "console/SCommandResult.h"
#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

// The command word prefix of a variable's second command, which shows the
// variable or replaces its default.
inline constexpr char CVAR_DEFAULT_PREFIX[] = "default:";

// Handler of both commands of every variable, its name and "default:" + its
// name (registered by CVar's constructor with modes Execute and Help).
// args[0] is the command word; the variable is looked up by name in the
// program's registry.
// - Word alone (or Help mode): the message shows description, name, value,
//   type description and default; true.
// - One argument: refused for a read-only variable (" is readonly", false);
//   the "default:" form replaces the default text, the plain form sets the
//   value through TrySetString; the message shows the result; true.
// - More arguments: "Too many parameters", false.
// - A variable that no longer exists: "Unknown variable: " + name, false.
bool CVarCommandHandler(int32_t mode, const TDynArray<String>& args, SCommandResult& result);
