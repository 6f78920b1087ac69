#include "console/CommandNames.h"

#include "console/CVarCommandHandler.h"
#include "core/ConstantGroup.h"

#include <iterator>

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
static_assert(std::size(kSystemTexts) == kSystemCommandNameCount);
static_assert(std::size(kActionTexts) == kActionCommandNameCount);
static_assert(std::size(kDebugTexts) == kDebugCommandNameCount);
static_assert(std::size(kPrefixTexts) == 1);

constinit TConstantGroup<String, char, kSystemCommandNameCount> s_system(kSystemTexts);
constinit TConstantGroup<String, char, kActionCommandNameCount> s_actions(kActionTexts);
constinit TConstantGroup<String, char, kDebugCommandNameCount> s_debug(kDebugTexts);
constinit TConstantGroup<String, char, 1> s_prefix(kPrefixTexts);
}  // namespace

const String& GetCommandName(ESystemCommandName id) { return s_system.Get(uint32_t(id)); }
const String& GetCommandName(EActionCommandName id) { return s_actions.Get(uint32_t(id)); }
const String& GetCommandName(EDebugCommandName id) { return s_debug.Get(uint32_t(id)); }
const String& GetCVarDefaultPrefix() { return s_prefix.Get(0); }
const char* GetCommandNameText(ESystemCommandName id) { return kSystemTexts[uint32_t(id)]; }
const char* GetCommandNameText(EActionCommandName id) { return kActionTexts[uint32_t(id)]; }
const char* GetCommandNameText(EDebugCommandName id) { return kDebugTexts[uint32_t(id)]; }

void BuildSystemCommandNames() { s_system.Build(); }
void ReleaseSystemCommandNames() { s_system.Release(); }
void BuildActionCommandNames() { s_actions.Build(); }
void ReleaseActionCommandNames() { s_actions.Release(); }
void BuildDebugCommandNames() { s_debug.Build(); }
void ReleaseDebugCommandNames() { s_debug.Release(); }
void BuildCVarDefaultPrefix() { s_prefix.Build(); }
void ReleaseCVarDefaultPrefix() { s_prefix.Release(); }
