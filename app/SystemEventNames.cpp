/*
 * Builds the event-name table from the enum's own list, so texts and ids stay aligned.
 */
#include "app/SystemEventNames.h"

namespace
{
constexpr const char* kTexts[] = {
#define CORV_SYSTEM_EVENT_NAME(id, text) text,
#include "app/SystemEventNamesList.inc"
#undef CORV_SYSTEM_EVENT_NAME
};
}  // namespace

constinit TConstantGroup<ESystemEventName, String, char> SystemEventNames(kTexts);
