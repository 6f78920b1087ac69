#include "core/CoreStrings.h"

#include "core/ConstantGroup.h"

#include <iterator>

namespace
{
constexpr const char* kCoreStringTexts[] = {
#define CORV_CORE_STRING(id, text) text,
#include "core/CoreStringsList.inc"
#undef CORV_CORE_STRING
};
static_assert(std::size(kCoreStringTexts) == kCoreStringCount);

constexpr const char16_t* kCoreUniStringTexts[] = {
#define CORV_CORE_UNI_STRING(id, text) text,
#include "core/CoreUniStringsList.inc"
#undef CORV_CORE_UNI_STRING
};
static_assert(std::size(kCoreUniStringTexts) == kCoreUniStringCount);

constinit TConstantGroup<String, char, kCoreStringCount> s_coreStrings(kCoreStringTexts);
constinit TConstantGroup<UniString, char16_t, kCoreUniStringCount> s_coreUniStrings(kCoreUniStringTexts);
}  // namespace

const String& GetCoreString(ECoreString id) { return s_coreStrings.Get(uint32_t(id)); }
const UniString& GetCoreUniString(ECoreUniString id) { return s_coreUniStrings.Get(uint32_t(id)); }
const char* GetCoreStringText(ECoreString id) { return kCoreStringTexts[uint32_t(id)]; }
const char16_t* GetCoreUniStringText(ECoreUniString id) { return kCoreUniStringTexts[uint32_t(id)]; }

void BuildCoreStrings() { s_coreStrings.Build(); }
void ReleaseCoreStrings() { s_coreStrings.Release(); }
void BuildCoreUniStrings() { s_coreUniStrings.Build(); }
void ReleaseCoreUniStrings() { s_coreUniStrings.Release(); }
bool AreCoreStringsBuilt() { return s_coreStrings.IsBuilt(); }

void EnsureStringTable() { String::Empty(); }
void EnsureUniStringTable() { UniString::Empty(); }
