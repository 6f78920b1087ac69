#pragma once

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/UniString.h"

#include <cstdint>

// Value types of a console variable: how its text is read, which editor
// shows it and how the console describes it. Bit values, one per variable.
enum ECVarType : int32_t
{
    CVT_TEXT = 1,
    CVT_INT = 2,
    CVT_FLOAT = 4,
    CVT_BOOL = 8,
    CVT_COLOR = 16,        // packed 32-bit ARGB, alpha ignored by editors
    CVT_COLOR_ALPHA = 32,  // packed 32-bit ARGB
    CVT_OPTIONS = 64,      // one of the option values
};

// One option of an options-typed variable: the value the variable holds and
// the label an editor shows.
typedef TPair<UniString, UniString> CVarOption;

// What a console variable is: its help line, type, edit range, float step
// and options. A plain record, copied by value. Default-constructed it is
// the "default descriptor": text type, no description, no range, no step,
// no options.
struct CVarDescriptor
{
    CVarDescriptor() = default;
    CVarDescriptor(const UniString& description, int32_t type, float min = -1.0f, float max = -1.0f,
                   float step = 0.0f);

    // The help line shown by the console and as an option control's hint.
    UniString description;
    // One of ECVarType; any other code is read as text and described as "unknown".
    int32_t type = CVT_TEXT;
    // Edit range; -1 at either end means "not set". Setters never clamp.
    float min = -1.0f;
    float max = -1.0f;
    // Float values are snapped down to a multiple of a positive step; 0 or
    // below means none.
    float step = 0.0f;
    // Options in definition order; only options-typed variables use them.
    TDynArray<CVarOption> options;

    // Editors offer a range only when both ends are set (-2 is a real end).
    bool HasRange() const { return min != -1.0f && max != -1.0f; }

    // "text", "int", "float", "float [min,max]" (only when max > min), "bool",
    // "color", "color with alpha", "options:" with one
    // "\n  \"value\" = \"label\"" line per option, or "unknown".
    UniString GetTypeDescription() const;
};
