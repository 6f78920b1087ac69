#include "app/SystemEventNames.h"

#include "core/ConstantGroup.h"

#include <iterator>

namespace
{
constexpr const char* kTexts[] = {
#define CORV_SYSTEM_EVENT_NAME(id, text) text,
#include "app/SystemEventNamesList.inc"
#undef CORV_SYSTEM_EVENT_NAME
};
static_assert(std::size(kTexts) == kSystemEventNameCount);

constinit TConstantGroup<String, char, kSystemEventNameCount> s_names(kTexts);
}  // namespace

const String& GetSystemEventName(ESystemEventName id) { return s_names.Get(uint32_t(id)); }
const char* GetSystemEventNameText(ESystemEventName id) { return kTexts[uint32_t(id)]; }
void BuildSystemEventNames() { s_names.Build(); }
void ReleaseSystemEventNames() { s_names.Release(); }
