/*
 * Maps a kind number to its name for messages; the table follows the order of EKind, so a change
 * there needs the same change here.
 */
#include "script/ScriptValueFormat.h"

namespace ScriptValueFormat
{
    namespace
    {
        constexpr const char* kKindNames[] = {
            "null",    "integer",       "float",     "bool",         "string",
            "table",   "array",         "userdata",  "closure",      "native closure",
            "generator", "user pointer", "thread",   "function prototype", "class",
            "instance", "weak reference",
        };
        // Catches a missing name, but not two names in the wrong order.
        static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == KIND_COUNT,
                      "one name per kind");
    }

    const char* KindName(uint16_t kind)
    {
        return kind < KIND_COUNT ? kKindNames[kind] : "unknown";
    }
}
