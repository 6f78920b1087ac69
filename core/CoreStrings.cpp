/*
 * Defines the two groups of core string constants over text tables expanded from the same lists
 * that generate their ids, which keeps ids and texts in step.
 */
#include "core/CoreStrings.h"

namespace
{
constexpr const char* kCoreStringTexts[] = {
#define CORV_CORE_STRING(id, text) text,
#include "core/CoreStringsList.inc"
#undef CORV_CORE_STRING
};

constexpr const char16_t* kCoreUniStringTexts[] = {
#define CORV_CORE_UNI_STRING(id, text) text,
#include "core/CoreUniStringsList.inc"
#undef CORV_CORE_UNI_STRING
};
}  // namespace

constinit TConstantGroup<ECoreString, String, char> CoreStrings(kCoreStringTexts);
constinit TConstantGroup<ECoreUniString, UniString, char16_t> CoreUniStrings(kCoreUniStringTexts);

// The call matters only for its side effect.
void EnsureStringTable() { String::Empty(); }
void EnsureUniStringTable() { UniString::Empty(); }
