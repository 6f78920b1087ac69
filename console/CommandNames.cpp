/*
 * Supplies the texts of the four command-name groups. The header expands the same lists into enum
 * ids, so each text sits at the index of its id.
 */
#include "console/CommandNames.h"

#include "console/CVarCommandHandler.h"

namespace
{
#define CORV_COMMAND_NAME(id, text) text,
constexpr const char* kSystemTexts[] = {
#include "console/SystemCommandNamesList.inc"
};
constexpr const char* kActionTexts[] = {
#include "console/ActionCommandNamesList.inc"
};
constexpr const char* kDebugTexts[] = {
#include "console/DebugCommandNamesList.inc"
};
constexpr const char* kPrefixTexts[] = {
#include "console/CVarDefaultPrefixList.inc"
};
#undef CORV_COMMAND_NAME
}  // namespace

// constinit makes the compiler reject any initialiser that would need to run at start-up.
constinit TConstantGroup<ESystemCommandName, String, char> SystemCommandNames(kSystemTexts);
constinit TConstantGroup<EActionCommandName, String, char> ActionCommandNames(kActionTexts);
constinit TConstantGroup<EDebugCommandName, String, char> DebugCommandNames(kDebugTexts);
constinit TConstantGroup<ECVarDefaultPrefix, String, char> CVarDefaultPrefix(kPrefixTexts);
