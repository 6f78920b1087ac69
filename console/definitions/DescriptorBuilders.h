#pragma once

// Builders of the descriptors that the generated definitions use.

#include "console/CVarDescriptor.h"
#include "core/String.h"

#include <cstdint>

// A descriptor of the given type with a description in 8-bit text, range
// (-1: not set) and step (0: none), and no options.
CVarDescriptor MakeDescriptor(const char* description, int32_t type, float min = -1.0f, float max = -1.0f,
                              float step = 0.0f);

// An options descriptor: the first two (value, text) pairs are always
// appended, even when empty; each of the last four only when its value or
// its text is not empty; in pair order.
CVarDescriptor MakeOptionsDescriptor(const char* description, const String& value1, const String& text1,
                                     const String& value2, const String& text2, const String& value3,
                                     const String& text3, const String& value4, const String& text4,
                                     const String& value5, const String& text5, const String& value6,
                                     const String& text6);

// The option texts of r_debug_view, built right before that variable.
inline constexpr int32_t DebugViewCount = 5;
extern const String DebugViewNames[DebugViewCount];

// The descriptor of r_debug_view: "Debug view", options "0" to "4" labelled
// by DebugViewNames.
CVarDescriptor MakeDebugViewDescriptor();
