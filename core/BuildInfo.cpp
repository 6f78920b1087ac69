/*
 * Joins three version macros into one string literal at compile time.
 */
#include "core/BuildInfo.h"

#include "core/BuildVersion.h"

// The extra level expands the argument before # quotes it.
#define CORV_STR2(x) #x
#define CORV_STR(x) CORV_STR2(x)

const char* GetBuildVersionText()
{
    return CORV_STR(CORV_VERSION_MAJOR) "." CORV_STR(CORV_VERSION_MINOR) "." CORV_STR(CORV_VERSION_PATCH);
}
